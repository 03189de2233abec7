#include "platform/posix/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/posix/hand_over_text.h"

namespace qv {
namespace {

constexpr int kReadLimitMs = 200;                // a copy that connects and sends nothing is not waited for

// A folder of this user's, itself and not a link, that no one else may enter.
bool PrivateFolderOfOurs(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Only a peer of the same user counts: another user's process is neither
// obeyed nor handed anything.
bool PeerIsThisUser(int fd) {
  struct ucred peer {};
  socklen_t length = sizeof peer;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The running copy may hold the lock and not have its socket yet: it is retried for a while.
bool HandOver(const std::string& socketPath, const std::string& message) {
  sockaddr_un address;
  if (!SocketAddress(socketPath, address)) return false;
  for (int attempt = 0; attempt < 40; ++attempt) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      bool sent = PeerIsThisUser(fd);
      timeval limit {2, 0};
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
      for (size_t done = 0; sent && done < message.size();) {
        ssize_t n = send(fd, message.data() + done, message.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) sent = false;
        else done += static_cast<size_t>(n);
      }
      close(fd);
      return sent;
    }
    const int err = errno;
    close(fd);
    if (err != ENOENT && err != ECONNREFUSED && err != EINTR) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The whole message up to the sender's end, within the byte and time limits.
bool ReadToEnd(int fd, std::string& message) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReadLimitMs);
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n > 0) {
      message.append(buffer, static_cast<size_t>(n));
      if (message.size() > kMaxHandOverBytes) return false;
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p {fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(left.count()));
  }
}

}  // namespace

InstanceLock::~InstanceLock() {
  if (listenFd_ >= 0) {
    close(listenFd_);
    unlink(socketPath_.c_str());  // still under the lock: no later copy's socket is removed
  }
  if (lockFd_ >= 0) {
    unlink(lockPath_.c_str());  // before the lock goes: a copy that opened it sees it gone and opens anew
    close(lockFd_);
  }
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

std::string InstanceFolder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat st {};
  if (runtime && runtime[0] == '/' && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
      (st.st_mode & 022) == 0)
    folder = std::string(runtime) + "/quorvelin";
  else
    folder = "/tmp/quorvelin-" + std::to_string(geteuid());
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // One made beforehand by someone else, or opened to others, is not used.
  return PrivateFolderOfOurs(folder) ? folder : std::string();
}

// Differs #24: the lock is a file lock on a file in the user's private folder: no other user
// can take it or reach the socket, and it is the same in every network namespace.
bool InstanceLock::AnotherInstanceRunning(const ProgramFolders& folders, const std::optional<std::string>& handOver) {
  if (lockFd_ >= 0) return false;
  const std::string folder = InstanceFolder();
  if (folder.empty()) return false;
  const std::string base = folder + "/" + InstanceName(folders.programFolder);
  const std::string lockPath = base + ".lock";
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 10; ++attempt) {
    fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      close(fd);
      if (err != EWOULDBLOCK) return false;
      if (handOver && !HandOver(base + ".socket", *handOver))
        std::fprintf(stderr, "quorvelin: the program is already running, and it could not be given the game\n");
      return true;
    }
    // The copy that held it may have removed the file as it ended: only the file that is there counts.
    struct stat held {}, there {};
    if (fstat(fd, &held) != 0 || stat(lockPath.c_str(), &there) != 0 || held.st_ino != there.st_ino ||
        held.st_dev != there.st_dev) {
      close(fd);
      fd = -1;
    }
  }
  if (fd < 0) return false;
  lockFd_ = fd;  // held until the process ends
  lockPath_ = lockPath;
  socketPath_ = base + ".socket";
  sockaddr_un address;
  if (!SocketAddress(socketPath_, address)) return false;  // the lock holds without a socket
  unlink(socketPath_.c_str());  // left by a copy that did not end normally
  int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener < 0) return false;
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener, 8) != 0) {
    close(listener);
    return false;
  }
  listenFd_ = listener;
  return false;
}

std::vector<std::string> InstanceLock::TakeHandedOver() {
  std::vector<std::string> messages;
  if (listenFd_ < 0) return messages;
  for (int fd; (fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
    std::string message;
    const bool whole = PeerIsThisUser(fd) && ReadToEnd(fd, message);
    close(fd);
    if (whole) messages.push_back(std::move(message));
  }
  return messages;
}

}  // namespace qv
