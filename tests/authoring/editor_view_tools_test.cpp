// The editor's tools, view switches and palette as a user reaches them:
// keys and the mouse turn by turn on the headless host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "authoring/editor_codes.h"
#include "authoring/editor_session.h"
#include "core/keys.h"
#include "platform/headless/headless_editor_host.h"
#include "support/test_support.h"

using namespace qv;

namespace {

// A walled room of 8 rows with the player start at (6,1), beside the sample tileset.
std::string RoomFile(int cols = 10) {
  std::string text = "\"Room\",\"\",\"tiles.png\"\r\n3000,4,8," + std::to_string(cols) +
                     "\r\n\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n";
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < cols; ++c)
      text += r == 0 || r == 7 || c == 0 || c == cols - 1 ? " 2" : r == 6 && c == 1 ? " 1" : " 0";
    text += "\r\n";
  }
  const std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/tiles.png", qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/tiles.png"));
  qvtest::WriteFile(dir + "/room.qvg", text);
  return dir + "/room.qvg";
}

struct Editor {
  HeadlessPlatform platform;
  HeadlessEditorHost host{platform, {}};
  EditorSession session;
  EditorInput in;
  explicit Editor(const std::string& path) : session(host, path, Open(path)) {
    in.width = 1024;
    in.height = 720;
    Turn();
  }
  static EditorModel Open(const std::string& path) {
    std::string error;
    return EditorModel(*GameDocument::Parse(qvtest::ReadFile(path), error));
  }
  // One turn with what `in` holds; presses and keys last that turn only.
  void Turn() {
    session.Turn(in);
    in.keys.clear();
    in.text.clear();
    in.wheel = 0;
    for (bool& p : in.pressed) p = false;
  }
  void Key(int vk, bool ctrl = false, bool shift = false) {
    in.keys = {vk};
    in.ctrl = ctrl, in.shift = shift;
    Turn();
    in.ctrl = in.shift = false;
  }
  // A code typed after a pause, so its digits do not join the previous ones.
  void Code(int code) {
    for (int t = 0; t < 45; ++t) Turn();
    for (char ch : std::to_string(code < 0 ? -code : code)) Key(ch);
    if (code < 0) Key(kVkOemMinus);
  }
  void Keys(const std::string& letters) {
    for (char ch : letters) Key(ch);
  }
  void Point(int x, int y) { in.mouseX = x, in.mouseY = y; }
  void PointAt(int row, int col) {
    const ViewRect v = session.mapView();
    const int z = session.zoom();
    Point(v.x + col * z - session.scrollX() * z / 32 + z / 2, v.y + row * z - session.scrollY() * z / 32 + z / 2);
  }
  void Press(int button) { in.pressed[button] = in.down[button] = true, Turn(); }
  void Release(int button) { in.down[button] = false, Turn(); }
  void Click(int button) {
    in.pressed[button] = true;
    in.down[button] = false;
    Turn();
  }
  void Drag(int r0, int c0, int r1, int c1, int button = kButtonLeft) {
    PointAt(r0, c0);
    Press(button);
    PointAt(r1, c1);
    Turn();
    Release(button);
  }
  int Cell(int r, int c) const { return session.model().doc().Cell(r, c); }
  size_t Undo() const { return session.model().undoDepth(); }
};

}  // namespace

TEST(EditorViewTools, ACodeIsChosenByTypingItsNumber) {
  const struct {
    std::vector<int> keys;
    long pauseBeforeLast;  // turns without a key before the last one
    int code;
  } cases[] = {
      {{'1', '7'}, 0, 17}, {{'9', '9'}, 0, 99}, {{'5', kVkOemMinus}, 0, -5},   {{'9', '9', '7'}, 0, 7},
      {{'1', '7'}, 45, 7}, {{'0'}, 0, 0},       {{'1', '0', kVkOemMinus}, 0, 10},  // -10 is no code
  };
  for (const auto& c : cases) {
    Editor e(RoomFile());
    for (size_t i = 0; i < c.keys.size(); ++i) {
      if (i + 1 == c.keys.size())
        for (long t = 0; t < c.pauseBeforeLast; ++t) e.Turn();
      e.Key(c.keys[i]);
    }
    EXPECT_EQ(e.session.code(), c.code) << c.keys.size() << " keys, code " << c.code;
    EXPECT_EQ(e.session.zoom(), 32) << c.code;  // the minus after digits is no zoom
  }
  // Without digits before it, minus zooms out as before.
  Editor e(RoomFile());
  e.Key(kVkOemMinus);
  EXPECT_EQ(e.session.zoom(), 16);
  EXPECT_EQ(e.session.code(), 2);
}

