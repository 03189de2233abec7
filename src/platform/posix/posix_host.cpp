#include "platform/posix/posix_host.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/escaped_text.h"
#include "platform/posix/hand_over_text.h"

namespace qv {

const ProgramFolders& PosixHost::Folders() {
  if (!foldersKnown_) {
    folders_ = FindProgramFolders();
    foldersKnown_ = true;
  }
  return folders_;
}

std::string PosixHost::BuiltinSoundPath() { return Folders().filesFolder + "/system/select.wav"; }

// Installed: <prefix>/share/quorvelin/games; in the build folder, the link to the source's games/.
std::string PosixHost::SampleGamesFolder() { return Folders().filesFolder + "/games"; }

std::string PosixHost::ConfigBesideProgram() {
  return qv::ConfigBesideProgram(Folders());
}

// A later copy gives the running one its game, as if the game had been dropped on its window.
bool PosixHost::AnotherInstanceRunning() {
  if (instanceLock_.AnotherInstanceRunning(Folders(), HandOverText(commandLine_, absolutePath))) return true;
  if (onOnlyInstance) onOnlyInstance();
  return false;
}

void PosixHost::Sleep(int ms) {
  if (beforeWait) beforeWait();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PosixHost::SetDevelopMode(bool on) {
  develop_ = on;
  if (onDevelopModeChange) onDevelopModeChange(on);
}

// Differs #10: under /develop every frame failure is told on standard error.
void PosixHost::ReportFrameFailure(const char* routine, const RuntimeFailure& f) {
  if (!develop_) return;
  std::fprintf(stderr, "frame failure in %s: %d %s\n", routine, f.number, EscapedText(f.description).c_str());
}

void PosixHost::ReportProblem(const std::string& text) {
  std::fprintf(stderr, "quorvelin: %s\n", EscapedText(text).c_str());
}

}  // namespace qv
