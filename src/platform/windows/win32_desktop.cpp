// What the SDL window and the configuration command ask of the system, on
// Windows: the folders, the clock, the screenshots' folder and names, the
// start-up trace, and the display (which cannot go away here).
#include "platform/windows/win32_api.h"
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/clock.h"
#include "platform/posix/folder_trust.h"
#include "platform/posix/screenshot_files.h"
#include "platform/posix/startup_trace.h"
#include "platform/posix/stop_signals.h"
#include "platform/posix/user_folders.h"
#include "platform/sdl/display_loss.h"
#include "platform/windows/win32_files.h"
#include "platform/windows/win32_host.h"
#include "platform/windows/win32_text.h"
#include "platform/windows/winmm_output.h"

namespace qv {

namespace {

constexpr int kMostNamesTried = 100;

std::string KnownFolder(const KNOWNFOLDERID& id) {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) folder = ProgramPath(path);
  CoTaskMemFree(path);
  return folder;
}

}  // namespace

ProgramFolders FindProgramFolders() { return FindWin32ProgramFolders(); }

std::string ConfigBesideProgram(const ProgramFolders& folders) {
  return folders.inUserData ? folders.filesFolder + "/system/config.dat" : std::string();
}

std::string HomeFolder() { return KnownFolder(FOLDERID_Profile); }

std::string ExecutablePath() { return Win32ExecutablePath(); }

uint32_t TimeOfDaySeed() { return Win32TimeOfDaySeed(); }

std::string ScreenshotFolder() {
  std::string pictures = KnownFolder(FOLDERID_Pictures);
  if (pictures.empty()) pictures = HomeFolder() + "/Pictures";
  return pictures + "/Quorvelin";
}

std::string TakeScreenshotFile(const std::string& folder, std::time_t when, std::string& error) {
  Win32Files files;
  // The pictures folder is there; our own folder in it is made when missing.
  if (int failure = files.MakeFolder(folder)) {
    error = "cannot make " + folder + " (error " + std::to_string(failure) + ")";
    return {};
  }
  std::tm local{};
  localtime_s(&local, &when);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  const std::string base = folder + "/quorvelin-" + stamp;
  for (int n = 1; n <= kMostNamesTried; ++n) {
    std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    // CREATE_NEW takes the name for us alone: an existing picture is never written over.
    HANDLE h = CreateFileW(Win32Path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      return path;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) {
      error = "cannot write " + path + " (error " + std::to_string(FailureNumberForWin32Error(GetLastError())) + ")";
      return {};
    }
  }
  error = "no free name for " + base + ".png";
  return {};
}

void ReportFirstFrame() {
  std::fprintf(stderr, "quorvelin: first frame presented at %.0f ms of the system clock\n", WinmmClockMs());
}

// No POSIX signals: SDL turns Ctrl+C and the end of the session into close requests itself.
void CatchStopSignals() {}
StopRequest TakeStopRequest() { return StopRequest::None; }

// Folders another user could prepare: on Windows the access rights of a folder
// are Windows' own to enforce (the user's folders are the user's alone), and
// links made by others are no concern of a user's program there.
std::string FolderTrustProblem(const std::string& folder) {
  (void)folder;
  return {};
}

bool IsForeignLink(const std::string& path) {
  (void)path;
  return false;
}

std::string FileWriteProblem(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? "." : path.substr(0, cut);
  const DWORD folderMarks = GetFileAttributesW(Win32Path(folder).c_str());
  if (folderMarks == INVALID_FILE_ATTRIBUTES || !(folderMarks & FILE_ATTRIBUTE_DIRECTORY))
    return "its folder " + folder + " does not exist";
  const DWORD marks = GetFileAttributesW(Win32Path(path).c_str());
  if (marks == INVALID_FILE_ATTRIBUTES) return FolderTakesFiles(folder) ? "" : "its folder " + folder + " takes no files";
  if (marks & FILE_ATTRIBUTE_DIRECTORY) return path + " is a folder, not a file";
  if (marks & FILE_ATTRIBUTE_READONLY) return path + " is read-only";
  return {};
}

// A Windows desktop does not go away under its windows.
void WatchX11Display(std::function<void()> lastChance) { (void)lastChance; }
void AfterDisplayLoss(std::function<int()> then) { (void)then; }
void WatchX11DisplayAgain() {}

}  // namespace qv
