#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "core/values.h"
#include "platform/common/piece_reader.h"
#include "platform/posix/folder_trust.h"

namespace qv {

namespace {

constexpr int kErrDeviceIo = 57;

// Differs #2: closes the descriptor on every way out, failures too.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

bool StatIsFolder(const char* path) {
  struct stat st {};
  return ::stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Why `path` could not be opened for reading, named by what is there: no
// folder, no file, a folder in its place, else a file that refuses us.
int FailureNumberForOpen(const std::string& path) {
  struct stat st {};
  // Links that lead round in a circle name no file and no missing one.
  if (::stat(path.c_str(), &st) != 0 && errno == ELOOP) return kErrPathFileAccess;
  size_t cut = path.rfind('/');
  std::string folder = cut == std::string::npos ? std::string() : cut == 0 ? "/" : path.substr(0, cut);
  if (!StatIsFolder(folder.c_str())) return kErrPathNotFound;
  if (::stat(path.c_str(), &st) != 0) return kErrFileNotFound;
  if (!S_ISREG(st.st_mode)) return kErrPathFileAccess;
  return kErrPermissionDenied;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// ---- temporary files and the rights of new files ----

constexpr const char* kTempPrefix = ".qv-";
constexpr const char* kTempSuffix = ".tmp";
// A leftover this old is no write in progress: the writes are of a few kilobytes.
constexpr int kLeftoverAge = 60;

// Names mkostemps makes from our pattern: prefix, six characters, suffix.
bool IsTempName(std::string_view name) {
  const size_t prefix = std::strlen(kTempPrefix), suffix = std::strlen(kTempSuffix);
  return name.size() == prefix + 6 + suffix && name.substr(0, prefix) == kTempPrefix &&
         name.substr(name.size() - suffix) == kTempSuffix;
}

// The process's file mode mask. umask() can only be read by setting it, which
// would race with a thread creating a file, so the kernel's record is read
// where it has one, and only at start up otherwise.
mode_t ReadUmask() {
#ifdef __EMSCRIPTEN__
  // emscripten starts with a mask of 0777, which would leave every new file unreadable, saves too.
  return 022;
#endif
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, status)) found = std::sscanf(line, "Umask: %o", &mask) == 1;
    std::fclose(status);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

const mode_t kStartUmask = ReadUmask();  // before main, while the program has one thread

mode_t StartUmask() { return kStartUmask; }

// Removes the temporary files of interrupted writes in `folder` older than
// `olderThanSeconds`; how many went.
int RemoveTempFiles(const std::string& folder, int olderThanSeconds);

// ---- the exact-name look-up: paths on the stack, no heap ----

// A listing of `folder`, compared exactly: whether it holds a regular file
// (or a link to one) named exactly `name`.
bool ListingHasFile(const char* folder, std::string_view name) {
  int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  alignas(8) char buffer[8192];
  bool found = false, isFile = false;
  for (;;) {
    ssize_t n = ::getdents64(fd, reinterpret_cast<dirent64*>(buffer), sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n && !found;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (name != entry->d_name) continue;
      found = true;
      struct stat st {};
      if (entry->d_type == DT_REG) isFile = true;
      else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) isFile = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISREG(st.st_mode);
    }
    if (found) break;
  }
  ::close(fd);
  return isFile;
}

// True when the file system looked `path` up by exact name: the same name
// with the letter case of its ASCII letters swapped names nothing, or
// something else. Only then does a found file carry exactly this name.
bool LookupIsExact(const char* path, size_t nameStart, const struct stat& found) {
  char swapped[kPathRoom];
  size_t length = std::strlen(path);
  std::memcpy(swapped, path, length + 1);
  bool changed = false;
  for (size_t i = nameStart; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(swapped[i]);
    if (c >= 0x80) return false;  // names beyond ASCII may be matched in other normal forms
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
      swapped[i] = static_cast<char>(c ^ 0x20);
      changed = true;
    }
  }
  if (!changed) return false;
  struct stat other {};
  if (::stat(swapped, &other) != 0) return errno == ENOENT;
  return other.st_dev != found.st_dev || other.st_ino != found.st_ino;
}

}  // namespace

int PosixFiles::ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) {
  out.clear();
  // Differs #30: only a regular file is read, up to its kind's limit. A named pipe would block the open or the
  // read for ever, a device may never end, and opening some devices acts on
  // them: they are refused by a look before the open, and by the open
  // itself, which cannot block, should one have taken the file's place since.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return FailureNumberForOpen(path);
  Descriptor file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
  if (file.fd < 0) return FailureNumberForOpen(path);
  if (::fstat(file.fd, &st) != 0) return kErrDeviceIo;
  if (!S_ISREG(st.st_mode)) return kErrPathFileAccess;
  // Compared before it is narrowed: a size_t of 32 bits (the page's) would take 40 GB for a few bytes.
  const uint64_t size = st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
  if (size > maxBytes) return kErrOutOfMemory;
  const size_t total = static_cast<size_t>(size);
  if (total == 0) return 0;
  const bool read = ReadInPieces(total, out, onPiece, [&file](char* buffer, size_t most) -> long long {
    ssize_t n;
    do n = ::read(file.fd, buffer, most);
    while (n < 0 && errno == EINTR);
    return n;
  });
  return read ? 0 : kErrDeviceIo;
}

