/*
 * Looks in a path for a component that is an archive file on disk, then sends the call to that
 * archive's reader or to the disk, or answers with an error. The file operations take the lock,
 * have Through fill a Route, and choose by it; nothing is read out of a refused or nested archive.
 * The Route points into the kept archives, which Mount reorders and trims, so it is good only
 * while the lock is held. ReadFile also records why an archive refused a read, and RefusalReason
 * gives that back until the next ReadFile.
 */
#include "platform/archive/mounted_files.h"

#ifdef _WIN32
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_text.h"
#else
#include <sys/stat.h>
#endif

#include "core/values.h"

namespace qv {

namespace {

constexpr size_t kKeptOpen = 2;

// What tells a changed archive file from the one that was read.
#ifdef _WIN32
std::string StampOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Win32Path(path).c_str(), GetFileExInfoStandard, &data)) return {};
  // Stamps are only compared for equality, so the two halves of a number need not be joined. The
  // separators keep fields apart: 1 and 23 give "1:23", 12 and 3 give "12:3".
  return std::to_string(data.nFileSizeHigh) + ":" + std::to_string(data.nFileSizeLow) + ":" +
         std::to_string(data.ftLastWriteTime.dwHighDateTime) + "." + std::to_string(data.ftLastWriteTime.dwLowDateTime);
}
#else
std::string StampOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  // Device and inode tell apart a file that was renamed over the old one, even when size and time
  // agree.
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}
#endif

}  // namespace

// Finds a kept archive by path and stamp, or opens it and puts it in front. A refused archive is
// kept too, with its failure and problem, so it is not tried again while its stamp stays the same
// and it is not pushed out.
MountedFiles::Mounted& MountedFiles::Mount(const std::string& archivePath) {
  std::string stamp = StampOf(archivePath);
  for (size_t i = 0; i < mounted_.size(); ++i) {
    if (mounted_[i]->path != archivePath || mounted_[i]->stamp != stamp) continue;
    // Taken out before the erase, which would otherwise destroy it. Only the pointer moves; the
    // Mounted object keeps its address.
    std::unique_ptr<Mounted> hit = std::move(mounted_[i]);
    mounted_.erase(mounted_.begin() + static_cast<long>(i));
    mounted_.insert(mounted_.begin(), std::move(hit));
    return *mounted_.front();
  }
  auto m = std::make_unique<Mounted>();
  m->path = archivePath;
  m->stamp = std::move(stamp);
  m->files = ArchiveFiles::OpenFile(archivePath, m->failure, m->problem);
  mounted_.insert(mounted_.begin(), std::move(m));
  // Drops the least recently used archive, never the new one in front, so the reference returned
  // stays valid until later mounts push it out.
  if (mounted_.size() > kKeptOpen) mounted_.pop_back();
  return *mounted_.front();
}

// For "a/pack.zip/b.txt" the second component ends at 10, so the archive is "a/pack.zip" and the
// inner path "b.txt". The first archive on the path wins; with nothing after it, the inner path is
// empty and means the archive's root.
bool MountedFiles::Through(std::string_view path, Route& route) {
  // Looked at without the heap: most paths have no archive-like component.
  for (size_t start = 0; start < path.size();) {
    size_t cut = path.find('/', start);
    if (cut == std::string_view::npos) cut = path.size();
    std::string_view part = path.substr(start, cut - start);
    start = cut + 1;
    if (!IsArchiveName(part)) continue;
    std::string archivePath(path.substr(0, cut));
    // A real folder named like an archive is passed over, and a later component may still match.
    if (!disk_.Exists(archivePath) || disk_.IsFolder(archivePath)) continue;
    route.mounted = &Mount(archivePath);
    route.inner = cut < path.size() ? std::string(path.substr(cut + 1)) : std::string();
    // A refused archive has no reader, so `nested` stays false and callers must test `files`
    // first.
    if (ArchiveFiles* files = route.mounted->files.get()) route.nested = files->LeadsThroughInnerArchive(route.inner);
    return true;
  }
  return false;
}

