// The asset tools read the format's limits from the player's own header; a
// constant they cannot read, or read wrong, would make assets the player refuses.
#include "core/rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

TEST(AssetToolsRules, ReadTheLimitsThePlayerUses) {
#ifdef _WIN32
  GTEST_SKIP() << "the asset tools are Python programs run on the build machine, not under Wine";
#endif
  const std::string command = "cd " QV_SOURCE_DIR "/tools && python3 -c 'from qvassets import rules as r; "
                              "print(r.MAX_BOUNCERS, r.MAX_WALKERS, r.MAX_MAP_COLUMNS, r.LAST_START_ROW, "
                              "r.NO_TUNE_NAME, r.TILE_WALKER_START, r.TILE_GOAL)' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0) << out;
  const std::string want = std::to_string(qv::kMaxBouncers) + " " + std::to_string(qv::kMaxWalkers) + " " +
                           std::to_string(qv::kMaxMapColumns) + " " + std::to_string(qv::kLastStartRow) + " " +
                           qv::kNoTuneName + " " + std::to_string(qv::kTileWalkerStart) + " " +
                           std::to_string(qv::kTileGoal) + "\n";
  EXPECT_EQ(out, want);
}

}  // namespace
