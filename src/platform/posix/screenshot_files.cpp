#include "platform/posix/screenshot_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/posix/user_folders.h"

namespace qv {
namespace {

constexpr const char* kOwnFolderName = "Quorvelin";
constexpr int kMostNamesTried = 1000;  // screenshots of one second, far more than a key can give

// The text between the quotes of a user-dirs.dirs value; the file escapes '"', '\\', '$' and '`'.
std::string Unquote(const std::string& value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return {};
  std::string out;
  for (size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size()) ++i;
    out += value[i];
  }
  return out;
}

}  // namespace

std::string PicturesFolderFromUserDirs(const std::string& fileText, const std::string& home) {
  std::istringstream lines(fileText);
  std::string line, found;
  const std::string key = "XDG_PICTURES_DIR=";
  while (std::getline(lines, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r')) value.pop_back();
    found = Unquote(value);  // the last one counts, as when the shell reads the file
  }
  // Only $HOME is expanded, and only at the start, as the file's format allows.
  if (found == "$HOME") found = home;
  else if (found.rfind("$HOME/", 0) == 0) found = home + found.substr(5);
  if (found.empty() || found[0] != '/') return {};
  while (found.size() > 1 && found.back() == '/') found.pop_back();
  return found;
}

std::string ScreenshotFolder() {
  const std::string home = HomeFolder();
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string configHome = config && config[0] == '/' ? config : home + "/.config";
  std::string pictures;
  std::ifstream in(configHome + "/user-dirs.dirs");
  if (in) {
    std::ostringstream text;
    text << in.rdbuf();
    pictures = PicturesFolderFromUserDirs(text.str(), home);
  }
  if (pictures.empty()) pictures = home + "/Pictures";
  return pictures + "/" + kOwnFolderName;
}

std::string TakeScreenshotFile(const std::string& folder, std::time_t when, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot make " + folder + ": " + ec.message();
    return {};
  }
  std::tm local {};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  const std::string base = folder + "/quorvelin-" + stamp;
  for (int n = 1; n <= kMostNamesTried; ++n) {
    std::string path = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".png";
    // O_EXCL takes the name for us alone: an existing picture is never written over.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      close(fd);
      return path;
    }
    if (errno != EEXIST) {
      error = "cannot write " + path + ": " + std::strerror(errno);
      return {};
    }
  }
  error = "no free name for " + base + ".png";
  return {};
}

}  // namespace qv
