/*
 * Checks that the editor reads a game's header and map as the player's loader does, and that
 * saving changes no byte an edit did not touch. Bytes go through GameDocument::Parse, edits mostly
 * through EditorModel, and Serialize gives the bytes to compare, often with a copy of the original
 * in which only the edited item was replaced. The loader comparison also writes each text to disk
 * and loads it, so both readers see the same input. Refused edits are checked by their result and,
 * for several, by the text in problem(). The tests share only constant sample bytes, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include "authoring/editor_file.h"
#include "authoring/editor_model.h"
#include "data/data_helpers.h"
#include "data/game_file.h"
#include "data/item_text.h"
#include "support/test_game.h"
#include "support/test_support.h"

namespace {

using qv::EditorModel;
using qv::GameDocument;

// A parse failure is recorded with its message and the test goes on with an empty document, so
// later checks may fail as a consequence. Tests that expect a refusal call GameDocument::Parse
// themselves.
GameDocument ParseOrFail(const std::string& bytes) {
  std::string error;
  auto doc = GameDocument::Parse(bytes, error);
  EXPECT_TRUE(doc.has_value()) << error;
  return doc ? *doc : GameDocument();
}

// "テスト" in code page 932, and the note "ノート".
const std::string kCp932Title = "\x83\x65\x83\x58\x83\x67";
// Written as bytes so that the text does not depend on the encoding of this source. The second
// bytes 6D, 5B and 67 are also the ASCII characters m, [ and g, so a reader has to take the bytes
// in pairs.
const std::string kCp932Note = "\x83\x6d\x81\x5b\x83\x67";

// LF line ends, code page 932 texts, an unquoted tileset, zero-padded cells and an extension block.
std::string Cp932Game() {
  // The second line holds the time limit, the walk period, 4 rows and 5 columns. Each cell takes
  // two characters, so the row 0200-10702 reads as 2, 0, -1, 7, 2.
  return "\"" + kCp932Title + "\",\"" + kCp932Note + "\",tiles.png\n"
         "3000,4,4,5\n"
         "\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"null.mid\"\n"
         "0202020202\n"
         "0201000602  trailing words\n"
         "0200-10702\n"
         "0202020202\n"
         "16\n"
         "1,2\n"
         "255,255,255,0,0,0,255,255,255,128,128,128,255,0,0,0,0,255,100,100,100\n"
         "4,10,15,10,\"cursor.wav\",\"decide.wav\"\n"
         "Skin\n";
}

// The editor reads a header as the player's loader does, whatever the file's
// mark, line ends, blanks and quotes: the same items at the same places, the
// file saved unchanged byte for byte, and an edit that keeps what it did not touch.
TEST(EditorFile, HeaderItemsAreWhatTheLoaderStores) {
  const std::string bom = "\xEF\xBB\xBF";
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;  // else both refuse it
  };
  // Two rows of two cells, matching the 2,2 in each header: 2 and 2, then 1 and 6.
  const std::string map = "0202\r\n0106\r\n";
  const Case cases[] = {
      {"CR LF", "\"Title\",\"n\",\"tiles.bmp\",300,4,2,2,\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n" + map, true},
      {"byte-order mark", bom + "\"森\",\"n\",\"tiles.bmp\",300,4,2,2,\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n" + map, true},
      {"mark before an unquoted title", bom + "Title,n,tiles.bmp\r\n300,4,2,2\r\nj.wav,s.wav,c.wav,m.wav,\r\n" + map, true},
      {"lone CRs", "\"T\",\"n\",\"tiles.bmp\"\r300,4,2,2\r\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r0202\r0106\r", true},
      {"LF", "\"T\",\"n\",\"tiles.bmp\"\n300,4,2,2\n\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\n0202\n0106\n", true},
      {"tabs and blanks", "\t\"T\" ,\t n x\t, tiles.bmp\t\r\n 300,\t4 ,2,2\r\n\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\r\n" + map, true},
      {"text after a closing quote", "\"T\"x,\"n\"  y,\"tiles.bmp\",300,4,2,2,\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n" + map, true},
      {"comma inside quotes", "\"A, B\",\"n\",\"tiles.bmp\",300,4,2,2,\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n" + map, true},
      {"unclosed quote in the note", "\"T\",\"n,\"tiles.bmp\",300,4,2,2,\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"\"\r\n" + map, false},
      {"unclosed quote in the tune", "\"T\",\"n\",\"tiles.bmp\",300,4,2,2,\"j.wav\",\"s.wav\",\"c.wav\",\"m.wav\",\"x\r\n" + map, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = qvtest::MakeTempDir();
    // The loader needs the tileset beside the game. Without it every case would fail to load,
    // whatever its header looked like.
    datatest::WriteTileset(dir + "/tiles.bmp");
    qvtest::WriteFile(dir + "/g.qvg", c.bytes);
    qvtest::TestGame t;
    qv::MapLayout layout;
    std::optional<qv::LoadFailure> failed = qv::LoadGameFileQuietly(*t.game, dir + "/g.qvg", layout);
    std::string error;
    std::optional<GameDocument> doc = GameDocument::Parse(c.bytes, error);
    // Both readers must agree with the expected outcome, not merely with each other. These are
    // assertions because the document is dereferenced below.
    ASSERT_EQ(!failed, c.loads) << (failed ? qv::LoadFailureText(*failed) : "");
    ASSERT_EQ(doc.has_value(), c.loads) << error;
    if (!c.loads) continue;

    const qv::GameGlobals& g = t.g();
    EXPECT_EQ(doc->Item(qv::kItemTitle), g.gameTitle);
    EXPECT_EQ(doc->Item(qv::kItemTileset), layout.tilesetFile);
    EXPECT_EQ(doc->NumberItem(qv::kItemTimeLimit), g.timeLimit);
    EXPECT_EQ(doc->NumberItem(qv::kItemWalkPeriod), g.walkPeriod);
    // The loader keeps the numbers of the last row and column, counted from 0, while the document
    // keeps counts. The two rows here therefore give a last row of 1.
    EXPECT_EQ(doc->rows(), g.mapLastRow.number + 1);
    EXPECT_EQ(doc->cols(), g.mapLastCol + 1);
    EXPECT_EQ(doc->Item(qv::kItemJumpSound), g.jumpSound);
    EXPECT_EQ(doc->Item(qv::kItemMissSound), g.missSound);
    EXPECT_EQ(doc->Item(qv::kItemTune), layout.tuneFile);
    const qv::HeaderPlaces places = doc->Places();
    for (int item = 0; item < qv::kHeaderItems; ++item) {
      EXPECT_EQ(places.items[item].line, layout.header[item].line) << qv::HeaderItemOf(item).name;
      EXPECT_EQ(places.items[item].col, layout.header[item].col) << qv::HeaderItemOf(item).name;
    }
    EXPECT_EQ(places.firstMapLine, layout.firstMapLine);
    EXPECT_EQ(doc->Serialize(), c.bytes);

    // A new title reads back as itself, and nothing before it moves: a mark stays the file's first bytes.
    doc->SetItem(qv::kItemTitle, "New");
    const std::string saved = doc->Serialize();
    qvtest::WriteFile(dir + "/g.qvg", saved);
    ASSERT_FALSE(qv::LoadGameFileQuietly(*t.game, dir + "/g.qvg", layout));
    EXPECT_EQ(t.g().gameTitle, "New");
    // The title begins at the first character after the mark that is not a blank. In the case with
    // a mark and an unquoted title that is byte 3, right after the three bytes of the mark.
    const size_t begin = c.bytes.find_first_not_of(" \t", c.bytes.starts_with(bom) ? bom.size() : 0);
    // A quoted title ends just past its closing quote, an unquoted one before the next comma or
    // line end. For "T"x this gives 3, so the x after the quote must survive the edit, and for "A,
    // B" the comma inside is not taken for the end.
    const size_t end = c.bytes[begin] == '"' ? c.bytes.find('"', begin + 1) + 1 : c.bytes.find_first_of(",\r\n", begin);
    EXPECT_EQ(saved, c.bytes.substr(0, begin) + "\"New\"" + c.bytes.substr(end));
  }
}

TEST(EditorFile, UnchangedGamesSaveByteIdentical) {
  for (const char* name : {"meadow/meadow.qvg", "caverns/caverns.qvg", "skyfort/skyfort.qvg"}) {
    std::string bytes = qvtest::ReadFile(qvtest::SourceDir() + "/games/" + name);
    GameDocument doc = ParseOrFail(bytes);
    EXPECT_EQ(doc.Serialize(), bytes) << name;
    EXPECT_GT(doc.rows(), 2) << name;
  }
  // The samples are joined by a text with less usual habits. Encoding and line end are checked as
  // well, because an edit has to write in the same form.
  std::string cp932 = Cp932Game();
  GameDocument doc = ParseOrFail(cp932);
  EXPECT_EQ(doc.encoding(), qv::TextEncoding::Cp932);
  EXPECT_EQ(doc.lineEnd(), "\n");
  EXPECT_TRUE(doc.hasExtension());
  EXPECT_EQ(doc.Item(qv::kItemTitle), "テスト");
  EXPECT_EQ(doc.Item(qv::kItemTileset), "tiles.png");
  EXPECT_EQ(doc.Cell(2, 2), -1);
  EXPECT_EQ(doc.Cell(2, 3), 7);
  EXPECT_EQ(doc.Serialize(), cp932);
}

TEST(EditorFile, AnEditRewritesOnlyTheLinesItTouches) {
  EditorModel model(ParseOrFail(Cp932Game()));
  ASSERT_TRUE(model.Paint(1, 2, 3));
  ASSERT_TRUE(model.SetItem(qv::kItemTitle, "新しい"));
  ASSERT_TRUE(model.SetItem(qv::kItemTimeLimit, "1500"));
  std::string newTitle;
  ASSERT_TRUE(qv::Utf8ToCp932("新しい", newTitle));
  // The expected file is the original with three replacements, so a change to any other byte fails
  // the comparison. Column 2 of row 1 is the third pair of characters, which turns 0201000602 into
  // 0201030602.
  std::string expected = Cp932Game();
  expected.replace(expected.find(kCp932Title), kCp932Title.size(), newTitle);
  expected.replace(expected.find("3000"), 4, "1500");
  // The edited row keeps the file's zero-padded cells and its trailing words.
  expected.replace(expected.find("0201000602"), 10, "0201030602");
  EXPECT_EQ(model.doc().Serialize(), expected);
  EXPECT_TRUE(model.dirty());
}

TEST(EditorFile, UndoingEveryKindOfChangeGivesTheFileBack) {
  std::string bytes = qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/meadow.qvg");
  EditorModel model(ParseOrFail(bytes));
  const int rows = model.doc().rows(), cols = model.doc().cols();
  // Everything painted between BeginStroke and EndStroke is one step for undo, however many cells
  // it covers.
  model.BeginStroke();
  for (int c = 1; c < 6; ++c) model.Paint(3, c, 6);
  model.EndStroke();
  // The corners are given from the far one back, and the rectangle must still cover rows and
  // columns 2 to 5.
  ASSERT_TRUE(model.Fill(qv::CellRect::Spanning(5, 5, 2, 2), 3));
  ASSERT_TRUE(model.Paste(model.Copy(qv::CellRect{0, 0, 2, 2}), 4, 8));
  // Each edge gains one line and loses two. The first removal takes the added line off again, the
  // second takes a line of the original map, whose cells undo must bring back. In total the map
  // loses two rows and two columns.
  for (qv::Edge e : {qv::Edge::Top, qv::Edge::Bottom, qv::Edge::Left, qv::Edge::Right}) {
    ASSERT_TRUE(model.AddLine(e));
    ASSERT_TRUE(model.RemoveLine(e));
    ASSERT_TRUE(model.RemoveLine(e));
  }
  ASSERT_TRUE(model.SetItem(qv::kItemNote, "changed"));
  EXPECT_EQ(model.doc().rows(), rows - 2);
  EXPECT_EQ(model.doc().cols(), cols - 2);
  // One stroke, one fill, one paste, three steps for each of four edges and one header item: 1 + 1
  // + 1 + 12 + 1 = 16.
  EXPECT_EQ(model.undoDepth(), 16u);
  std::string edited = model.doc().Serialize();
  // Undo returns false once nothing is left to take back. At that point the model must count as
  // unchanged, not just hold equal bytes.
  while (model.Undo()) {
  }
  EXPECT_FALSE(model.dirty());
  EXPECT_EQ(model.doc().Serialize(), bytes);
  while (model.Redo()) {
  }
  EXPECT_EQ(model.doc().Serialize(), edited);
  // The rows and columns counts in the header follow the map.
  GameDocument reread = ParseOrFail(edited);
  EXPECT_EQ(reread.rows(), rows - 2);
  EXPECT_EQ(reread.cols(), cols - 2);
  EXPECT_EQ(reread.Cell(2, 0), 6);  // painted at row 3, column 1: moved up and left by one
  // This cell was at row 3, column 3 before the top row and left column went. The stroke set it to
  // 6 and the fill then set it to 3, so the later change has to win.
  EXPECT_EQ(reread.Cell(2, 2), 3);  // filled
}

TEST(EditorFile, TheLoadersLimitsHold) {
  // The header asks for 1023 columns but the row's text holds a single cell: a short row is
  // accepted, and the width comes from the header.
  std::string wide = "\"t\",\"\",\"tiles.png\",1,1,1,1023,\"\",\"\",\"\",\"\",\"\"\r\n 2\r\n";
  EditorModel model(ParseOrFail(wide));
  EXPECT_FALSE(model.AddLine(qv::Edge::Right));
  EXPECT_NE(model.problem().find("1023"), std::string::npos);
  EXPECT_FALSE(model.RemoveLine(qv::Edge::Top));  // the only row
  // Fifty starts of one code fit and the next is refused, with the count staying at 50.
  for (int c = 0; c < 50; ++c) ASSERT_TRUE(model.Paint(0, c, 4));
  EXPECT_FALSE(model.Paint(0, 50, 4));
  EXPECT_EQ(model.startCount(4), 50);
  // The first value is not a number to its end, the second is a number larger than the item takes.
  EXPECT_FALSE(model.SetItem(qv::kItemTimeLimit, "12a"));
  EXPECT_FALSE(model.SetItem(qv::kItemTimeLimit, "99999"));

  // Every start keeps to the first 1024 rows, the walkers' as the others'; other cells go anywhere.
  std::string tall = "\"t\",\"\",\"tiles.png\",1,1,1100,1,\"\",\"\",\"\",\"\",\"\"\r\n";
  // With 1100 rows, both row 1023 and row 1024 exist, so the refusal below comes from the limit on
  // starts and not from the end of the map. Rows count from 0, which makes 1023 the last of the
  // first 1024.
  for (int r = 0; r < 1100; ++r) tall += " 0\r\n";
  EditorModel tallModel(ParseOrFail(tall));
  for (int code : {1, 4, 5}) {
    EXPECT_TRUE(tallModel.Paint(1023, 0, static_cast<int8_t>(code))) << code;
    EXPECT_FALSE(tallModel.Paint(1024, 0, static_cast<int8_t>(code))) << code;
    EXPECT_NE(tallModel.problem().find("first 1024 rows"), std::string::npos) << code;
  }
  EXPECT_TRUE(tallModel.Paint(1099, 0, 2));

  struct Bad { const char* bytes; const char* says; };
  // Each text breaks one rule: the header stops after the row count, two rows are promised but one
  // is there, the row count is 0, and 1024 columns is one more than allowed. Part of the message
  // is compared too, so a refusal for another reason does not pass.
  const Bad bad[] = {
      {"\"t\",\"\",\"x\",1,1,2", "ends before the header item \"cols\""},
      {"\"t\",\"\",\"x\",1,1,2,3,\"\",\"\",\"\",\"\",\"\"\r\n 2 2 2\r\n", "ends after 1 of its 2"},
      {"\"t\",\"\",\"x\",1,1,0,3,\"\",\"\",\"\",\"\",\"\"\r\n", "at least one row"},
      {"\"t\",\"\",\"x\",1,1,1,1024,\"\",\"\",\"\",\"\",\"\"\r\n\r\n", "more than 1023 columns"},
  };
  for (const Bad& b : bad) {
    std::string error;
    EXPECT_FALSE(GameDocument::Parse(b.bytes, error).has_value()) << b.bytes;
    EXPECT_NE(error.find(b.says), std::string::npos) << error;
  }
}

TEST(EditorFile, AnAsciiFileKeepsReadingTheSameAfterAJapaneseTitle) {
  std::string bytes = "\"t\",\"\",\"tiles.png\",1,1,1,1,\"\",\"\",\"\",\"\",\"\"\r\n 2\r\n";
  // Plain ASCII bytes read the same in code page 932 and in UTF-8, so the file itself does not
  // show which is meant. The first title that is not ASCII must still be saved in a form that a
  // new parse recognises.
  EditorModel model(ParseOrFail(bytes));
  ASSERT_TRUE(model.SetItem(qv::kItemTitle, "草原"));
  GameDocument reread = ParseOrFail(model.doc().Serialize());
  EXPECT_EQ(reread.Item(qv::kItemTitle), "草原");
  // A character code page 932 has no form for: the file becomes UTF-8.
  ASSERT_TRUE(model.SetItem(qv::kItemTitle, "😀"));
  // The whole file has to be valid UTF-8 and not just the title, since a reader decides on one
  // encoding for all of it.
  std::string saved = model.doc().Serialize();
  EXPECT_TRUE(qv::IsUtf8(saved));
  EXPECT_EQ(ParseOrFail(saved).Item(qv::kItemTitle), "😀");
}

}  // namespace
