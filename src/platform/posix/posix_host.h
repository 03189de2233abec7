// The host on a POSIX desktop: folders beside the program or the user's own,
// the instance lock, the clock, and diagnostics on standard error.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/user_folders.h"

namespace qv {

class PosixHost : public Host {
 public:
  explicit PosixHost(std::string commandLine = {}) : commandLine_(std::move(commandLine)) {}

  std::function<void()> onOnlyInstance;          // told once the instance lock is ours
  std::function<void(bool)> onDevelopModeChange;  // told when /develop turns diagnostics on
  std::function<void()> beforeWait;               // told before every Sleep
  // A path of the command line as the running copy reads it, from our current folder.
  std::function<std::string(const std::string&)> absolutePath;

  std::string ProgramFolder() override { return ProgramFolderRef(); }
  const std::string& ProgramFolderRef() override { return Folders().programFolder; }
  std::string SampleGamesFolder() override;
  std::string BuiltinSoundPath() override;
  std::string ConfigBesideProgram() override;
  std::string CommandLine() override { return commandLine_; }
  bool AnotherInstanceRunning() override;
  void Sleep(int ms) override;
  void SetDevelopMode(bool on) override;
  void ReportFrameFailure(const char* routine, const RuntimeFailure& f) override;
  void ReportProblem(const std::string& text) override;

  // What later copies handed over to this one, oldest first (see InstanceLock).
  std::vector<std::string> TakeHandedOver() { return instanceLock_.TakeHandedOver(); }

 private:
  const ProgramFolders& Folders();  // found when first asked for

  std::string commandLine_;
  bool foldersKnown_ = false;
  ProgramFolders folders_;
  InstanceLock instanceLock_;
  bool develop_ = false;
};

}  // namespace qv
