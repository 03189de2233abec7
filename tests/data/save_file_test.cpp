/*
 * Tests writing a game's state to a save file, reading it back, and the conditions under which a
 * restore is refused. SaveGame loads a generated map into a test game, Place sets the player's
 * globals, and a test then alters the file, the title or the map before restoring. Placing other
 * values between the write and the restore tells a value read from the file from one that never
 * left memory. A save is tied to the title, the map's size, and a digest made of one randomly
 * drawn map row and the sum of the coordinates. Further tests pin the byte layout, the file names
 * allowed, and what is on disk after a failure.
 */
#include "data/save_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>

#include "data/data_helpers.h"
#include "data/game_file.h"
#include "data/save_integrity.h"
#include "support/test_support.h"

namespace fs = std::filesystem;
using datatest::Header;
using datatest::Lines;

namespace {

// A map of `rows` x `cols`: walls round the edge, and in row r inside a
// decoration of code 10 + r in column 1, so every row has its own digest.
std::vector<std::string> MapRows(int rows, int cols) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) {
    std::string line;
    for (int c = 0; c < cols; ++c) {
      // The edge test comes first, so the top and bottom rows are plain wall with no decoration.
      // Row 3 of an 8-column map becomes 02 13 00 00 00 00 00 02. A cell is two characters wide,
      // so 10 + r must stay below 100.
      bool edge = r == 0 || c == 0 || r == rows - 1 || c == cols - 1;
      if (edge) line += "02";
      else if (c == 1) line += std::to_string(10 + r);
      else line += "00";
    }
    out.push_back(line);
  }
  return out;
}

// A test game with a loaded map, plus shortcuts to its globals and its save file. The game file
// and tileset lie in `dir`, while saves go below the game's own program folder.
struct SaveGame {
  qvtest::TestGame t;
  std::string dir = qvtest::MakeTempDir();

  explicit SaveGame(const std::string& title = "Test", int rows = 10, int cols = 8) {
    datatest::WriteTileset(dir + "/tiles.bmp");
    Load(title, MapRows(rows, cols));
  }
  // Can be called again on the same game to swap the map or title under an existing save. The map
  // must have at least one row, because the column count comes from the first: 16 characters make
  // 8 columns.
  void Load(const std::string& title, const std::vector<std::string>& map) {
    Header h{.title = title, .rows = std::to_string(map.size()), .cols = std::to_string(map[0].size() / 2)};
    qvtest::WriteFile(dir + "/t.qvg", h.Text() + Lines(map));
    qv::LoadGameFile(*t.game, dir + "/t.qvg");
    EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::MsgBox).empty());
  }
  qv::GameGlobals& g() { return t.g(); }
  // Sets the five values that a save carries in slots 1 to 5, in that order.
  void Place(int x, int y, int timeLeft, bool airborne, int facing) {
    g().playerX = x;
    g().playerY = y;
    g().timeLeft = timeLeft;
    g().airborne = qv::Boolean(airborne);
    g().facing = facing;
  }
  // Worked out anew from the title the game holds at the moment, so it changes after a Load with
  // another title.
  std::string Path() { return qv::SaveFilePath(*t.game); }
  std::string Bytes() { return qvtest::ReadFile(Path()); }
  qv::FixedArray<qv::Variant, qv::kSaveSlots> Slots() {
    qv::FixedArray<qv::Variant, qv::kSaveSlots> s;
    EXPECT_TRUE(qv::DecodeSaveRecord(Bytes(), s));
    return s;
  }
  // Replaces the file with freshly encoded slots but leaves the digest in slot 9 as given, so an
  // edited slot can disagree with it.
  void Rewrite(const qv::FixedArray<qv::Variant, qv::kSaveSlots>& s) { qvtest::WriteFile(Path(), qv::EncodeSaveRecord(s)); }
};

