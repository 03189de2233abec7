// The map tools on the model: each is one undo step, all or nothing, and
// the bucket is iterative on the largest map.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/editor_model.h"
#include "authoring/editor_tools.h"

using namespace qv;

namespace {

// A map from rows of single-character codes ('W' is a wall, '.' empty, digits as they are).
std::string Game(const std::vector<std::string>& rows) {
  // The column count comes from the first row alone, so the rows passed in must number at least
  // one and share one length.
  std::string text = "\"T\",\"\",\"tiles.png\"\r\n3000,4," + std::to_string(rows.size()) + "," +
                     std::to_string(rows[0].size()) + "\r\n\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n";
  for (const std::string& row : rows) {
    // A cell takes two characters, a space and one digit: "W.3" becomes " 2 0 3". Two-digit codes
    // therefore have no spelling here.
    for (char ch : row) text += ch == 'W' ? " 2" : ch == '.' ? " 0" : std::string(" ") + ch;
    text += "\r\n";
  }
  return text;
}

EditorModel Model(const std::vector<std::string>& rows) {
  // The map goes through the real parser, so a test starts from a document with no undo steps and
  // nothing unsaved.
  std::string error;
  auto doc = GameDocument::Parse(Game(rows), error);
  EXPECT_TRUE(doc) << error;
  return EditorModel(std::move(*doc));
}

// The map back as rows of characters, in the form Game() takes.
std::vector<std::string> Rows(const EditorModel& m) {
  std::vector<std::string> out;
  for (int r = 0; r < m.doc().rows(); ++r) {
    std::string row;
    for (int c = 0; c < m.doc().cols(); ++c) {
      const int code = m.doc().Cell(r, c);
      // This is the inverse of the mapping in Game(), so a map can be compared with the literal it
      // was built from. It holds for one-digit codes only, since '0' + code leaves the digits at
      // 10.
      row += code == 2 ? 'W' : code == 0 ? '.' : static_cast<char>('0' + code);
    }
    out.push_back(row);
  }
  return out;
}

// The wall in column 3 and the start at (3,2) split the floor in two: five cells on the left, four
// on the right. Cells (2,2) and (3,3) touch only at a corner, so a fill that went diagonally would
// leak from one part to the other.
const std::vector<std::string> kRoom = {"WWWWWW", "W..W.W", "W..W.W", "W.1..W", "WWWWWW"};

// Both corners are inclusive, so Box(3, 2, 3, 2) is a single cell. The empty second member means
// that no cell of the box is left out.
Selection Box(int r0, int c0, int r1, int c1) { return Selection{CellRect{r0, c0, r1, c1}, {}}; }

}  // namespace

