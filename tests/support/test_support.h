// Helpers shared by the test programs.
#pragma once

#include <memory>
#include <string>

#include "core/game.h"
#include "platform/headless/headless_platform.h"

namespace qvtest {

// A fresh folder under the system temp folder, removed at exit of the test program.
std::string MakeTempDir();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::string SourceDir();   // the repository
std::string FixturesDir(); // tests/fixtures
// The bytes of a 24-bit bottom-up BMP file of the picture.
std::string BmpBytes(const qv::Surface& picture);

// A headless platform and a game on it. The program folder is a fresh temp
// folder unless one is given (with no system/ in it).
struct TestGame {
  explicit TestGame(qv::HeadlessScript script = {});
  std::unique_ptr<qv::HeadlessPlatform> platform;
  std::unique_ptr<qv::Game> game;
  qv::GameGlobals& g() { return game->g; }
  std::string programDir() { return platform->ProgramFolder(); }
};

}  // namespace qvtest
