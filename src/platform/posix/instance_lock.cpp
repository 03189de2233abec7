#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace qv {

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

// The lock sits on the program file itself, so copies in other folders are other programs.
// A program whose files go to the user's data folder is shared by every user of the
// machine: it locks a file there instead, so one user's game does not keep out another's.
bool InstanceLock::AnotherInstanceRunning(const ProgramFolders& folders) {
  if (fd_ >= 0) return false;
  std::string exe = ExecutablePath();
  int fd = -1;
  if (folders.inUserData)
    fd = open((folders.programFolder + "/instance.lock").c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0600);
  else if (!exe.empty()) fd = open(exe.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
    fd_ = fd;  // held until the process ends
    return false;
  }
  int err = errno;
  close(fd);
  return err == EWOULDBLOCK;
}

}  // namespace qv