// An empty problem leaves the record alone. The sink is called with the lock held; as the lock is
// recursive, it may call back here on the same thread.
void MountedFiles::Tell(const std::string& path, const Mounted& m, const std::string& problem) {
  if (problem.empty()) return;
  refusedPath_ = path;
  refusal_ = problem + " (" + m.path + ")";
  if (problemSink_) problemSink_(m.path + ": " + problem);
}

std::string MountedFiles::RefusalReason(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  return path == refusedPath_ ? refusal_ : std::string();
}

int MountedFiles::ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  // Cleared before anything else, so a read that now succeeds does not leave an older refusal
  // standing for its path.
  refusedPath_.clear();
  if (!Through(path, route)) return disk_.ReadFile(path, maxBytes, out, onPiece);
  out.clear();
  ArchiveFiles* files = route.mounted->files.get();
  if (!files) {
    Tell(path, *route.mounted, route.mounted->problem);
    return route.mounted->failure;
  }
  if (route.nested) {
    Tell(path, *route.mounted, "\"" + route.inner + "\" leads through an archive inside the archive; such archives are not opened");
    return kErrPathNotFound;
  }
  if (route.inner.empty()) return kErrPathFileAccess;  // the archive stands as a folder
  int failure = files->ReadFile(route.inner, maxBytes, out, onPiece);
  if (failure) Tell(path, *route.mounted, files->LastProblem());
  return failure;
}

// An empty inner path means the archive file itself, which the disk may replace; the changed stamp
// then makes the next Mount open it anew.
int MountedFiles::WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  if (!Through(path, route) || route.inner.empty()) return disk_.WriteFileAtomically(path, bytes);
  return kErrPermissionDenied;  // archives are read-only
}

bool MountedFiles::HasFileNamed(std::string_view folder, std::string_view name) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  if (!Through(folder, route)) return disk_.HasFileNamed(folder, name);
  return route.mounted->files && !route.nested && route.mounted->files->HasFileNamed(route.inner, name);
}

// Inside an archive everything is a file or a folder; on the disk the disk says what stands there.
std::string MountedFiles::NonFileKind(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  if (!Through(path, route)) return disk_.NonFileKind(path);
  return route.mounted->files && !route.nested && route.mounted->files->IsFolder(route.inner) ? "a folder" : "";
}

// A refused archive still exists, since the disk answers for the archive file itself, but IsFolder
// says no to it.
bool MountedFiles::Exists(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  if (!Through(path, route) || route.inner.empty()) return disk_.Exists(path);
  return route.mounted->files && !route.nested && route.mounted->files->Exists(route.inner);
}

bool MountedFiles::IsFolder(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  if (!Through(path, route)) return disk_.IsFolder(path);
  return route.mounted->files && !route.nested && route.mounted->files->IsFolder(route.inner);
}

bool MountedFiles::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  if (!Through(folder, route)) return disk_.ListFolder(folder, names);
  // Emptied first, so a refused or nested archive leaves no old names behind.
  names.clear();
  return route.mounted->files && !route.nested && route.mounted->files->ListFolder(route.inner, names);
}

int MountedFiles::MakeFolder(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  if (!Through(path, route)) return disk_.MakeFolder(path);
  // The archive's reader picks the error code here; a refused or nested archive gets a plain
  // denial.
  if (route.mounted->files && !route.nested) return route.mounted->files->MakeFolder(route.inner);
  return kErrPermissionDenied;
}

int MountedFiles::RemoveFile(const std::string& path) {
  std::lock_guard<std::recursive_mutex> hold(lock_);
  Route route;
  // Removing the archive file itself is left to the disk; only members go to the reader.
  if (!Through(path, route) || route.inner.empty()) return disk_.RemoveFile(path);
  if (route.mounted->files && !route.nested) return route.mounted->files->RemoveFile(route.inner);
  return kErrPermissionDenied;
}

}  // namespace qv
