// What the Windows platform asks of the system besides files: where the
// program and its writable folder are, the previous instance, the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/posix/user_folders.h"

namespace qv {

// The program file itself, in the program's form of paths.
std::string Win32ExecutablePath();

// The folder of the .exe, whose system\ holds the configuration and the
// saves, as it always was; %LOCALAPPDATA%\Quorvelin (made when missing) when
// that folder cannot be written, as under Program Files.
ProgramFolders FindWin32ProgramFolders();
// The same choice for a given program folder and local application data
// folder, `takesFiles` telling whether a folder can be written.
ProgramFolders ChooseWin32ProgramFolders(const std::string& exeFolder, const std::string& localAppData,
                                         const std::function<bool(const std::string&)>& takesFiles);

// Whether a file can be made in `folder` now (tried, not guessed from its rights).
bool FolderTakesFiles(const std::string& folder);

// The name of the mutex that stands for one program folder, however its letters are cased.
std::wstring InstanceMutexName(const std::string& programFolder);

class Win32InstanceLock {
 public:
  Win32InstanceLock() = default;
  ~Win32InstanceLock();
  Win32InstanceLock(const Win32InstanceLock&) = delete;
  Win32InstanceLock& operator=(const Win32InstanceLock&) = delete;
  // True when another copy holds the folder's mutex; otherwise takes it, held
  // until the process ends, and answers false from then on.
  bool AnotherInstanceRunning(const std::string& programFolder);

 private:
  void* mutex_ = nullptr;
};

// Milliseconds since local midnight.
uint32_t Win32TimeOfDaySeed();

}  // namespace qv
