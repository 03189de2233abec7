// Small builders for the data tests: game file texts and tileset pictures.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_globals.h"
#include "support/test_game.h"

namespace datatest {

// The colour of sprite-row tile i in the test sheets.
inline qv::Colour TileColour(int i) { return qv::RGB((i * 17) & 0xFF, 0x40, (250 - i * 9) & 0xFF); }

// A 24-bit BMP whose sprite row has TileColour(i) in tile i; the rest grey.
inline void WriteTileset(const std::string& path, int width = 480, int height = 64) {
  qv::Surface sheet(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) sheet.At(x, y) = y < 32 ? TileColour(x / 32) : qv::RGB(0x80, 0x80, 0x80);
  qvtest::WriteFile(path, qvtest::BmpBytes(sheet));
}

// The twelve header items on one line.
struct Header {
  std::string title = "Test";
  std::string tileset = "tiles.bmp";
  std::string timeLimit = "3000";
  std::string walkPeriod = "4";
  std::string rows = "3";
  std::string cols = "4";
  std::string tune = "";
  std::string Text() const {
    return "\"" + title + "\",\"note\",\"" + tileset + "\"," + timeLimit + "," + walkPeriod + "," + rows + "," + cols +
           ",\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"" + tune + "\"\r\n";
  }
};

inline std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A game file `name` with its tileset in a fresh folder; returns the file's path.
inline std::string MakeGame(const std::string& text, const std::string& name = "t.qvg") {
  std::string dir = qvtest::MakeTempDir();
  WriteTileset(dir + "/tiles.bmp");
  qvtest::WriteFile(dir + "/" + name, text);
  return dir + "/" + name;
}

}  // namespace datatest
