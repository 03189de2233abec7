#include "platform/posix/instance_lock.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qv {

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);
}

std::string InstanceName(const std::string& programFolder) {
  char* real = realpath(programFolder.c_str(), nullptr);
  std::string folder = real ? real : programFolder;
  std::free(real);
  // FNV-1a: the same folder gives the same name in every copy and version of the program.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : folder) hash = (hash ^ c) * 1099511628211ull;
  char name[40];
  std::snprintf(name, sizeof name, "quorvelin-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

// One instance per program folder: the name of a socket in the kernel's abstract
// namespace, held until the process ends. No file stands for it, so none can
// be removed, replaced or protected to let a second copy in.
bool InstanceLock::AnotherInstanceRunning(const ProgramFolders& folders) {
  if (fd_ >= 0) return false;
  std::string name = InstanceName(folders.programFolder);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address {};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // sun_path[0] == 0: abstract
  socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
    fd_ = fd;  // held until the process ends
    return false;
  }
  int err = errno;
  close(fd);
  return err == EADDRINUSE;
}

}  // namespace qv
