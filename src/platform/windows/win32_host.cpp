/*
 * Finds the folder the program may write to, lets one copy run for each such folder, and supplies
 * a clock seed, waits and diagnostics. Win32Host looks its folders up once, on first use, and the
 * chosen program folder names both the mutex and the pipe, so that choice comes before the
 * instance check. The check either finds the mutex taken and passes the game through the pipe, or
 * keeps the mutex and starts listening for later copies.
 */
#include "platform/windows/win32_host.h"

#include "platform/windows/win32_api.h"
#include <shlobj.h>

#include <cstdio>

#include "platform/posix/hand_over_text.h"
#include "platform/windows/win32_text.h"

namespace qv {
namespace {

constexpr const char* kLocalFolderName = "Quorvelin";

std::string LocalAppDataFolder() {
  PWSTR path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &path))) folder = ProgramPath(path);
  // The shell asks for this call even after a failure; a null pointer is accepted.
  CoTaskMemFree(path);
  if (folder.empty()) {
    wchar_t env[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", env, MAX_PATH);
    // Zero means a missing or empty variable, and a value too long for the buffer gives the size
    // needed instead, so neither is taken as a path.
    if (n > 0 && n < MAX_PATH) folder = ProgramPath(env);
  }
  return folder;
}

std::string FolderOf(const std::string& path) {
  // Looks for '/' alone, so the path must have been through ProgramPath: "C:/Games/qv.exe" gives
  // "C:/Games".
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

std::string Win32ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // A path that does not fit is cut and fills the whole buffer, so only a smaller n proves it
    // complete; otherwise the buffer grows from 260 to 520 and so on.
    if (n < path.size()) {
      path.resize(n);
      return ProgramPath(path);
    }
    path.resize(path.size() * 2);
  }
}

bool FolderTakesFiles(const std::string& folder) {
  std::wstring probe = Win32Path(folder + "/.qv-probe-" + std::to_string(GetCurrentProcessId()) + ".tmp");
  // CREATE_NEW fails rather than touch an existing file, and closing the handle deletes the probe.
  HANDLE h = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

ProgramFolders ChooseWin32ProgramFolders(const std::string& exeFolder, const std::string& localAppData,
                                         const std::function<bool(const std::string&)>& takesFiles) {
  ProgramFolders folders;
  folders.filesFolder = exeFolder;
  // The system folder is what gets written: when it is there, it decides.
  const std::string system = exeFolder + "/system";
  DWORD a = GetFileAttributesW(Win32Path(system).c_str());
  const bool hasSystem = a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  // Without a local application data folder there is nowhere else to go, so the program's own
  // folder is used even if it takes no files.
  if (takesFiles(hasSystem ? system : exeFolder) || localAppData.empty()) {
    folders.programFolder = exeFolder;
    return folders;
  }
  folders.inUserData = true;
  folders.programFolder = localAppData + "/" + kLocalFolderName;
  CreateDirectoryW(Win32Path(folders.programFolder).c_str(), nullptr);  // a failure shows when a file is written there
  return folders;
}

ProgramFolders FindWin32ProgramFolders() {
  return ChooseWin32ProgramFolders(FolderOf(Win32ExecutablePath()), LocalAppDataFolder(), FolderTakesFiles);
}

// "C:\Games\QV\" and "c:/games/qv" both become "C:/GAMES/QV" before hashing, and so share one
// name.
std::wstring InstanceMutexName(const std::string& programFolder) {
  std::wstring folder = WideFromUtf8(programFolder);
  for (wchar_t& c : folder)
    if (c == L'\\') c = L'/';
  while (!folder.empty() && folder.back() == L'/') folder.pop_back();
  // Windows names ignore letter case, so the mutex does too.
  if (!folder.empty()) CharUpperBuffW(folder.data(), static_cast<DWORD>(folder.size()));
  // FNV-1a over the UTF-8 form: the same folder gives the same name in every copy and version.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : Utf8FromWide(folder)) hash = (hash ^ c) * 1099511628211ull;
  wchar_t name[64];
  std::swprintf(name, 64, L"Local\\quorvelin-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

Win32InstanceLock::~Win32InstanceLock() {
  if (mutex_) CloseHandle(mutex_);
}

bool Win32InstanceLock::AnotherInstanceRunning(const std::string& programFolder,
                                               const std::optional<std::string>& handOver) {
  // A repeated call would otherwise find this copy's own mutex and take it for another copy's.
  if (mutex_) return false;
  // The mutex is never owned or waited on; that its name exists is the whole signal.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, InstanceMutexName(programFolder).c_str());
  if (!mutex) return GetLastError() == ERROR_ACCESS_DENIED;  // one made by another user's copy: nothing is handed over
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // Kept open, this handle would keep the name alive after the running copy ends.
    CloseHandle(mutex);
    if (handOver && !HandOverThroughPipe(HandOverPipeName(programFolder), *handOver))
      std::fprintf(stderr, "quorvelin: the program is already running, and it could not be given the game\n");
    return true;
  }
  mutex_ = mutex;  // held until the process ends
  pipe_.Listen(HandOverPipeName(programFolder));  // without it the mutex still holds; later copies only end
  return false;
}

uint32_t Win32TimeOfDaySeed() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // At 01:02:03.004 this is 3723 and the result 3723004; the day's largest result, 86399999, fits
  // easily.
  uint32_t seconds = static_cast<uint32_t>(now.wHour * 3600 + now.wMinute * 60 + now.wSecond);
  return seconds * 1000u + now.wMilliseconds;
}

const ProgramFolders& Win32Host::Folders() {
  if (!foldersKnown_) {
    folders_ = FindWin32ProgramFolders();
    foldersKnown_ = true;
  }
  return folders_;
}

// A later copy gives the running one its game, as if the game had been dropped on its window.
bool Win32Host::AnotherInstanceRunning() {
  if (instanceLock_.AnotherInstanceRunning(Folders(), HandOverText(commandLine_, absolutePath))) return true;
  // Called for each false answer, so a repeated check calls it again.
  if (onOnlyInstance) onOnlyInstance();
  return false;
}

void Win32Host::Sleep(int ms) {
  if (beforeWait) beforeWait();
  // A negative ms cast to DWORD would become a huge wait, endless for -1.
  if (ms > 0) ::Sleep(static_cast<DWORD>(ms));
}

void Win32Host::SetDevelopMode(bool on) {
  develop_ = on;
  if (onDevelopModeChange) onDevelopModeChange(on);
}

void Win32Host::ReportFrameFailure(const char* routine, const RuntimeFailure& f) {
  if (!develop_) return;
  std::fprintf(stderr, "frame failure in %s: %d %s\n", routine, f.number, f.description.c_str());
}

void Win32Host::ReportProblem(const std::string& text) { std::fprintf(stderr, "quorvelin: %s\n", text.c_str()); }

}  // namespace qv
