// What the Windows platform asks of the system besides files: where the
// program and its writable folder are, the previous instance, the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix/user_folders.h"
#include "platform/windows/win32_hand_over.h"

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
  // True when another copy holds the folder's mutex; then `handOver`, when
  // given, has been passed to it (a game path, or empty to only raise its
  // window). Otherwise takes the mutex, held until the process ends, opens the
  // folder's pipe to later copies, and answers false from then on.
  bool AnotherInstanceRunning(const std::string& programFolder, const std::optional<std::string>& handOver = {});
  bool AnotherInstanceRunning(const ProgramFolders& folders, const std::optional<std::string>& handOver = {}) {
    return AnotherInstanceRunning(folders.programFolder, handOver);
  }

  // What later copies handed over since the last call, oldest first.
  std::vector<std::string> TakeHandedOver() { return pipe_.TakeHandedOver(); }

 private:
  void* mutex_ = nullptr;
  Win32HandOverPipe pipe_;
};

// Milliseconds since local midnight.
uint32_t Win32TimeOfDaySeed();

// The host on Windows: folders beside the program or the local application
// data folder, the instance mutex and its pipe, the clock, diagnostics on
// standard error.
class Win32Host : public Host {
 public:
  explicit Win32Host(std::string commandLine = {}) : commandLine_(std::move(commandLine)) {}

  std::function<void()> onOnlyInstance;          // told once the instance mutex is ours
  std::function<void(bool)> onDevelopModeChange;  // told when /develop turns diagnostics on
  std::function<void()> beforeWait;               // told before every Sleep
  // A path of the command line as the running copy reads it, from our current folder.
  std::function<std::string(const std::string&)> absolutePath;

  std::string ProgramFolder() override { return ProgramFolderRef(); }
  const std::string& ProgramFolderRef() override { return Folders().programFolder; }
  std::string SampleGamesFolder() override { return Folders().filesFolder + "/games"; }
  std::string BuiltinSoundPath() override { return Folders().filesFolder + "/system/select.wav"; }
  std::string ConfigBesideProgram() override { return qv::ConfigBesideProgram(Folders()); }
  std::string CommandLine() override { return commandLine_; }
  bool AnotherInstanceRunning() override;
  // What later copies handed over to this one, oldest first (see Win32InstanceLock).
  std::vector<std::string> TakeHandedOver() { return instanceLock_.TakeHandedOver(); }
  void Sleep(int ms) override;
  void SetDevelopMode(bool on) override;
  void ReportFrameFailure(const char* routine, const RuntimeFailure& f) override;
  void ReportProblem(const std::string& text) override;

 private:
  const ProgramFolders& Folders();  // found when first asked for

  std::string commandLine_;
  bool foldersKnown_ = false;
  ProgramFolders folders_;
  Win32InstanceLock instanceLock_;
  bool develop_ = false;
};

}  // namespace qv