// Each tool's cells applied to the same room; undo gives the room back.
TEST(EditorTools, EachToolPaintsItsShapeInOneUndoStep) {
  // Every case is handed this selection, but only "bucket within a selection" reads it. There it
  // keeps the fill out of (3,1), which the unbounded bucket reaches.
  const Selection left = Box(1, 1, 2, 2);
  const struct {
    const char* name;
    std::vector<CellEdit> (*edits)(const GameDocument&, const Selection&);
    std::vector<std::string> after;
  } cases[] = {
      {"bucket: the cells joined by their sides, not those beyond the wall and the start",
       [](const GameDocument& d, const Selection&) { return FloodCells(d, 1, 1, 3, nullptr); },
       {"WWWWWW", "W33W.W", "W33W.W", "W31..W", "WWWWWW"}},
      {"bucket from the other side",
       [](const GameDocument& d, const Selection&) { return FloodCells(d, 3, 4, 3, nullptr); },
       {"WWWWWW", "W..W3W", "W..W3W", "W.133W", "WWWWWW"}},
      {"bucket within a selection",
       [](const GameDocument& d, const Selection& s) { return FloodCells(d, 1, 1, 3, &s); },
       {"WWWWWW", "W33W.W", "W33W.W", "W.1..W", "WWWWWW"}},
      {"bucket on the wall it stands on",
       [](const GameDocument& d, const Selection&) { return FloodCells(d, 0, 0, 6, nullptr); },
       {"666666", "6..6.6", "6..6.6", "6.1..6", "666666"}},
      {"line, steep and diagonal",
       [](const GameDocument&, const Selection&) { return LineCells(1, 1, 3, 4, 6); },
       {"WWWWWW", "W6.W.W", "W.66.W", "W.1.6W", "WWWWWW"}},
      {"rectangle's edge",
       [](const GameDocument&, const Selection&) { return RectCells(CellRect{1, 1, 3, 4}, 3, false); },
       {"WWWWWW", "W3333W", "W3.W3W", "W3333W", "WWWWWW"}},
      {"filled rectangle",
       [](const GameDocument&, const Selection&) { return RectCells(CellRect{1, 1, 2, 2}, 3, true); },
       {"WWWWWW", "W33W.W", "W33W.W", "W.1..W", "WWWWWW"}},
      {"stamp, cut at the map's edge",
       [](const GameDocument& d, const Selection&) {
         // The clip's codes run row by row: 3 and 6 land on (3,4) and (3,5), 0 and 3 on (4,4) and
         // (4,5). The 0 is stamped like any other code and empties the wall at (4,4).
         Clip c{2, 2, {3, 6, 0, 3}, {}};
         return StampCells(d, c, 3, 4);
       },
       {"WWWWWW", "W..W.W", "W..W.W", "W.1.36", "WWWW.3"}},
      {"stamp flipped left to right and top to bottom",
       [](const GameDocument& d, const Selection&) {
         // Left to right turns {3,6,0,1} into {6,3,1,0}, then top to bottom gives {1,0,6,3}. The
         // room's own start at (3,2) is not touched, so the result holds code 1 twice.
         return StampCells(d, Flipped(Flipped(Clip{2, 2, {3, 6, 0, 1}, {}}, true), false), 1, 1);
       },
       {"WWWWWW", "W1.W.W", "W63W.W", "W.1..W", "WWWWWW"}},
      {"a stamp's unused cells are left alone",
       [](const GameDocument& d, const Selection&) { return StampCells(d, Clip{1, 3, {3, 3, 3}, {1, 0, 1}}, 1, 1); },
       {"WWWWWW", "W3.3.W", "W..W.W", "W.1..W", "WWWWWW"}},
      {"replace every wall",
       [](const GameDocument& d, const Selection&) { return ReplaceCells(d, 2, 6, nullptr); },
       {"666666", "6..6.6", "6..6.6", "6.1..6", "666666"}},
      {"replace within a selection",
       [](const GameDocument& d, const Selection&) { static const Selection top{CellRect{0, 0, 1, 3}, {}};
         // Six walls lie in rows 0 to 1, columns 0 to 3, and change; those at (0,4) and (1,5) are
         // outside the box and stay.
         return ReplaceCells(d, 2, 6, &top);
       },
       {"6666WW", "6..6.W", "W..W.W", "W.1..W", "WWWWWW"}},
      {"move the start one cell right, its old cell emptied",
       [](const GameDocument& d, const Selection&) { return MoveCells(d, Box(3, 2, 3, 2), 0, 1); },
       {"WWWWWW", "W..W.W", "W..W.W", "W..1.W", "WWWWWW"}},
      {"move a block onto itself, overlapping",
       [](const GameDocument& d, const Selection&) { return MoveCells(d, Box(2, 2, 3, 3), -1, -1); },
       {"WWWWWW", "W.WW.W", "W1...W", "W....W", "WWWWWW"}},
  };
  for (const auto& c : cases) {
    EditorModel m = Model(kRoom);
    // The tool only lists edits, computed from the map before Apply changes it. The overlapping
    // move depends on that: the start goes from (3,2) to (2,1) and the wall from (2,3) to (1,2),
    // while (2,2), both source and target, ends with the 0 moved from (3,3).
    ASSERT_TRUE(m.Apply(c.edits(m.doc(), left))) << c.name << ": " << m.problem();
    EXPECT_EQ(Rows(m), c.after) << c.name;
    EXPECT_EQ(m.undoDepth(), 1u) << c.name;
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(Rows(m), kRoom) << c.name;
    // Undoing the only step returns to the state that was parsed, so the document must count as
    // unchanged again.
    EXPECT_FALSE(m.dirty()) << c.name;
  }
}

