// The status of `quorvelin --check`: 1 for an error, and with --strict for a warning too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace {

int CheckStatus(const std::string& options, const std::string& game) {
  std::vector<std::string> args = {"--check"};
  if (!options.empty()) args.push_back(options);
  if (!game.empty()) args.push_back(game);
  return qvtest::Process("quorvelin", args).Wait();
}

TEST(CheckStatus, StrictFailsOnWarningsAsOnErrors) {
  const std::string dir = qvtest::MakeTempDir();
  const std::string clean = qvtest::SourceDir() + "/games/meadow/meadow.qvg";
  // The meadow with a letter typed into one of its cells: a warning only.
  std::string typo = qvtest::ReadFile(clean);
  const size_t cell = typo.find("\r\n 2 2") + 2;
  typo[cell + 1] = 'a';
  qvtest::WriteFile(dir + "/tiles.png", qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/tiles.png"));
  qvtest::WriteFile(dir + "/typo.qvg", typo);
  qvtest::WriteFile(dir + "/broken.qvg", "not a game\r\n");
  struct Case {
    const char* options;
    std::string game;
    int status;
  } const cases[] = {
      {"", clean, 0}, {"--strict", clean, 0}, {"", dir + "/typo.qvg", 0},
      {"--strict", dir + "/typo.qvg", 1}, {"", dir + "/broken.qvg", 1}, {"--strict", dir + "/broken.qvg", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckStatus(c.options, c.game), c.status) << c.options << " " << c.game;
  EXPECT_EQ(CheckStatus("--strict", ""), 2) << "--strict names no game";
}

}  // namespace
