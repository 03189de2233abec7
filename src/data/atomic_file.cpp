/*
 * Builds the new contents under a temporary name, flushes them, then renames that file over the
 * target, so the old file stays intact until the rename. Once the temporary file exists, a failed
 * write, flush, close or rename deletes it before raising the number mapped from errno.
 */
#include "data/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "core/values.h"

namespace qv {

void (*g_beforeRenameHook)() = nullptr;

// Errno values not listed, such as EISDIR, become kErrPathFileAccess.
int FailureNumberForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case ENOSPC:
    case EDQUOT: return 61;  // Disk full
    case EIO: return 57;     // Device I/O error
    default: return kErrPathFileAccess;
  }
}

namespace {

[[noreturn]] void FailWithErrno(int err) { Fail(FailureNumberForErrno(err)); }

std::string FolderOf(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  // For "/a.dat" the cut is 0, and substr(0, 0) would lose the root folder.
  return cut == 0 ? "/" : path.substr(0, cut);
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked, so the next one continues from here.
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::string& bytes) {
  std::string folder = FolderOf(path);
  size_t cut = path.rfind('/');
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  // A hidden name beside the target, so the rename stays within one file system.
  std::string pattern = folder + "/." + name + ".XXXXXX";
  std::vector<char> temp(pattern.begin(), pattern.end());
  // mkostemp needs a terminated, writable buffer, because it puts the chosen name over the X's.
  temp.push_back('\0');

  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) FailWithErrno(errno);
  if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
    // Saved first, since close and unlink may overwrite errno.
    int err = errno;
    ::close(fd);
    ::unlink(temp.data());
    FailWithErrno(err);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.data());
    FailWithErrno(err);
  }
  // The new file keeps the old one's permissions (mkostemp makes it private).
  struct stat old {};
  ::chmod(temp.data(), ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
  if (g_beforeRenameHook) g_beforeRenameHook();
  if (::rename(temp.data(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.data());
    FailWithErrno(err);
  }
  // Make the rename itself durable.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new file is already in place, so failing to open the folder raises nothing.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace qv
