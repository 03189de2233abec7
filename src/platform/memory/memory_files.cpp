/*
 * Stands in for a disk with a map from path to bytes and a set of folder paths. Callers' paths are
 * brought to one absolute spelling by Normal before a look-up, except in HasFileNamed, which
 * compares the text it is given. Reading, writing, making and removing also ask InjectedErr
 * whether a planned failure applies, and turn errno values into the program's failure numbers with
 * FailureNumberForErrno, as the disk version does.
 */
#include "platform/memory/memory_files.h"

#include <algorithm>
#include <cerrno>

#include "core/values.h"
#include "platform/posix/posix_files.h"

namespace qv {

namespace {


// Expects a normal path. "/a/b" gives "/a" and "/a" gives "/"; the root is its own parent, which
// callers that climb or compare parents must allow for.
std::string ParentOf(const std::string& normal) {
  size_t cut = normal.rfind('/');
  return cut == 0 ? "/" : normal.substr(0, cut);
}

std::string LastPart(const std::string& normal) { return normal.substr(normal.rfind('/') + 1); }

}  // namespace

std::string MemoryFiles::Normal(const std::string& path) const {
  std::vector<std::string> parts;
  // An empty path therefore means the current folder.
  std::string whole = !path.empty() && path[0] == '/' ? path : current_ + "/" + path;
  size_t start = 0;
  while (start <= whole.size()) {
    size_t slash = std::min(whole.find('/', start), whole.size());
    std::string part = whole.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." at the root is dropped: with current folder "/a", "../../b//c/." ends as "/b/c".
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(part);
  }
  std::string normal;
  for (const std::string& part : parts) normal += "/" + part;
  return normal.empty() ? "/" : normal;
}

void MemoryFiles::Inject(Op op, int err, const std::string& path) {
  // An empty path must stay empty, since InjectedErr takes that as every path, while Normal would
  // make it the current folder.
  injected_.push_back({op, err, path.empty() ? std::string() : Normal(path)});
}

int MemoryFiles::InjectedErr(Op op, const std::string& normalPath) const {
  // The first match in order of injection wins, even when a later entry names the path more
  // closely.
  for (const Injected& i : injected_)
    if (i.op == op && (i.path.empty() || i.path == normalPath)) return i.err;
  return 0;
}

void MemoryFiles::PutFolder(const std::string& path) {
  // Climbs until a folder is already present. Its own parents are then present too, and the root,
  // there from the start, ends the climb at the latest.
  for (std::string n = Normal(path); folders_.insert(n).second; n = ParentOf(n)) {
  }
}

void MemoryFiles::PutFile(const std::string& path, const std::string& bytes) {
  std::string n = Normal(path);
  PutFolder(ParentOf(n));
  files_[n] = bytes;
}

bool MemoryFiles::HasFile(const std::string& path) const { return files_.count(Normal(path)) != 0; }

std::string MemoryFiles::FileBytes(const std::string& path) const {
  auto it = files_.find(Normal(path));
  return it == files_.end() ? std::string() : it->second;
}

int MemoryFiles::ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) {
  out.clear();
  std::string n = Normal(path);
  // Asked before the look-up, so an injected failure shows even for a file that does not exist.
  if (int err = InjectedErr(Op::Read, n)) return FailureNumberForErrno(err);
  auto it = files_.find(n);
  if (it == files_.end()) {
    if (folders_.count(n)) return FailureNumberForErrno(EISDIR);
    return folders_.count(ParentOf(n)) ? 53 : FailureNumberForErrno(ENOENT);  // 53: File not found
  }
  // A file of exactly maxBytes still passes. A larger one is refused before the sink sees a byte.
  if (it->second.size() > maxBytes) return kErrOutOfMemory;
  constexpr size_t kPiece = 64 * 1024;  // as the disk gives them, so readers see several pieces
  // A file of 150000 bytes arrives as 65536, 65536 and 18928; an empty one never calls the sink.
  for (size_t at = 0; onPiece && at < it->second.size(); at += kPiece)
    onPiece(it->second.data() + at, std::min(kPiece, it->second.size() - at));
  out = it->second;
  return 0;
}