namespace {

// Differs #20: the file a write at `path` replaces: through a symbolic link its final
// target, so the link stays a link; `path` itself otherwise.
std::string ReplacedFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  // A link someone else planted is not followed: it is replaced by the file, as a dangling one is.
  if (IsForeignLink(path)) return path;
  char* target = ::realpath(path.c_str(), nullptr);
  if (!target) return path;  // a dangling link is replaced by the file, as before
  std::string resolved = target;
  std::free(target);
  return resolved;
}

}  // namespace

// Differs #4: a temporary file renamed over the old one, so a crash or a full disk never damages it.
int PosixFiles::WriteFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string target = ReplacedFile(path);
  // Differs #19: a file the user may not write is not replaced, though its folder would allow the rename.
  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  // Only a file is replaced: a device, a named pipe or a socket standing there (or at the
  // end of a link) is not ours to swap for a file, least of all for a program run as root.
  if (hadOld && !S_ISREG(old.st_mode)) return kErrPathFileAccess;
  if (hadOld && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return FailureNumberForErrno(errno);

  const std::string folder = FolderOf(target);
  // Differs #21: a short name of our own beside the target, whatever the target's name is long,
  // so the rename stays within one file system.
  std::string pattern = folder + "/" + kTempPrefix + "XXXXXX" + kTempSuffix;
  std::vector<char> temp(pattern.begin(), pattern.end());
  temp.push_back('\0');

  int fd = ::mkostemps(temp.data(), static_cast<int>(std::strlen(kTempSuffix)), O_CLOEXEC);
  if (fd < 0) return FailureNumberForErrno(errno);
  // The new file keeps the old one's permissions; a first one gets the user's usual
  // rights (mkostemps makes it private).
  const mode_t mode = hadOld ? (old.st_mode & 07777) : (0666 & ~StartUmask());
  if (::fchmod(fd, mode) != 0 || !WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(temp.data());
    return FailureNumberForErrno(err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.data());
    return FailureNumberForErrno(err);
  }
  if (beforeRename_) beforeRename_();
  if (::rename(temp.data(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.data());
    return FailureNumberForErrno(err);
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  RemoveTempFiles(folder, kLeftoverAge);
  return 0;
}

void PosixFiles::RemoveLeftovers(const std::string& folder) { RemoveTempFiles(folder, 0); }

namespace {

int RemoveTempFiles(const std::string& folder, int olderThanSeconds) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return 0;
  const time_t now = ::time(nullptr);
  int removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTempName(entry->d_name)) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    if (now - st.st_mtime < olderThanSeconds) continue;  // maybe a write going on right now
    if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  ::closedir(dir);
  return removed;
}

}  // namespace

// A fresh look-up at every call, compared exactly: a file that differs in
// letter case is no file of this name, whatever the file system thinks. One
// stat when there is no such file; a second of the case-swapped name proves
// an exact match; otherwise the listing decides.
bool PosixFiles::HasFileNamed(std::string_view folderName, std::string_view name) {
  if (name.empty() || name.size() > NAME_MAX || name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos)
    return false;  // no entry has such a name
  char folder[kPathRoom], path[kPathRoom];
  if (!JoinPath(folder, {folderName})) return false;
  if (!JoinPath(path, {folderName, "/", name})) return ListingHasFile(folder, name);
  struct stat st {};
  if (::stat(path, &st) != 0) {
    // Nothing answers to the name in any letter case, so nothing has it exactly.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return ListingHasFile(folder, name);
  }
  if (LookupIsExact(path, folderName.size() + 1, st)) return S_ISREG(st.st_mode);
  return ListingHasFile(folder, name);
}

std::string PosixFiles::NonFileKind(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ELOOP ? "a loop of symbolic links" : "";
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "";
}

bool PosixFiles::Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

bool PosixFiles::IsFolder(const std::string& path) { return StatIsFolder(path.c_str()); }

bool PosixFiles::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return true;
}

int PosixFiles::MakeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  int err = errno;
  if (err == EEXIST && IsFolder(path)) return 0;
  return FailureNumberForErrno(err);
}

int PosixFiles::RemoveFile(const std::string& path) {
  // A file the user may not write is not deleted, though its folder would allow it.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
    return FailureNumberForErrno(errno);
  if (::remove(path.c_str()) == 0 || errno == ENOENT) return 0;
  return FailureNumberForErrno(errno);
}

std::string PosixFiles::AbsolutePath(const std::string& path) {
  if (path.empty() || path[0] == '/') return path;
  std::string current(256, '\0');
  while (::getcwd(current.data(), current.size()) == nullptr) {
    if (errno != ERANGE) return path;
    current.resize(current.size() * 2);
  }
  current.resize(std::strlen(current.c_str()));
  if (current.empty() || current.back() != '/') current += '/';
  return current + path;
}

}  // namespace qv
