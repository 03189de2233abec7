#include "platform/posix/posix_host.h"

#include <chrono>
#include <cstdio>
#include <thread>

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

bool PosixHost::AnotherInstanceRunning() {
  if (instanceLock_.AnotherInstanceRunning(Folders())) return true;
  if (onOnlyInstance) onOnlyInstance();
  return false;
}

void PosixHost::Sleep(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void PosixHost::SetDevelopMode(bool on) {
  develop_ = on;
  if (onDevelopModeChange) onDevelopModeChange(on);
}

void PosixHost::ReportFrameFailure(const char* routine, const RuntimeFailure& f) {
  if (!develop_) return;
  std::fprintf(stderr, "frame failure in %s: %d %s\n", routine, f.number, f.description.c_str());
}

void PosixHost::ReportProblem(const std::string& text) { std::fprintf(stderr, "quorvelin: %s\n", text.c_str()); }

}  // namespace qv
