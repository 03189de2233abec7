// One running copy of the program at a time: a lock held until the process ends.
#pragma once

#include <string>

#include "platform/posix/user_folders.h"

namespace qv {

// The instance name of a program folder: one folder, one name, however it is reached.
std::string InstanceName(const std::string& programFolder);

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // True when another copy holds the lock; otherwise takes it, and answers false
  // from then on. A lock that cannot be made counts as free.
  bool AnotherInstanceRunning(const ProgramFolders& folders);

 private:
  int fd_ = -1;
};

}  // namespace qv
