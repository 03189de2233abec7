// What the Windows platform asks of the system besides files: where the
// program and its writable folder are, the previous instance, the clock.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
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
  bool AnotherInstanceRunning(const ProgramFolders& folders) { return AnotherInstanceRunning(folders.programFolder); }

 private:
  void* mutex_ = nullptr;
};

// Milliseconds since local midnight.
uint32_t Win32TimeOfDaySeed();

// The host on Windows: folders beside the program or the local application
// data folder, the instance mutex, the clock, diagnostics on standard error.
class Win32Host : public Host {
 public:
  explicit Win32Host(std::string commandLine = {}) : commandLine_(std::move(commandLine)) {}

  std::function<void()> onOnlyInstance;          // told once the instance mutex is ours
  std::function<void(bool)> onDevelopModeChange;  // told when /develop turns diagnostics on
  std::function<void()> beforeWait;               // told before every Sleep
  std::function<std::string(const std::string&)> absolutePath;  // unused: games are not handed over here

  std::string ProgramFolder() override { return ProgramFolderRef(); }
  const std::string& ProgramFolderRef() override { return Folders().programFolder; }
  std::string SampleGamesFolder() override { return Folders().filesFolder + "/games"; }
  std::string BuiltinSoundPath() override { return Folders().filesFolder + "/system/select.wav"; }
  std::string ConfigBesideProgram() override { return qv::ConfigBesideProgram(Folders()); }
  std::string CommandLine() override { return commandLine_; }
  bool AnotherInstanceRunning() override;
  // A second start's game is not handed over to the running copy on Windows: it just ends.
  std::vector<std::string> TakeHandedOver() { return {}; }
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
