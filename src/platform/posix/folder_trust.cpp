/*
 * Judges by owner and mode bits whether another user could steer the program's writes. Problems
 * come back as text, empty when none was found. Nothing is opened or changed.
 */
#include "platform/posix/folder_trust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

bool OwnedByOther(uid_t owner) { return owner != ::geteuid() && owner != 0; }

}  // namespace

std::string FolderTrustProblem(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return {};
  if (S_ISLNK(st.st_mode)) {
    if (OwnedByOther(st.st_uid)) return folder + " is a link owned by another user (uid " + std::to_string(st.st_uid) + ")";
    // Refills st from the link's target, so the tests below judge the folder it leads to.
    if (::stat(folder.c_str(), &st) != 0) return {};
  }
  if (OwnedByOther(st.st_uid)) return folder + " is owned by another user (uid " + std::to_string(st.st_uid) + ")";
  // The sticky bit makes no difference: 1777 is reported like 0777.
  if (st.st_mode & S_IWOTH) return folder + " may be written by every user";
  return {};
}

bool IsForeignLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && OwnedByOther(st.st_uid);
}

std::string FileWriteProblem(const std::string& path) {
  if (IsForeignLink(path)) return path + " is a link owned by another user";
  const size_t slash = path.rfind('/');
  // "a.cfg" gives ".", "/a.cfg" gives "/", "/d/a.cfg" gives "/d".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return path + " is not a plain file";
    if (::access(path.c_str(), W_OK) != 0) return path + " may not be written";
  }
  // Checked for an existing file too: an atomic write creates its temporary file here.
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "the folder " + folder + " does not exist";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "the folder " + folder + " may not be written";
  return {};
}

}  // namespace qv