using qvtest::FailureOf;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because a negative char would index before the digits. 0x84
  // gives digits[8] and digits[4], "84".
  for (unsigned char b : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(SaveFile, WrittenAndRestoredAtOnce) {
  SaveGame s;
  EXPECT_FALSE(qv::SaveFileExists(*s.t.game));
  s.Place(100, 64, 900, true, 3);
  qv::WriteSaveFile(*s.t.game);
  EXPECT_TRUE(qv::SaveFileExists(*s.t.game));
  EXPECT_EQ(s.Path(), s.t.programDir() + "/system/Test.sav");
  auto files = s.t.platform->EventsOf(qv::EventKind::File);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Text("op"), "write");
  EXPECT_EQ(files[0].Text("path"), s.Path());

  // Overwrites all five values, so the checks below can pass only if the restore brings the old
  // ones back.
  s.Place(0, 0, 1, false, 0);
  ASSERT_TRUE(qv::RestoreFromSave(*s.t.game));
  EXPECT_EQ(s.g().playerX, 100);
  EXPECT_EQ(s.g().playerY, 64);
  EXPECT_EQ(s.g().timeLeft, 900);
  EXPECT_TRUE(bool(s.g().airborne));
  EXPECT_EQ(s.g().facing, 3);
  // The file holds exactly its ten slots, and a restore does not change it.
  std::string bytes = s.Bytes();
  EXPECT_EQ(qv::EncodeSaveRecord(s.Slots()), bytes);
  ASSERT_TRUE(qv::RestoreFromSave(*s.t.game));
  EXPECT_EQ(s.Bytes(), bytes);
}