TEST(EditorViewTools, ViewSwitchesAndTheHelp) {
  Editor e(RoomFile());
  EXPECT_TRUE(e.session.grid());
  EXPECT_FALSE(e.session.overlay());
  EXPECT_TRUE(e.session.overview());
  e.Keys("GOM");
  EXPECT_FALSE(e.session.grid());
  EXPECT_TRUE(e.session.overlay());
  EXPECT_FALSE(e.session.overview());
  e.Key(kVkOemPlus);
  EXPECT_EQ(e.session.zoom(), 64);
  e.Key('0', true);
  EXPECT_EQ(e.session.zoom(), 32);
  EXPECT_EQ(e.session.code(), 2);  // Ctrl+0 types no code
  // F1 shows the help until a key or a click; the key that closes it does nothing else.
  e.Key(kVkF1);
  EXPECT_TRUE(e.session.help());
  e.Key('G');
  EXPECT_FALSE(e.session.help());
  EXPECT_FALSE(e.session.grid());
  e.Key(kVkF1);
  e.PointAt(3, 3);
  e.Click(kButtonLeft);
  EXPECT_FALSE(e.session.help());
  EXPECT_EQ(e.Cell(3, 3), 0);
  EXPECT_EQ(e.Undo(), 0u);
}

// The middle button picks with a click and pans with a drag; Space+drag pans and paints nothing.
TEST(EditorViewTools, EyedropperAndPanning) {
  Editor e(RoomFile(60));
  e.Key('7');
  e.PointAt(6, 1);
  e.Click(kButtonMiddle);
  EXPECT_EQ(e.session.code(), 1);
  EXPECT_EQ(e.Undo(), 0u);

  const int startX = e.session.scrollX();
  e.PointAt(3, 8);
  e.Press(kButtonMiddle);
  e.PointAt(3, 2);
  e.Turn();
  e.Release(kButtonMiddle);
  EXPECT_GT(e.session.scrollX(), startX);
  EXPECT_EQ(e.session.code(), 1);  // a drag picks nothing

  const int panned = e.session.scrollX();
  e.in.space = true;
  e.Key(kVkSpace);
  e.PointAt(3, 10);
  e.Press(kButtonLeft);
  e.PointAt(3, 14);
  e.Turn();
  e.Release(kButtonLeft);
  e.in.space = false;
  e.Turn();
  EXPECT_LT(e.session.scrollX(), panned);
  EXPECT_EQ(e.session.scrollX(), panned - 4 * 32);
  EXPECT_EQ(e.Undo(), 0u);
  // Space alone paints the cursor's cell when let go.
  e.in.space = true;
  e.Key(kVkSpace);
  EXPECT_EQ(e.Undo(), 0u);
  e.in.space = false;
  e.Turn();
  EXPECT_EQ(e.Undo(), 1u);
  EXPECT_EQ(e.Cell(e.session.cursorRow(), e.session.cursorCol()), 1);
}

// Each shape tool shows its cells while dragged and sets them on release, in one undo step.
TEST(EditorViewTools, ShapeToolsPreviewWhileDraggedAndApplyOnRelease) {
  const struct {
    int key;
    bool shift;
    const char* tool;
    size_t cells;
  } cases[] = {{'L', false, "line", 5}, {'R', false, "rect", 16}, {'R', true, "fill", 25}};
  for (const auto& c : cases) {
    Editor e(RoomFile());
    e.Key('3');
    e.Key(c.key, false, c.shift);
    EXPECT_STREQ(ToolName(e.session.tool()), c.tool);
    e.PointAt(1, 2);
    e.Press(kButtonLeft);
    e.PointAt(5, 6);
    e.Turn();
    EXPECT_EQ(e.session.Preview().size(), c.cells) << c.tool;
    EXPECT_EQ(e.Cell(3, 4), 0) << c.tool;
    EXPECT_EQ(e.Undo(), 0u) << c.tool;
    e.Release(kButtonLeft);
    EXPECT_TRUE(e.session.Preview().empty()) << c.tool;
    EXPECT_EQ(e.Undo(), 1u) << c.tool;
    EXPECT_EQ(e.Cell(1, 2), 3) << c.tool;
    EXPECT_EQ(e.Cell(5, 6), 3) << c.tool;
    EXPECT_EQ(e.Cell(3, 4), c.tool == std::string("rect") ? 0 : 3) << c.tool;
  }
}

