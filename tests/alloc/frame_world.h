// Games for measuring frames and loads: a play stage crowded with the most
// enemies a map may hold, the title menu in each style, and large maps.
// Used by the allocation test and by the benchmarks, so it needs no test framework.
#pragma once

#include <string>

#include "support/test_game.h"

namespace frameworld {

constexpr int kBouncers = 50;
constexpr int kWalkers = 100;

// A fresh folder under the system temp folder; removed with RemoveTree.
std::string MakeTempFolder();
void RemoveTree(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// The text of a game file of `rows` x `cols` cells (walls round an empty
// field with the player start, no tune), naming `sheet` as its tileset.
std::string BigMapText(int rows, int cols, const std::string& sheet, bool blankLed = false);

// A program folder with system/ in it and every game beside the sheets:
// "play.qvg" (50 bouncers and 100 walkers around a player who stands walled
// in, so nothing ends the stage and nothing sounds), "title0.qvg" ..
// "title2.qvg" (the text, backdrop and skin menus).
struct World {
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  std::string folder;   // the program folder
  std::string games;    // where the game files lie
  std::string GamePath(const std::string& name) const { return games + "/" + name; }
  std::string SmallSheet() const { return "frame_tiles.bmp"; }  // sprite and tile rows only
};

// A headless game as start-up leaves it before the loop, on `programFolder`.
// Long runs keep no events, so nothing piles up.
struct Session : qvtest::TestGame {
  explicit Session(const std::string& programFolder);
  long messages = 0;  // message boxes shown: a failed load shows one

  bool Load(const std::string& path);  // LoadGameFile; true when the game loaded
  bool StartPlay();                    // StartStage and ModePlay, as "Start" does
};

}  // namespace frameworld