TEST(SaveFile, ExactBytesOfTheSlots) {
  SaveGame s("Test", 15, 40);
  // A seed whose first draw puts the check row at 7: round(10 q) = 5.
  uint32_t seed = 1;
  // Repeats the writer's row formula on a separate generator until a seed gives row 7. The two
  // must stay in step: if the writer draws or rounds differently, the expected bytes below no
  // longer apply.
  for (;; ++seed) {
    qv::Random r;
    r.Seed(seed);
    if (std::nearbyint(static_cast<float>(14 - qv::kSpanReduction) * r.Next()) + qv::kTopMargin == 7) break;
  }
  // Seeded after the map is loaded and right before the write, so that the writer gets the very
  // draw the loop tried out.
  s.t.game->random.Seed(seed);
  s.Place(100, 64, 900, false, 3);
  qv::WriteSaveFile(*s.t.game);
  std::string bytes = s.Bytes();

  // Slot 0: the title "Test" less the scramble offset in each byte.
  std::string title = "Test";
  for (char& c : title) c = static_cast<char>(c - qv::kScrambleOffset);
  ASSERT_GE(bytes.size(), 8 + 31u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x08\x00\x04\x00", 4) + title);
  // Slots 1 to 8, each a two-byte type and then its value, low byte first: 64 00 is 100, and 84 03
  // is 0x0384, or 900. Facing, of type 11, has a single value byte, which makes 31 bytes in all
  // and not 32. 27 and 0E are 39 and 14, the last column and last row of the 40 by 15 map, not its
  // counts; 07 is the check row.
  EXPECT_EQ(Hex(bytes.substr(8, 31)),
            "02 00 64 00 02 00 40 00 02 00 84 03 0B 00 00 00 11 00 03 02 00 27 00 02 00 0E 00 02 00 07 00");
  // Slot 9: row 7's codes above the threshold (walls and its decoration), then the sum.
  std::string digest = qv::ScrambleText(*s.t.game, "2172164");
  // The digest text runs 2 (left wall), 17 (decoration, 10 + 7), 2 (right wall), 164 (100 + 64);
  // the 00 cells add nothing. The zero bytes are built separately because a string made from a
  // plain literal would end at the first one.
  EXPECT_EQ(bytes.substr(39), std::string("\x08", 1) + std::string(1, '\0') + char(digest.size()) + std::string(1, '\0') + digest);
}

TEST(SaveFile, TamperedFiles) {
  struct Case {
    const char* name;
    std::function<void(SaveGame&)> tamper;
    bool passes;
  };
  // The returned closure holds copies of the slot and value, since it runs long after this call
  // has ended.
  auto editSlot = [](int slot, qv::Variant v) {
    return [slot, v](SaveGame& s) {
      auto slots = s.Slots();
      slots[slot] = v;
      s.Rewrite(slots);
    };
  };
  // The default map is 10 by 8, so an untouched save has 7 in slot 6 and 9 in slot 7, and the
  // check row may be at most 9. Slots 3 to 5 are outside the digest, and slots 1 and 2 enter it
  // only as their sum: 110 + 54 is still 164, while 101 + 64 is 165.
  const Case cases[] = {
      {"time, airborne and facing edited",
       [&](SaveGame& s) {
         auto slots = s.Slots();
         slots[3] = qv::Variant::OfInteger(5);
         slots[4] = qv::Variant::OfBoolean(qv::Boolean(false));
         slots[5] = qv::Variant::OfByte(0);
         s.Rewrite(slots);
       },
       true},
      {"position moved keeping its sum",
       [&](SaveGame& s) {
         auto slots = s.Slots();
         slots[1] = qv::Variant::OfInteger(110);
         slots[2] = qv::Variant::OfInteger(54);
         s.Rewrite(slots);
       },
       true},
      {"position sum changed", editSlot(1, qv::Variant::OfInteger(101)), false},
      {"title slot changed", editSlot(0, qv::Variant::OfString("x")), false},
      {"width slot changed", editSlot(6, qv::Variant::OfInteger(8)), false},
      {"height slot changed", editSlot(7, qv::Variant::OfInteger(10)), false},
      {"height kept in another numeric type", editSlot(7, qv::Variant::OfDouble(9)), true},
      {"check row outside the map", editSlot(8, qv::Variant::OfInteger(10)), false},
      {"shorter than ten slots", [](SaveGame& s) { qvtest::WriteFile(s.Path(), s.Bytes().substr(0, s.Bytes().size() - 1)); }, false},
      {"empty file", [](SaveGame& s) { qvtest::WriteFile(s.Path(), ""); }, false},
      {"old bytes after slot 9", [](SaveGame& s) { qvtest::WriteFile(s.Path(), s.Bytes() + "leftover"); }, true},
      {"a type the writer never makes", [](SaveGame& s) {
         std::string b = s.Bytes();
         b[0] = 7;  // Date
         qvtest::WriteFile(s.Path(), b);
       }, false},
      {"the map resized in the game file", [](SaveGame& s) { s.Load("Test", MapRows(10, 9)); }, false},
      {"the map made taller in the game file", [](SaveGame& s) { s.Load("Test", MapRows(11, 8)); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveGame s;
    s.Place(100, 64, 900, true, 3);
    qv::WriteSaveFile(*s.t.game);
    c.tamper(s);
    // Must follow the tampering, as some cases load a map again. A refused restore has to leave
    // exactly these values, with nothing half restored.
    s.Place(1, 2, 3, false, 0);
    bool restored = qv::RestoreFromSave(*s.t.game);
    EXPECT_EQ(restored, c.passes);
    if (!restored) {
      EXPECT_EQ(s.g().playerX, 1);
      EXPECT_EQ(s.g().playerY, 2);
      EXPECT_EQ(s.g().timeLeft, 3);
      EXPECT_EQ(s.g().facing, 0);
    } else {
      // Only the sum is compared because one passing case moves the player to 110, 54.
      EXPECT_EQ(s.g().playerX + s.g().playerY, 164);
    }
  }
}

TEST(SaveFile, CheckRowAndOtherRowsOfTheMap) {
  SaveGame s;
  s.Place(100, 64, 900, true, 3);
  qv::WriteSaveFile(*s.t.game);
  // The row is drawn at random on writing, so the test reads it back from slot 8 and does not
  // assume one.
  int checkRow = static_cast<int>(s.Slots()[8].number);
  ASSERT_GE(checkRow, qv::kTopMargin);
  ASSERT_LE(checkRow, 9 - (qv::kSpanReduction - qv::kTopMargin));

  auto map = MapRows(10, 8);
  // Picks an inner row that is sure to differ from the check row, whichever was drawn.
  int otherRow = checkRow == 2 ? 3 : 2;
  map[otherRow].replace(6, 2, "07");  // a code above the threshold in another row
  s.Load("Test", map);
  EXPECT_TRUE(qv::RestoreFromSave(*s.t.game));

  map = MapRows(10, 8);
  // Characters 6 and 7 are column 3, which was 00. The 07 now adds a 7 to the row's digest, so it
  // no longer matches the stored one.
  map[checkRow].replace(6, 2, "07");
  s.Load("Test", map);
  EXPECT_FALSE(qv::RestoreFromSave(*s.t.game));

  map = MapRows(10, 8);
  map[checkRow].replace(6, 2, "01");  // codes up to the threshold take no part
  s.Load("Test", map);
  EXPECT_TRUE(qv::RestoreFromSave(*s.t.game));
}

TEST(SaveFile, RenamedTitleLooksElsewhere) {
  SaveGame s;
  s.Place(100, 64, 900, true, 3);
  qv::WriteSaveFile(*s.t.game);
  // Kept before the reload, because Path() follows the new title from then on.
  std::string oldPath = s.Path();
  s.Load("Renamed", MapRows(10, 8));
  EXPECT_FALSE(qv::SaveFileExists(*s.t.game));
  fs::copy_file(oldPath, s.Path());  // the old save under the new name fails the title test
  EXPECT_TRUE(qv::SaveFileExists(*s.t.game));
  EXPECT_FALSE(qv::RestoreFromSave(*s.t.game));
}

TEST(SaveFile, ExistsComparesNamesExactly) {
  SaveGame s;
  qv::EnsureSystemFolder(*s.t.game);
  // Differs from the expected Test.sav in letter case alone. Where the file system ignores case,
  // simply opening the path would find this file, so the name itself has to be compared.
  qvtest::WriteFile(s.t.programDir() + "/system/test.sav", "x");
  EXPECT_FALSE(qv::SaveFileExists(*s.t.game));
#ifndef _WIN32  // beside test.sav only where the file system tells letter case apart
  fs::create_directory(s.t.programDir() + "/system/Test.sav");
  EXPECT_FALSE(qv::SaveFileExists(*s.t.game));  // a folder is no save
#endif
}

// Titles no Windows file name can hold.
#ifdef _WIN32
const std::vector<std::string> kWindowsForbiddenTitles = {"a:b", "what?", "a*b", "a|b", "<b>"};
#else
const std::vector<std::string> kWindowsForbiddenTitles;
#endif

TEST(SaveFile, TitlesThatWouldLeaveTheSystemFolder) {
  std::vector<std::string> titles = {"../x", "a/b", "a\\b", ".", "..", "tab\there"};
  titles.insert(titles.end(), kWindowsForbiddenTitles.begin(), kWindowsForbiddenTitles.end());
  for (const std::string& title : titles) {
    SCOPED_TRACE(title);
    // Loads under a harmless title first and then sets the global directly, so only the save code
    // meets the odd title.
    SaveGame s("Plain");
    s.g().gameTitle = title;
    s.Place(100, 64, 900, true, 3);
    EXPECT_FALSE(qv::SaveFileExists(*s.t.game));
    EXPECT_EQ(FailureOf([&] { qv::WriteSaveFile(*s.t.game); }), 75);
    EXPECT_FALSE(qv::RestoreFromSave(*s.t.game));
    EXPECT_TRUE(fs::is_empty(s.t.programDir() + "/system"));
    // The single entry is the system folder. A title such as "../x" would otherwise put x.sav
    // beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(s.t.programDir()), fs::directory_iterator()), 1);
    EXPECT_FALSE(fs::exists(s.t.programDir() + "/x.sav"));
    EXPECT_TRUE(s.t.platform->EventsOf(qv::EventKind::File).empty());
  }
}

// The name the player saves a title under is the name the recorder and the
// replay tool take for a save: one rule, titles beginning with '.' included.
TEST(SaveFile, EveryTitleThePlayerSavesNamesASaveFile) {
  for (const char* title : {"Plain", ".hidden", "", "a:b", "森の中", "x.sav"}) {
    SCOPED_TRACE(title);
    if (std::find(kWindowsForbiddenTitles.begin(), kWindowsForbiddenTitles.end(), title) != kWindowsForbiddenTitles.end())
      continue;  // refused on Windows, as the test above has it
    SaveGame s("Plain");
    s.g().gameTitle = title;
    s.Place(100, 64, 900, true, 3);
    qv::WriteSaveFile(*s.t.game);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(s.t.programDir() + "/system"))
      names.push_back(entry.path().filename().string());
    ASSERT_EQ(names, std::vector<std::string>{qv::SaveFileNameOf(title)});
    EXPECT_TRUE(qv::IsSaveFileName(names[0]));
  }
  // "..sav" and "...sav" are what the refused titles "." and ".." would give. The extension must
  // match in case too.
  for (const char* name : {"x.txt", "x.SAV", "..sav", "...sav", "a\\b.sav", "a/b.sav", "tab\there.sav"})
    EXPECT_FALSE(qv::IsSaveFileName(name)) << name;
}

// The digest's position sum is wide: a save anywhere on the largest maps is written.
TEST(SaveFile, APositionSumBeyond32767IsWrittenAndRestored) {
  SaveGame s;
  // Each coordinate fits a 16-bit Integer, but their sum, 32800, does not.
  s.Place(32000, 800, 900, true, 3);
  qv::WriteSaveFile(*s.t.game);
  s.Place(0, 0, 1, false, 0);
  ASSERT_TRUE(qv::RestoreFromSave(*s.t.game));
  EXPECT_EQ(s.g().playerX, 32000);
  EXPECT_EQ(s.g().playerY, 800);
}

TEST(SaveFile, FailuresBeforeWritingLeaveTheFile) {
  // A map too short for the row band: only a check row of 0 fits, so the seed decides.
  SaveGame tiny("Tiny", 1, 3);
  // Finds a seed whose first draw does, or does not, give check row 0, the only row of this map.
  // The last row is 0, so the span is negative and the product has to cancel kTopMargin exactly.
  auto seedWhereRowFits = [](bool fits) {
    for (uint32_t seed = 1;; ++seed) {
      qv::Random r;
      r.Seed(seed);
      if ((std::nearbyint(static_cast<float>(0 - qv::kSpanReduction) * r.Next()) + qv::kTopMargin == 0) == fits)
        return seed;
    }
  };
  tiny.Place(0, 0, 10, false, 0);
  tiny.t.game->random.Seed(seedWhereRowFits(false));
  EXPECT_EQ(FailureOf([&] { qv::WriteSaveFile(*tiny.t.game); }), 9);
  EXPECT_FALSE(qv::SaveFileExists(*tiny.t.game));

  tiny.t.game->random.Seed(seedWhereRowFits(true));
  qv::WriteSaveFile(*tiny.t.game);
  std::string bytes = tiny.Bytes();
  // Moves the player so that a write which got through would change the bytes compared below.
  tiny.Place(32, 0, 10, false, 0);
  tiny.t.game->random.Seed(seedWhereRowFits(false));
  EXPECT_EQ(FailureOf([&] { qv::WriteSaveFile(*tiny.t.game); }), 9);
  EXPECT_EQ(tiny.Bytes(), bytes);
}

TEST(SaveFile, Delete) {
  SaveGame s;
  qv::DeleteSaveFile(*s.t.game);  // nothing to delete
  // A delete that finds no file records no event, which is why the write and the later delete are
  // the only two counted below.
  EXPECT_TRUE(s.t.platform->EventsOf(qv::EventKind::File).empty());
  s.Place(100, 64, 900, true, 3);
  qv::WriteSaveFile(*s.t.game);
  qv::DeleteSaveFile(*s.t.game);
  EXPECT_FALSE(qv::SaveFileExists(*s.t.game));
  EXPECT_FALSE(fs::exists(s.Path()));
  auto files = s.t.platform->EventsOf(qv::EventKind::File);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[1].Text("op"), "delete");
  EXPECT_EQ(files[1].Text("path"), s.Path());
}

TEST(ScrambleText, CodePage932Codes) {
  qvtest::TestGame t;
  qv::Game& game = *t.game;
  EXPECT_EQ(qv::ScrambleText(game, ""), "");
  // Both digits stay within one byte after the subtraction, so the text keeps its length.
  EXPECT_EQ(qv::ScrambleText(game, "09"), (std::string{char('0' - qv::kScrambleOffset), char('9' - qv::kScrambleOffset)}));
  // "城" is 8F E9: one double-byte code, less the offset.
  EXPECT_EQ(qv::ScrambleText(game, "城"), (std::string{'\x8F', char(0xE9 - qv::kScrambleOffset)}));
  // A code below the offset wraps in 16 bits and gives two bytes.
  uint16_t wrapped = static_cast<uint16_t>(1 - qv::kScrambleOffset);
  // The wrapped code is written high byte first, the same order as a double-byte character.
  EXPECT_EQ(qv::ScrambleText(game, "\x01"), std::string({char(wrapped >> 8), char(wrapped & 0xFF)}));
  // A character with no code page 932 form counts as '?'.
  EXPECT_EQ(qv::ScrambleText(game, "\xF0\x9F\x8F\xB0"), std::string(1, char('?' - qv::kScrambleOffset)));
  EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::MsgBox).empty());
}

}  // namespace
