// One running copy of the program per user and program folder: a lock held
// until the process ends, and the socket a later copy hands its game to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/user_folders.h"

namespace qv {

// The instance name of a program folder: one folder, one name, however it is reached.
std::string InstanceName(const std::string& programFolder);

// The user's own folder for the lock and the socket: "quorvelin" in
// $XDG_RUNTIME_DIR, else /tmp/quorvelin-UID; made with mode 0700 and used only
// while it is a folder of this user's that no one else may enter. Empty when
// there is none such.
std::string InstanceFolder();

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another copy holds the lock; then `handOver`, when given, has been
  // passed to it (a game path, or empty to only raise its window). Otherwise
  // takes the lock and answers false from then on. A lock that cannot be made
  // counts as free.
  bool AnotherInstanceRunning(const ProgramFolders& folders, const std::optional<std::string>& handOver = {});

  // What later copies handed over since the last call, oldest first; never waits
  // for a copy that does not send.
  std::vector<std::string> TakeHandedOver();

 private:
  int lockFd_ = -1, listenFd_ = -1;
  std::string lockPath_, socketPath_;
};

}  // namespace qv
