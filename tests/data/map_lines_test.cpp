// Long map lines with every kind of cell and line end, against a plain
// character-by-character reading of the cell rule.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "data/data_helpers.h"
#include "data/game_file.h"
#include "data/map_cells.h"
#include "data/wide_vectors.h"

namespace {

// Blanks ignored, an optional minus sign, then digits; no digits gives 0.
int ReferenceCode(const std::string& cell) {
  std::string s;
  for (char c : cell)
    if (c != ' ') s += c;
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  int value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return negative ? -value : value;
}

int ReferenceTile(int code) {
  switch (code) {
    case 0: case 1: case 4: case 5: return 11;
    case 2: return 12;
    case 3: return 13;
    case 6: return 14;
    default: return code + 5;
  }
}

}  // namespace

// The second run of these tests, with QV_SCALAR_READERS=1, really takes the scalar readers.
TEST(MapLines, ScalarReadersWhenTheEnvironmentAsks) {
  const char* scalar = std::getenv("QV_SCALAR_READERS");
  const bool forced = scalar && std::string(scalar) == "1";
  EXPECT_EQ(qv::UseVectorReaders(), !forced);
  if (forced) {
    EXPECT_FALSE(qv::HasWideVectors());
  }
}

TEST(MapLines, LongRowsOfMixedCellsAndLineEnds) {
  const int rows = 24, cols = 100;
  const char alphabet[] = "0123456789 -a";
  const char* ends[] = {"\r\n", "\n", "\r"};
  for (unsigned seed = 1; seed <= 6; ++seed) {
    std::mt19937 rng(seed);
    std::vector<std::vector<int>> expected(rows, std::vector<int>(cols, 0));
    datatest::Header h;
    h.rows = std::to_string(rows);
    h.cols = std::to_string(cols);
    std::string text = h.Text();
    for (int r = 0; r < rows; ++r) {
      // Some lines stop short, some run past the last cell.
      int length = std::uniform_int_distribution<int>(0, 4)(rng) == 0
                       ? std::uniform_int_distribution<int>(0, 2 * cols)(rng)
                       : 2 * cols + std::uniform_int_distribution<int>(0, 40)(rng);
      std::string line;
      for (int c = 0; 2 * c < length; ++c) {
        std::string cell;
        for (int k = 0; k < 2; ++k) cell += alphabet[std::uniform_int_distribution<int>(0, 12)(rng)];
        int code = ReferenceCode(cell);
        if (code == 1 || code == 4 || code == 5) cell = "00", code = 0;  // no starts: keep the enemy counts small
        line += cell;
        // A cell cut by the line's end keeps the character it has.
        if (c < cols) expected[r][c] = 2 * c + 2 <= length ? code : ReferenceCode(cell.substr(0, 1));
      }
      line.resize(static_cast<size_t>(length));
      text += line + ends[std::uniform_int_distribution<int>(0, 2)(rng)];
    }
    qvtest::TestGame t;
    qv::LoadGameFile(*t.game, datatest::MakeGame(text));
    ASSERT_TRUE(t.platform->EventsOf(qv::EventKind::MsgBox).empty()) << "seed " << seed << ": " << t.platform->events()[0].Text("text");
    const qv::MapCanvas& canvas = t.game->picture2;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) {
        ASSERT_EQ(t.g().tileMap(r, c), expected[r][c]) << "seed " << seed << " cell " << r << "," << c;
        ASSERT_EQ(canvas.tiles[static_cast<size_t>(r) * cols + c], ReferenceTile(expected[r][c]))
            << "seed " << seed << " cell " << r << "," << c;
      }
  }
}

// The row reader's vector steps against the cell-by-cell rule, for each form a
// cell is written in: a whole row of one form, and one cell of it among blank-led
// cells at every position of a vector step.
TEST(MapLines, EveryCellFormReadsAsTheCellRuleReadsIt) {
  const char* forms[] = {"02", " 2", " 0", " 1", " 5", "99", "2 ", "  ", "-2", "- ", " -", "a1", "0x",
                         "1.", ".5", "+3", "\x01" "1", "1\x01", "9 "};
  const int cols = 96;  // three 32-cell steps
  auto expectSameAsRule = [&](const std::string& line, const std::string& what) {
    std::vector<qv::Integer> codes(cols);
    std::vector<int8_t> tiles(cols);
    const bool start = qv::ReadCellRow(line, cols, codes.data(), tiles.data());
    bool anyStart = false;
    for (int c = 0; c < cols; ++c) {
      const int code = qv::CellCode(line, c);
      ASSERT_EQ(codes[c], code) << what << ", column " << c;
      ASSERT_EQ(tiles[c], qv::TileIndexOf(code)) << what << ", column " << c;
      anyStart |= code == 1 || code == 4 || code == 5;
    }
    EXPECT_EQ(start, anyStart) << what;
  };
  for (const char* form : forms) {
    std::string whole;
    for (int c = 0; c < cols; ++c) whole += form;
    expectSameAsRule(whole, std::string("every cell \"") + form + "\"");
    for (int at : {0, 3, 7, 8, 15, 31, 32, 95}) {
      std::string mixed;
      for (int c = 0; c < cols; ++c) mixed += c == at ? form : (c % 3 ? " 2" : " 7");
      expectSameAsRule(mixed, std::string("\"") + form + "\" at " + std::to_string(at));
    }
  }
}
