#include "data/config_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "loop/main_loop.h"
#include "data/data_helpers.h"
#include "data/save_file.h"
#include "platform/text_codec.h"
#include "support/test_game.h"

namespace {

const std::string kDefaultRecord = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n";

std::string WriteAndRead(qvtest::TestGame& t) {
  qv::EnsureSystemFolder(*t.game);
  qv::WriteConfigFile(*t.game);
  return qvtest::ReadFile(qv::ConfigFilePath(*t.game));
}

TEST(ConfigFile, Paths) {
  qvtest::TestGame t;
  EXPECT_EQ(qv::SystemFolderPath(*t.game), t.programDir() + "/system/");
  EXPECT_EQ(qv::ConfigFilePath(*t.game), t.programDir() + "/system/config.dat");
}

TEST(ConfigFile, NoFileWritesTheDefaultRecord) {
  qvtest::TestGame t;
  qv::SetStartValues(*t.game);
  std::string bytes = WriteAndRead(t);
  EXPECT_EQ(bytes, kDefaultRecord);
  EXPECT_EQ(bytes.size(), 42u);
  auto files = t.platform->EventsOf(qv::EventKind::File);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].Text("op"), "write");
}

TEST(ConfigFile, PartialReadsKeepTheRest) {
  struct Case {
    const char* name;
    std::string file;
    std::string writtenBack;
  };
  const Case cases[] = {
      {"only the first flag", "#FALSE#\r\n", "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n"},
      {"a binding beyond the Integer range", "#TRUE#,#FALSE#,90,70000,1,2,3,4,5,6,\"x.qvg\"\r\n",
       "#TRUE#,#FALSE#,90,88,37,39,40,38,81,82,\"\"\r\n"},
      {"empty file", "", kDefaultRecord},
      {"every item", "#FALSE#,#FALSE#,1,2,3,4,5,6,7,8,\"games/castle.qvg\"\r\n",
       "#FALSE#,#FALSE#,1,2,3,4,5,6,7,8,\"games/castle.qvg\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qvtest::TestGame t;
    qv::SetStartValues(*t.game);
    qv::ReadConfigFile(*t.game, c.file);
    EXPECT_EQ(WriteAndRead(t), c.writtenBack);
  }
}

// A code that names no key would fail every menu frame and be written back for the
// next start: the binding keeps its default and the user is told which item it was.
TEST(ConfigFile, ABindingThatIsNoKeyCodeKeepsItsDefault) {
  qvtest::TestGame t;
  qv::SetStartValues(*t.game);
  qv::ReadConfigFile(*t.game, "#TRUE#,#FALSE#,300,-1,0,255,3,4,5,256,\"x.qvg\"\r\n");
  EXPECT_EQ(WriteAndRead(t), "#TRUE#,#FALSE#,32,88,0,255,3,4,5,82,\"x.qvg\"\r\n");
  auto problems = t.platform->EventsOf(qv::EventKind::Problem);
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].Text("text").find("item 3 holds 300"), std::string::npos) << problems[0].Text("text");
  EXPECT_NE(problems[1].Text("text").find("item 4 holds -1"), std::string::npos) << problems[1].Text("text");
  EXPECT_NE(problems[2].Text("text").find("item 10 holds 256"), std::string::npos) << problems[2].Text("text");
  EXPECT_NE(problems[2].Text("text").find("default 82"), std::string::npos) << problems[2].Text("text");
}

TEST(ConfigFile, StartGameNameKeepsItsEncoding) {
  qvtest::TestGame t;
  qv::SetStartValues(*t.game);
  const std::string cp932 = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\x8F\xE9.qvg\"\r\n";  // "城.qvg"
  qv::ReadConfigFile(*t.game, cp932);
  EXPECT_EQ(t.g().autoStartGame, "城.qvg");
  EXPECT_EQ(WriteAndRead(t), cp932);

  t.g().autoStartGame = "\xF0\x9F\x8F\xB0.qvg";  // no code page 932 form: the record is written in UTF-8
  std::string utf8 = WriteAndRead(t);
  EXPECT_EQ(utf8, "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\xF0\x9F\x8F\xB0.qvg\"\r\n");
  qv::ReadConfigFile(*t.game, utf8);
  EXPECT_EQ(t.g().autoStartGame, "\xF0\x9F\x8F\xB0.qvg");
}