TEST(EditorViewTools, BucketStampSelectionsAndReplacing) {
  Editor e(RoomFile());
  // The bucket fills the room's empty cells, inside the selection when there is one.
  e.Code(6);
  e.Key('K');
  e.Key(kVkRight);
  e.Key(kVkDown);
  e.Key(kVkRight, false, true);  // the cursor from (1,1) selects (1,1)..(1,2)
  e.PointAt(1, 1);
  e.Click(kButtonLeft);
  EXPECT_EQ(e.Cell(1, 1), 6);
  EXPECT_EQ(e.Cell(1, 2), 6);
  EXPECT_EQ(e.Cell(1, 3), 0);
  e.Key(kVkEscape);
  e.Code(3);
  e.PointAt(2, 2);
  e.Click(kButtonLeft);
  EXPECT_EQ(e.Cell(5, 7), 3);
  EXPECT_EQ(e.Cell(1, 1), 6);
  EXPECT_EQ(e.Cell(6, 1), 1);
  EXPECT_EQ(e.Undo(), 2u);

  // Every goal cell selected by its code, then replaced by hazards in one step.
  e.Code(6);
  e.Key('A', true, true);
  ASSERT_TRUE(e.session.selection());
  EXPECT_TRUE(e.session.selection()->Has(1, 2));
  EXPECT_FALSE(e.session.selection()->Has(1, 3));
  e.Key(kVkEscape);
  e.Code(3);
  e.Key(kVkHome);  // the cursor from (2,2) to (1,1), a goal
  e.Key(kVkRight);
  e.Key(kVkUp);
  e.Key('R', true);
  EXPECT_EQ(e.Cell(1, 2), 3);
  EXPECT_EQ(e.Undo(), 3u);

  // A stamp from a selection, flipped, painted where the pointer is.
  Editor s(RoomFile());
  s.Code(6);
  s.PointAt(1, 1);
  s.Click(kButtonLeft);  // (1,1) a goal, (1,2) empty
  s.Key(kVkEscape);
  s.Key(kVkRight, false, true);
  s.Key('S');
  EXPECT_STREQ(ToolName(s.session.tool()), "stamp");
  s.Key('H');
  s.PointAt(4, 4);
  s.Turn();
  EXPECT_EQ(s.session.Preview().size(), 2u);
  s.Click(kButtonLeft);
  EXPECT_EQ(s.Cell(4, 4), 0);
  EXPECT_EQ(s.Cell(4, 5), 6);
  EXPECT_EQ(s.Undo(), 2u);
  // Dragged, it prints at every cell it enters, all in one undo step.
  s.Drag(5, 2, 5, 5);
  EXPECT_EQ(s.Cell(5, 3), 6);
  EXPECT_EQ(s.Cell(5, 6), 6);
  EXPECT_EQ(s.Undo(), 3u);
  s.Key('Z', true);
  EXPECT_EQ(s.Cell(5, 3), 0);
  EXPECT_EQ(s.Cell(5, 6), 0);
  s.Key('Y', true);

  // The select tool drags a selection to a new place.
  s.Key(kVkEscape);
  s.Key('S', false, false);
  s.Key(kVkTab, false, true);
  while (s.session.tool() != Tool::Select) s.Key(kVkTab);
  s.Drag(4, 4, 4, 5);  // selects (4,4)..(4,5)
  s.Drag(4, 5, 2, 6);  // moved one row... two rows up and one right
  EXPECT_EQ(s.Cell(4, 5), 0);
  EXPECT_EQ(s.Cell(2, 6), 6);
  EXPECT_EQ(s.Undo(), 4u);
}

// Rows and columns at the cursor, and the map's size typed into the panel.
TEST(EditorViewTools, StructureAtTheCursorAndTheSizeField) {
  Editor e(RoomFile());
  e.PointAt(3, 4);
  e.Click(kButtonRight);  // the cursor there; erasing an empty cell changes nothing
  e.Key(kVkInsert);
  EXPECT_EQ(e.session.model().doc().rows(), 9);
  e.Key(kVkInsert, false, true);
  EXPECT_EQ(e.session.model().doc().cols(), 11);
  EXPECT_EQ(e.Cell(3, 0), 0);  // the new row, empty
  e.Key(kVkDelete, true);
  e.Key(kVkDelete, true, true);
  EXPECT_EQ(e.session.model().doc().rows(), 8);
  EXPECT_EQ(e.session.model().doc().cols(), 10);
  EXPECT_EQ(e.Undo(), 4u);

  const EditorLayout layout = EditorLayout::For(1024, 720);
  const auto& items = PanelItems();
  const int rowsBox = static_cast<int>(std::find(items.begin(), items.end(), kItemRows) - items.begin());
  const ViewRect box = layout.ItemBox(rowsBox);
  e.Point(box.x + 4, box.y + 4);
  e.Click(kButtonLeft);
  EXPECT_EQ(e.session.editingItem(), kItemRows);
  e.Key(kVkBack);
  e.in.text = "12";
  e.Turn();
  e.Key(kVkReturn);
  EXPECT_EQ(e.session.model().doc().rows(), 12);
  EXPECT_EQ(e.Cell(11, 3), 2);  // a wall border again at the new bottom
  EXPECT_EQ(e.Cell(8, 3), 0);
  EXPECT_EQ(e.Cell(11, 0), 2);
  EXPECT_EQ(e.Undo(), 5u);
}

