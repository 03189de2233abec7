// Small builders for the data tests: game file texts and tileset pictures.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/game_globals.h"
#include "support/test_support.h"

namespace datatest {

// The colour of sprite-row tile i in the test sheets.
inline qv::Colour TileColour(int i) { return qv::RGB((i * 17) & 0xFF, 0x40, (250 - i * 9) & 0xFF); }

// A 24-bit BMP whose sprite row has TileColour(i) in tile i; the rest grey.
inline void WriteTileset(const std::string& path, int width = 480, int height = 64) {
  int rowBytes = (width * 3 + 3) & ~3;
  std::string bmp;
  auto put16 = [&](uint16_t v) { bmp += char(v & 0xFF); bmp += char(v >> 8); };
  auto put32 = [&](uint32_t v) { for (int k = 0; k < 4; ++k) bmp += char((v >> (8 * k)) & 0xFF); };
  uint32_t dataSize = static_cast<uint32_t>(rowBytes * height);
  bmp += "BM";
  put32(54 + dataSize); put32(0); put32(54);
  put32(40); put32(width); put32(height); put16(1); put16(24); put32(0); put32(dataSize);
  put32(2835); put32(2835); put32(0); put32(0);
  for (int y = height - 1; y >= 0; --y) {  // bottom-up rows
    std::string row;
    for (int x = 0; x < width; ++x) {
      qv::Colour c = y < 32 ? TileColour(x / 32) : qv::RGB(0x80, 0x80, 0x80);
      row += char((c >> 16) & 0xFF);  // blue, green, red
      row += char((c >> 8) & 0xFF);
      row += char(c & 0xFF);
    }
    row.resize(static_cast<size_t>(rowBytes), '\0');
    bmp += row;
  }
  qvtest::WriteFile(path, bmp);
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