int MemoryFiles::WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string n = Normal(path);
  std::string folder = ParentOf(n);
  if (!folders_.count(folder)) return FailureNumberForErrno(ENOENT);
  if (int err = InjectedErr(Op::CreateTemp, n)) return FailureNumberForErrno(err);
  // A hidden temporary file beside the target, as on a disk, so a test sees whatever is left behind.
  std::string temp = folder + (folder == "/" ? "." : "/.") + LastPart(n) + "." + std::to_string(++tempCount_);
  files_[temp] = bytes;
  if (int err = InjectedErr(Op::WriteTemp, n)) {
    files_.erase(temp);
    return FailureNumberForErrno(err);
  }
  int err = InjectedErr(Op::Rename, n);
  // Like a real rename, the last step refuses to put a file where a folder stands.
  if (!err && folders_.count(n)) err = EISDIR;
  if (err) {
    files_.erase(temp);
    return FailureNumberForErrno(err);
  }
  // The old contents stay untouched until here, so a failure at an earlier step leaves them whole.
  files_[n] = std::move(files_[temp]);
  files_.erase(temp);
  return 0;
}

std::string MemoryFiles::NonFileKind(const std::string& path) {
  return folders_.count(Normal(path)) ? "a folder" : "";
}

bool MemoryFiles::HasFileNamed(std::string_view folder, std::string_view name) {
  // Compared piece by piece, so that nothing is taken from the heap.
  while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
  // The root already ends in its separator. For "/a" and "b.txt" the length must be 2 + 1 + 5 = 8.
  const size_t sep = folder == "/" ? 0 : 1;
  for (const auto& [path, bytes] : files_) {
    std::string_view p = path;
    if (p.size() == folder.size() + sep + name.size() && p.substr(0, folder.size()) == folder &&
        (sep == 0 || p[folder.size()] == '/') && p.substr(folder.size() + sep) == name)
      return true;
  }
  return false;
}

bool MemoryFiles::Exists(const std::string& path) {
  std::string n = Normal(path);
  return files_.count(n) || folders_.count(n);
}

bool MemoryFiles::IsFolder(const std::string& path) { return folders_.count(Normal(path)) != 0; }

bool MemoryFiles::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  std::string n = Normal(folder);
  if (!folders_.count(n)) return false;
  for (const auto& [path, bytes] : files_)
    if (ParentOf(path) == n) names.push_back(LastPart(path));
  // The root is skipped because ParentOf gives "/" for it, and it would list itself.
  for (const std::string& path : folders_)
    if (path != "/" && ParentOf(path) == n) names.push_back(LastPart(path));
  return true;
}

int MemoryFiles::MakeFolder(const std::string& path) {
  std::string n = Normal(path);
  // An existing folder counts as success before any injected failure is asked for.
  if (folders_.count(n)) return 0;
  if (int err = InjectedErr(Op::MakeFolder, n)) return FailureNumberForErrno(err);
  if (files_.count(n)) return FailureNumberForErrno(EEXIST);
  if (!folders_.count(ParentOf(n))) return FailureNumberForErrno(ENOENT);
  folders_.insert(n);
  return 0;
}

int MemoryFiles::RemoveFile(const std::string& path) {
  std::string n = Normal(path);
  if (int err = InjectedErr(Op::Remove, n)) return FailureNumberForErrno(err);
  if (files_.erase(n)) return 0;
  if (folders_.count(n)) {
    std::vector<std::string> inside;
    ListFolder(n, inside);
    // Only an empty folder goes, which keeps the parents of all entries in place, and the root
    // must always remain.
    if (!inside.empty() || n == "/") return FailureNumberForErrno(ENOTEMPTY);
    folders_.erase(n);
  }
  // A path that names nothing is also a success.
  return 0;
}

std::string MemoryFiles::AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  // Only joins: "." and ".." stay in the result, unlike with Normal.
  return current_ + (current_.back() == '/' ? "" : "/") + path;
}

}  // namespace qv
