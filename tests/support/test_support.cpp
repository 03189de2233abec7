#include "support/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace qvtest {

namespace {
struct TempDirs {
  std::vector<std::string> dirs;
  ~TempDirs() {
    std::error_code ec;
    for (auto& d : dirs) fs::remove_all(d, ec);
  }
};
TempDirs& Temps() {
  static TempDirs t;
  return t;
}
}  // namespace

std::string MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  if (!made) std::abort();
  Temps().dirs.push_back(made);
  return made;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) { return fs::exists(path); }

std::string SourceDir() { return QV_SOURCE_DIR; }
std::string FixturesDir() { return std::string(QV_SOURCE_DIR) + "/tests/fixtures"; }

TestGame::TestGame(qv::HeadlessScript script) {
  if (script.programDir.empty() || script.programDir == ".") script.programDir = MakeTempDir();
  platform = std::make_unique<qv::HeadlessPlatform>(std::move(script));
  game = std::make_unique<qv::Game>(*platform);
}

}  // namespace qvtest
