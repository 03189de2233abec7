// Text placement, colour and clipping. Glyph shapes depend on the installed
// face, so these tests compare drawings with each other rather than with
// fixed pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "platform/common/text_renderer.h"

namespace {

using qv::Colour;
using qv::RGB;
using qv::Surface;

constexpr Colour kBackground = RGB(18, 52, 86);
constexpr Colour kInk = RGB(10, 200, 30);

Surface Canvas(int w = 224, int h = 224) {
  Surface s(w, h);
  for (auto& p : s.pixels) p = kBackground;
  return s;
}

struct Box {
  int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
  int count = 0;
  bool empty() const { return count == 0; }
};

Box PaintedBox(const Surface& s) {
  Box b;
  for (int y = 0; y < s.height; ++y) {
    for (int x = 0; x < s.width; ++x) {
      if (s.At(x, y) == kBackground) continue;
      ++b.count;
      b.minX = std::min(b.minX, x);
      b.minY = std::min(b.minY, y);
      b.maxX = std::max(b.maxX, x);
      b.maxY = std::max(b.maxY, y);
    }
  }
  return b;
}

// Every pixel of `shifted` equals the pixel of `ref` at (x - dx, y - dy),
// background where that lies outside `ref`.
void ExpectShiftedCopy(const Surface& ref, const Surface& shifted, int dx, int dy) {
  int mismatches = 0;
  for (int y = 0; y < shifted.height; ++y) {
    for (int x = 0; x < shifted.width; ++x) {
      int rx = x - dx, ry = y - dy;
      Colour want = ref.Contains(rx, ry) ? ref.At(rx, ry) : kBackground;
      if (shifted.At(x, y) != want) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0) << "shift (" << dx << ", " << dy << ")";
}

class TextRendererTest : public ::testing::Test {
 protected:
  qv::TextRenderer text;
};

TEST_F(TextRendererTest, PaintsOnlyTheInkInACellBelowAndRightOfThePosition) {
  Surface s = Canvas();
  text.Draw(s, 60, 5, 16, kInk, "Time:");
  Box b = PaintedBox(s);
  ASSERT_FALSE(b.empty()) << "no face found, or nothing painted";
  for (uint32_t p : s.pixels) ASSERT_TRUE(p == kBackground || p == kInk) << std::hex << p;
  EXPECT_GE(b.minX, 59);
  EXPECT_GE(b.minY, 4);
  // 16 pt at 96 dpi is a cell of about 21-23 pixels; the capital T starts a
  // few pixels below the cell top, not above it.
  EXPECT_LE(b.maxY, 5 + 23);
  EXPECT_LE(b.minY, 5 + 10);
  EXPECT_GE(b.maxY - b.minY + 1, 10);
  EXPECT_GE(b.maxX - b.minX + 1, 25);
  EXPECT_LE(b.maxX - b.minX + 1, 90);
}

TEST_F(TextRendererTest, GlyphHeightFollowsThePointSize) {
  int previous = 0;
  for (int size : {9, 14, 20, 30}) {
    Surface s = Canvas();
    text.Draw(s, 10, 10, size, kInk, "H");
    Box b = PaintedBox(s);
    ASSERT_FALSE(b.empty()) << size;
    int height = b.maxY - b.minY + 1;
    // A capital is roughly 0.7 of the em, which is size * 96 / 72 pixels.
    double em = size * 96.0 / 72.0;
    EXPECT_GT(height, 0.55 * em) << size;
    EXPECT_LT(height, 0.9 * em) << size;
    EXPECT_GT(height, previous) << size;
    previous = height;
  }
}

TEST_F(TextRendererTest, MovingThePositionMovesThePixelsExactly) {
  Surface ref = Canvas();
  text.Draw(ref, 60, 5, 16, kInk, "Time: 300");
  struct Case { int x, y; } cases[] = {{73, 40}, {61, 5}, {60, 6}, {0, 150}};
  for (auto c : cases) {
    Surface s = Canvas();
    text.Draw(s, c.x, c.y, 16, kInk, "Time: 300");
    ExpectShiftedCopy(ref, s, c.x - 60, c.y - 5);
  }
}

TEST_F(TextRendererTest, TextCrossingAnEdgeIsCutThere) {
  const std::string line = "Quorvelin";
  // Drawn whole on a wide canvas, then the same placement relative to each edge.
  Surface wide = Canvas(400, 224);
  text.Draw(wide, 100, 100, 20, kInk, line);
  ASSERT_FALSE(PaintedBox(wide).empty());
  struct Case { int x, y; } cases[] = {{-30, 100}, {-300, 100}, {190, 100}, {220, 100}, {100, -12}, {100, 215}, {-20, -15}};
  for (auto c : cases) {
    Surface s = Canvas();
    text.Draw(s, c.x, c.y, 20, kInk, line);
    ExpectShiftedCopy(wide, s, c.x - 100, c.y - 100);
  }
  // Far outside in every direction: nothing at all.
  for (auto c : {Case{5000, 0}, Case{0, 5000}, Case{-5000, 0}, Case{0, -5000}}) {
    Surface s = Canvas();
    text.Draw(s, c.x, c.y, 20, kInk, line);
    EXPECT_TRUE(PaintedBox(s).empty());
  }
}

TEST_F(TextRendererTest, NothingToPaint) {
  struct Case { int size; const char* text; } cases[] = {{16, ""}, {0, "Start"}, {16, " "}};
  for (auto c : cases) {
    Surface s = Canvas();
    text.Draw(s, 20, 20, c.size, kInk, c.text);
    EXPECT_TRUE(PaintedBox(s).empty()) << c.size << " '" << c.text << "'";
  }
  Surface none;
  text.Draw(none, 0, 0, 16, kInk, "Start");  // a surface without pixels is no failure
}

TEST_F(TextRendererTest, JapaneseCharactersHaveTheirOwnGlyphs) {
  // A face without Japanese would draw the same missing-glyph box for each.
  const char* chars[] = {"ゲ", "ー", "ム"};
  Surface drawn[3];
  for (int i = 0; i < 3; ++i) {
    drawn[i] = Canvas();
    text.Draw(drawn[i], 10, 10, 16, kInk, chars[i]);
    ASSERT_FALSE(PaintedBox(drawn[i]).empty()) << chars[i];
  }
  EXPECT_NE(drawn[0].pixels, drawn[1].pixels);
  EXPECT_NE(drawn[1].pixels, drawn[2].pixels);
  EXPECT_NE(drawn[0].pixels, drawn[2].pixels);
  Surface word = Canvas();
  text.Draw(word, 10, 10, 16, kInk, "ゲーム");
  Box b = PaintedBox(word);
  EXPECT_GE(b.maxX - b.minX + 1, 40);  // three full-width characters of about 21 px
}

TEST_F(TextRendererTest, RepeatedDrawsAndFreshRenderersPaintTheSame) {
  Surface first = Canvas(), second = Canvas(), fresh = Canvas();
  text.Draw(first, 30, 50, 14, kInk, "Return Main ゲーム");
  text.Draw(second, 30, 50, 14, kInk, "Return Main ゲーム");
  qv::TextRenderer other;
  other.Draw(fresh, 30, 50, 14, kInk, "Return Main ゲーム");
  EXPECT_EQ(first.pixels, second.pixels);
  EXPECT_EQ(first.pixels, fresh.pixels);
}

TEST_F(TextRendererTest, SizesAreCachedApart) {
  Surface small1 = Canvas(), big = Canvas(), small2 = Canvas();
  text.Draw(small1, 10, 10, 12, kInk, "Options");
  text.Draw(big, 10, 10, 24, kInk, "Options");
  text.Draw(small2, 10, 10, 12, kInk, "Options");
  EXPECT_EQ(small1.pixels, small2.pixels);
  EXPECT_GT(PaintedBox(big).count, PaintedBox(small1).count);
}

TEST_F(TextRendererTest, MalformedUtf8StillShowsTheRest) {
  const char* cases[] = {"\xff" "A", "A\xe3\x82", "A\xc0\xaf", "\xed\xa0\x80" "A", "A\x80\x80\x80\x80"};
  for (const char* c : cases) {
    Surface s = Canvas();
    text.Draw(s, 10, 10, 16, kInk, c);
    EXPECT_FALSE(PaintedBox(s).empty()) << "case with " << std::string(c).size() << " bytes";
    for (uint32_t p : s.pixels) ASSERT_TRUE(p == kBackground || p == kInk);
  }
}

#ifndef _WIN32  // fontconfig chooses the face on the desktop only
// Exits with 0 when two renderers painted nothing.
[[noreturn]] void DrawWithFontconfigFileAndExit(const std::string& conf) {
  setenv("FONTCONFIG_FILE", conf.c_str(), 1);
  Surface s = Canvas();
  qv::TextRenderer first;
  qv::TextRenderer second;
  first.Draw(s, 10, 10, 16, kInk, "Start");
  second.Draw(s, 10, 40, 16, kInk, "Options");
  std::exit(PaintedBox(s).empty() ? 0 : 1);
}

TEST(TextRendererWithoutFonts, PaintsNothingAndKeepsGoing) {
  // The face is chosen once per process, so this runs in a fresh one whose
  // fontconfig setup knows no fonts at all.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto conf = std::filesystem::temp_directory_path() / ("qv-nofonts-" + std::to_string(getpid()) + ".conf");
  std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
  EXPECT_EXIT(DrawWithFontconfigFileAndExit(conf.string()), ::testing::ExitedWithCode(0), "");
  std::filesystem::remove(conf);
}
#endif

TEST_F(TextRendererTest, WarmCacheDrawTime) {
  Surface s = Canvas();
  const std::string line = "Time: 0123";  // ten characters
  text.Draw(s, 10, 10, 14, kInk, line);
  constexpr int kRounds = 20000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) text.Draw(s, 10 + (i & 7), 10, 14, kInk, line);
  auto elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
  std::cout << "[ measure  ] Draw of a 10-character text at 14 pt, warm cache: "
            << elapsed.count() / kRounds << " us per call\n";
  EXPECT_FALSE(PaintedBox(s).empty());
}

}  // namespace
