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
    if (::stat(folder.c_str(), &st) != 0) return {};
  }
  if (OwnedByOther(st.st_uid)) return folder + " is owned by another user (uid " + std::to_string(st.st_uid) + ")";
  if (st.st_mode & S_IWOTH) return folder + " may be written by every user";
  return {};
}

bool IsForeignLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && OwnedByOther(st.st_uid);
}

}  // namespace qv