// A tool that would break a limit of the loader changes nothing at all.
TEST(EditorTools, ARefusedToolChangesNoCell) {
  // The map has 12 x 12 = 144 empty cells, so any start counted after a refusal was left behind by
  // the tool.
  std::vector<std::string> open(12, std::string(12, '.'));
  const struct {
    const char* name;
    std::vector<CellEdit> (*edits)(const GameDocument&);
  } cases[] = {
      {"bucket of bouncers over 144 cells", [](const GameDocument& d) { return FloodCells(d, 5, 5, 4, nullptr); }},
      {"filled rectangle of walkers", [](const GameDocument&) { return RectCells(CellRect{0, 0, 10, 10}, 5, true); }},
      {"a line of bouncers", [](const GameDocument&) {
         // The five lines become one edit list, so Apply has to judge their sum. The diagonal b
         // crosses rows 2, 3 and 4, where e, f and g also run, so some cells are listed twice and
         // the 60 edits cover fewer cells.
         auto a = LineCells(0, 0, 0, 11, 4), b = LineCells(1, 0, 11, 11, 4), e = LineCells(2, 0, 2, 11, 4);
         auto f = LineCells(3, 0, 3, 11, 4), g = LineCells(4, 0, 4, 11, 4);
         for (auto* part : {&b, &e, &f, &g}) a.insert(a.end(), part->begin(), part->end());
         return a;
       }},
  };
  for (const auto& c : cases) {
    EditorModel m = Model(open);
    EXPECT_FALSE(m.Apply(c.edits(m.doc()))) << c.name;
    EXPECT_FALSE(m.problem().empty()) << c.name;
    EXPECT_EQ(Rows(m), open) << c.name;
    EXPECT_EQ(m.undoDepth(), 0u) << c.name;
    // The counts are checked beside the cells, because a refusal must take back both.
    EXPECT_EQ(m.startCount(4) + m.startCount(5), 0) << c.name;
    EXPECT_FALSE(m.dirty()) << c.name;
  }
}

TEST(EditorTools, CodeSelectionHoldsEveryCellOfTheCodeAndNoOther) {
  // The 3s stand at (1,1), (1,3) and (2,4). Their bounding box covers eight cells, so the box
  // alone cannot tell which three are selected.
  EditorModel m = Model({"W....", ".3.3.", "....3"});
  std::optional<Selection> sel = CellsOfCode(m.doc(), 3);
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->box.row0, 1);
  EXPECT_EQ(sel->box.col0, 1);
  EXPECT_EQ(sel->box.row1, 2);
  EXPECT_EQ(sel->box.col1, 4);
  int held = 0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 5; ++c) {
      // Has() takes map coordinates, and the loop also visits cells outside the box, which must
      // answer false.
      EXPECT_EQ(sel->Has(r, c), m.doc().Cell(r, c) == 3) << r << "," << c;
      held += sel->Has(r, c);
    }
  EXPECT_EQ(held, 3);
  // A code the map lacks gives no selection at all, not an empty one.
  EXPECT_FALSE(CellsOfCode(m.doc(), 6));
  // Moved as a whole, only its cells travel: the empty cells between them stay.
  ASSERT_TRUE(m.Apply(MoveCells(m.doc(), *sel, -1, -1)));
  // The 3 from (1,1) lands on (0,0) and replaces the wall there.
  EXPECT_EQ(Rows(m), (std::vector<std::string>{"3.3..", "...3.", "....."}));
}