// Names with characters that code page 932 maps to others (〜 − ¥ ‾ ‖ ¢ £ ¬ —), plain ones,
// and bytes that read as no character: what is read is written back byte for byte and reads
// back as the same name, from a UTF-8 file and from a code page 932 one. A name the program
// sets itself reads back as set.
TEST(ConfigFile, StartGameNameRoundTrip) {
  const std::string kPrefix = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,";
  auto record = [&](const std::string& name) { return kPrefix + "\"" + name + "\"\r\n"; };
  const char* const kNames[] = {"〜.qvg", "−.qvg", "¥.qvg", "‾.qvg", "‖.qvg", "¢.qvg", "£.qvg", "¬.qvg", "—.qvg",
                                "games/castle.qvg", "ゲーム/城.qvg", "ｱｲｳ.qvg", "ﾂｱ.qvg"};
  struct File {
    std::string what;
    std::string name;  // the item's bytes
  };
  std::vector<File> files;
  for (const std::string name : kNames) {
    std::string cp932;
    ASSERT_TRUE(qv::Utf8ToCp932(name, cp932)) << name;
    files.push_back({"UTF-8 " + name, name});
    files.push_back({"code page 932 " + name, cp932});
  }
  files.push_back({"bytes of neither encoding", "\xFF\x80.qvg"});
  files.push_back({"code page 932 with an undecodable byte", "\x8F\xE9\xFD.qvg"});
  files.push_back({"UTF-8 with an undecodable byte", "\xE5\x9F\x8E\xFF.qvg"});

  for (const File& f : files) {
    SCOPED_TRACE(f.what);
    qvtest::TestGame t;
    qv::SetStartValues(*t.game);
    qv::ReadConfigFile(*t.game, record(f.name));
    const std::string first = t.g().autoStartGame;
    EXPECT_FALSE(first.empty());
    const std::string written = WriteAndRead(t);
    EXPECT_EQ(written, record(f.name));
    qvtest::TestGame again;
    qv::SetStartValues(*again.game);
    qv::ReadConfigFile(*again.game, written);
    EXPECT_EQ(again.g().autoStartGame, first);
  }

  for (const std::string name : kNames) {
    SCOPED_TRACE("set to " + name);
    qvtest::TestGame t;
    qv::SetStartValues(*t.game);
    t.g().autoStartGame = name;
    qv::ReadConfigFile(*t.game, WriteAndRead(t));
    EXPECT_EQ(t.g().autoStartGame, name);
  }
}

// The next start opens the game the name was read as, or, for bytes that read as no character,
// the file with those very bytes as its name.
TEST(ConfigFile, TheStartGameOpensAgainAtTheNextStart) {
  for (const std::string name : {"〜 ¥.qvg", "\x83\x5E\xFF.qvg"}) {
    SCOPED_TRACE(name);
    qv::HeadlessScript s;
    s.programDir = qvtest::MakeTempDir();
    const std::string system = s.programDir + "/system/";
    const std::string config = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"" + name + "\"\r\n";
    qvtest::WriteFile(system + "config.dat", config);
    datatest::WriteTileset(system + "tiles.bmp");
    qvtest::WriteFile(system + name, datatest::Header{.rows = "10", .cols = "3"}.Text() +
                                         datatest::Lines(std::vector<std::string>(10, "020002")));
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      s.maxTurns = 2;
      qvtest::TestGame t(s);
      qv::Main(*t.game);
      EXPECT_EQ(t.g().gameLoaded, 1);
      EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::MsgBox).empty());
      EXPECT_EQ(qvtest::ReadFile(system + "config.dat"), config);
    }
  }
}

TEST(ConfigFile, WriteWithoutSystemFolderFails) {
  qvtest::TestGame t;
  qv::SetStartValues(*t.game);
  try {
    qv::WriteConfigFile(*t.game);
    FAIL() << "no failure";
  } catch (const qv::RuntimeFailure& f) {
    EXPECT_EQ(f.number, 76);
  }
  EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::File).empty());
}

}  // namespace
