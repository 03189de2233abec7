#include "platform/posix/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace qv {
namespace {

constexpr const char* kDataFolderName = "quorvelin";  // under share/ and under the user's data folder

// An installed program finds its files in <prefix>/share/quorvelin beside <prefix>/bin.
std::filesystem::path InstalledFilesFolder(const std::filesystem::path& exeFolder) {
  std::error_code ec;
  std::filesystem::path share = (exeFolder / ".." / "share" / kDataFolderName).lexically_normal();
  return std::filesystem::is_directory(share, ec) ? share : std::filesystem::path();
}

// $XDG_DATA_HOME, else ~/.local/share; a relative XDG_DATA_HOME is ignored, as the standard says.
std::filesystem::path UserDataHome() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  return std::filesystem::path(HomeFolder()) / ".local" / "share";
}

// A folder as callers use it: no trailing separator, so the root folder is "".
std::string FolderText(const std::filesystem::path& folder) {
  std::string text = folder.string();
  while (!text.empty() && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    const passwd* user = getpwuid(getuid());
    home = user ? user->pw_dir : "/tmp";
  }
  return home;
}

std::string ExecutablePath() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

ProgramFolders FindProgramFolders() {
  ProgramFolders folders;
  std::filesystem::path exe = ExecutablePath();
  std::error_code ec;
  std::filesystem::path exeFolder = exe.empty() ? std::filesystem::current_path(ec) : exe.parent_path();
  std::filesystem::path installed = InstalledFilesFolder(exeFolder);
  folders.filesFolder = FolderText(installed.empty() ? exeFolder : installed);
  if (installed.empty() && access(exeFolder.c_str(), W_OK) == 0) {
    folders.programFolder = FolderText(exeFolder);
    return folders;
  }
  folders.inUserData = true;
  std::filesystem::path data = UserDataHome() / kDataFolderName;
  std::filesystem::create_directories(data, ec);  // a failure shows later, when a file is written there
  folders.programFolder = FolderText(data);
  return folders;
}

std::string ConfigBesideProgram(const ProgramFolders& folders) {
  return folders.inUserData ? folders.filesFolder + "/system/config.dat" : std::string();
}

}  // namespace qv