// The caret moves through the text; typing and deleting happen where it stands.
TEST(EditorViewTools, HeaderFieldsEditAtTheCaret) {
  Editor e(RoomFile());
  e.Key(kVkF1 + 1);  // F2: the title, "Room"
  EXPECT_EQ(e.session.caret(), 4u);
  e.Key(kVkHome);
  e.in.text = "水";
  e.Turn();
  e.Key(kVkRight);
  e.Key(kVkDelete);  // the "o" after "R"
  e.Key(kVkEnd);
  e.Key(kVkLeft);
  e.Key(kVkBack);  // the second "o"
  e.in.text = "ä";
  e.Turn();
  EXPECT_EQ(e.session.editText(), "水Räm");
  e.Key(kVkLeft);
  e.Key(kVkLeft);
  EXPECT_EQ(e.session.caret(), std::string("水").size());
  e.Key(kVkReturn);
  EXPECT_EQ(e.session.model().doc().Item(kItemTitle), "水Räm");
}

// Codes 7, 8, 9 borrow the wall's, hazard's and goal's tiles and -1 the player's:
// alike on the plain map, told apart by the behaviour marks.
TEST(EditorViewTools, BehaviourMarksTellLookalikeCodesApart) {
  Editor e(RoomFile());
  auto block = [&](int row, int col) {
    const ViewRect v = e.session.mapView();
    std::vector<uint32_t> px;
    for (int y = 4; y < 28; ++y)
      for (int x = 4; x < 28; ++x) px.push_back(e.session.window().At(v.x + col * 32 + x, v.y + row * 32 + y));
    return px;
  };
  e.session.Turn(e.in);
  for (auto [code, look] : std::vector<std::pair<int, int>>{{7, 2}, {8, 3}, {9, 6}}) {
    e.Code(code);
    e.PointAt(2, 2);
    e.Click(kButtonLeft);
    e.Code(look);
    e.PointAt(2, 3);
    e.Click(kButtonLeft);
    EXPECT_EQ(block(2, 2), block(2, 3)) << code << " and " << look << " unmarked";
    e.Key('O');
    EXPECT_NE(block(2, 2), block(2, 3)) << code << " and " << look << " marked";
    e.Key('O');
  }
}

// Decorations the sheet cannot draw are left out of the palette until asked for.
TEST(EditorViewTools, PaletteGroupsAndHiddenCodes) {
  const int sheetWidth = 20 * 32;  // tiles 0..19: decorations up to code 14 and -5..-1
  std::vector<int> shown, all;
  for (const PaletteGroup& g : PaletteGroups(sheetWidth, false)) shown.insert(shown.end(), g.codes.begin(), g.codes.end());
  for (const PaletteGroup& g : PaletteGroups(sheetWidth, true)) all.insert(all.end(), g.codes.begin(), g.codes.end());
  EXPECT_EQ(all.size(), 109u);
  EXPECT_EQ(shown, (std::vector<int>{1, 4, 5, 0, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, -5, -4, -3, -2, -1}));
  EXPECT_EQ(PaletteGroups(sheetWidth, false).front().title, std::string("Starts"));

  // In the window: a click on the switch shows them, and a click on a slot chooses its code.
  Editor e(RoomFile());
  const EditorLayout layout = EditorLayout::For(1024, 720);
  const PaletteLayout few = ArrangePalette(layout.palette, e.session.sheet().width, false, 0);
  e.Point(few.allCodes.x + 4, few.allCodes.y + 4);
  e.Click(kButtonLeft);
  EXPECT_TRUE(e.session.allCodes());
  const PaletteLayout many = ArrangePalette(layout.palette, e.session.sheet().width, true, 0);
  EXPECT_EQ(many.slots.size(), 109u);
  EXPECT_LT(few.slots.size(), many.slots.size());
  const PaletteSlotPlace& slot = many.slots[many.slots.size() - 9];  // code -9
  e.Point(slot.rect.x + 5, slot.rect.y + 5);
  e.Turn();
  EXPECT_EQ(e.session.hoverCode(), -9);
  e.Click(kButtonLeft);
  EXPECT_EQ(e.session.code(), -9);
}