// Rows and columns at the cursor; the size set directly, the wall border kept.
TEST(EditorTools, StructureAtTheCursorAndTheMapSize) {
  // Inserted lines are empty even where they cut the border. Growing leaves the old border in
  // place: at 6 x 8 column 5 is still wall, column 6 is empty above the new bottom wall, and
  // column 7 is the new border. Shrinking to 4 x 4 lays the new bottom wall over the start at
  // (3,2).
  const struct {
    const char* name;
    bool (*edit)(EditorModel&);
    std::vector<std::string> after;
  } cases[] = {
      {"row before row 2", [](EditorModel& m) { return m.InsertRow(2); },
       {"WWWWWW", "W..W.W", "......", "W..W.W", "W.1..W", "WWWWWW"}},
      {"column before column 1", [](EditorModel& m) { return m.InsertCol(1); },
       {"W.WWWWW", "W...W.W", "W...W.W", "W..1..W", "W.WWWWW"}},
      {"row 1 removed", [](EditorModel& m) { return m.RemoveRow(1); }, {"WWWWWW", "W..W.W", "W.1..W", "WWWWWW"}},
      {"column 3 removed", [](EditorModel& m) { return m.RemoveCol(3); },
       {"WWWWW", "W...W", "W...W", "W.1.W", "WWWWW"}},
      {"grown: the walls move out", [](EditorModel& m) { return m.Resize(6, 8); },
       {"WWWWWWWW", "W..W.W.W", "W..W.W.W", "W.1..W.W", "WWWWWW.W", "WWWWWWWW"}},
      {"shrunk: a new wall border", [](EditorModel& m) { return m.Resize(4, 4); }, {"WWWW", "W..W", "W..W", "WWWW"}},
  };
  for (const auto& c : cases) {
    EditorModel m = Model(kRoom);
    ASSERT_TRUE(c.edit(m)) << c.name << ": " << m.problem();
    EXPECT_EQ(Rows(m), c.after) << c.name;
    EXPECT_EQ(m.undoDepth(), 1u) << c.name;
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(Rows(m), kRoom) << c.name;
    EXPECT_EQ(m.doc().Serialize(), Game(kRoom)) << c.name;  // the file's bytes, not only its cells
    // Redo has to rebuild the same map from the undone state, including cells a removal or shrink
    // had discarded.
    ASSERT_TRUE(m.Redo());
    EXPECT_EQ(Rows(m), c.after) << c.name;
  }
  // Without a wall border the new cells are empty; the shrink drops the start.
  EditorModel open = Model({"1..", "..."});
  ASSERT_TRUE(open.Resize(3, 4));
  EXPECT_EQ(Rows(open), (std::vector<std::string>{"1...", "....", "...."}));
  // The start at (0,0) lies within 1 x 1 and survives. Growing to 2 x 2 leaves a row over when row
  // 0 is removed, and that removal is what takes the start away.
  ASSERT_TRUE(open.Resize(1, 1));
  EXPECT_EQ(open.startCount(1), 1);
  ASSERT_TRUE(open.Resize(2, 2));
  ASSERT_TRUE(open.RemoveRow(0));
  EXPECT_EQ(open.startCount(1), 0);
  // Each pair breaks one limit by one and keeps the other dimension valid.
  for (auto [rows, cols] : std::vector<std::pair<int, int>>{{0, 3}, {3, 0}, {kMaxRows + 1, 3}, {3, kMaxMapColumns + 1}}) {
    EXPECT_FALSE(open.Resize(rows, cols)) << rows << "x" << cols;
    EXPECT_FALSE(open.problem().empty());
  }
}

// A row inserted above the last row starts may use would push its start past it.
TEST(EditorTools, ARowAboveAStartInTheLastStartRowIsRefused) {
  // Two more than the index leaves one empty row below the start, which the last insertion needs.
  std::vector<std::string> rows(kLastStartRow + 2, "...");
  // Code 4 shows that the row limit is not kept for the player's start alone.
  rows[kLastStartRow] = ".4.";
  EditorModel m = Model(rows);
  EXPECT_FALSE(m.InsertRow(5));
  EXPECT_NE(m.problem().find("start"), std::string::npos);
  EXPECT_FALSE(m.AddLine(Edge::Top));
  EXPECT_EQ(m.doc().rows(), kLastStartRow + 2);
  EXPECT_TRUE(m.InsertRow(kLastStartRow + 1));  // below it, nothing moves
}

// The bucket on the largest map: every cell, one step, no recursion to overflow.
TEST(EditorTools, BucketFillsAWholeLargestMap) {
  // A comb: walls from the top in every other column, so the region snakes.
  std::vector<std::string> rows(kMaxMapColumns, std::string(kMaxMapColumns, '.'));
  // Columns 1, 5, 9 are open only in the bottom row and columns 3, 7, 11 only in the top row. The
  // one path runs down column 0, up column 2, down column 4 and so on, as deep as a fill can be
  // made to go.
  for (int c = 1; c < kMaxMapColumns; c += 2)
    for (int r = (c % 4 == 1 ? 0 : 1); r < kMaxMapColumns - (c % 4 == 1 ? 1 : 0); ++r) rows[r][c] = 'W';
  EditorModel m = Model(rows);
  std::vector<CellEdit> edits = FloodCells(m.doc(), 0, 0, 3, nullptr);
  // The expected size is counted from the text rows, independently of the fill; a cell missed or
  // listed twice would change the total.
  size_t empty = 0;
  for (const std::string& row : rows) empty += std::count(row.begin(), row.end(), '.');
  EXPECT_EQ(edits.size(), empty);
  ASSERT_TRUE(m.Apply(edits));
  // The far corner is the end of the path, reached only after passing each gap.
  EXPECT_EQ(m.doc().Cell(kMaxMapColumns - 1, kMaxMapColumns - 1), 3);
  EXPECT_EQ(m.undoDepth(), 1u);
}
