// Games played straight from their archives, as they were passed around:
// code page 932 names, '\' between folders, the title as caption, the
// tileset, every effect and the tune read from inside, saves by title.
#include <gtest/gtest.h>

#include <functional>

#include "app/session_recorder.h"
#include "archive/archive_maker.h"
#include "audio/sound.h"
#include "core/keys.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "loop/main_loop.h"
#include "play/stage_start.h"
#include "support/test_game.h"
#include "support/test_support.h"

using archivetest::Cp932;
using archivetest::Member;

namespace {

// Builds one small game from strings, with a title, tileset, tune and four effects, packs it into
// several kinds of archive or writes it out as a plain folder, and loads it through
// qv::LoadGameFile. The checks read the game state and the test platform's event log. That log
// grows over a test, so later checks take its last entry or count the earlier ones in. Each effect
// is filled with its own sample byte, so a file mixed up with another shows as wrong bytes.
const std::string kTitle = "ジャンプの森";

std::string WavBytes(char sample) {
  std::string data(64, sample);
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  // Both sizes follow from the 64 samples: the data chunk holds 64 bytes, and RIFF counts 36 + 64
  // = 100, everything after its own first eight. In 8-bit mono a sample is one byte, so the byte
  // rate equals the sample rate and 22050 stands twice.
  return "RIFF" + le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
         le(22050, 4) + le(22050, 4) + le(1, 2) + le(8, 2) + "data" + le(static_cast<uint32_t>(data.size()), 4) + data;
}

// The lengths 14 and 12 have to be given, since a string made from the bare literal would end at
// its first zero byte. The track holds nothing but its end-of-track event.
const std::string kTune = std::string("MThd\0\0\0\6\0\0\0\1\0\x60", 14) + std::string("MTrk\0\0\0\4\0\xff\x2f\0", 12);

std::string Tileset() {
  qv::Surface sheet(480, 64);
  // Each 32-pixel column gets its own red, x / 32 in whole numbers times 16: x = 40 gives 1 * 16 =
  // 16, the value the load test looks for. The last column, 14, gives 224 and still fits a byte.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 480; ++x) sheet.At(x, y) = qv::RGB(x / 32 * 16, 0x40, 0x80);
  return qvtest::BmpBytes(sheet);
}

// A game file in code page 932, naming its files as a Windows author did.
std::string GameText(const std::string& title) {
  // The 5 and 14 agree with the five rows below of 28 digits each, two to a cell, so change them
  // together.
  return Cp932("\"" + title + "\",\"メモ\",\"マップ\\タイル.bmp\",900,4,5,14,\"音\\ジャンプ.wav\",\"音\\ふみ.wav\","
               "\"音\\クリア.wav\",\"音\\ミス.wav\",\"曲.mid\"\r\n") +
         "0202020202020202020202020202\r\n0202020204020202020202020202\r\n0202020202020202020202020202\r\n"
         "0200000001050000000000050002\r\n0202020202020202020202020202\r\n";
}

// The order is that of the sound fields listed in the load test, which pairs the two by index. The
// folder test likewise takes entry 0 as the jump sound.
const std::vector<std::pair<std::string, std::string>> kEffects = {
    {"ジャンプ.wav", WavBytes('j')}, {"ふみ.wav", WavBytes('s')}, {"クリア.wav", WavBytes('c')}, {"ミス.wav", WavBytes('m')}};

// The game's files as (UTF-8 name with '\', bytes), under `folder`.
std::vector<std::pair<std::string, std::string>> GameFiles(const std::string& folder, const std::string& title) {
  // `folder` goes straight before each name, so it is either empty or ends in '\'. The game text
  // names its files without it, which makes them relative to wherever the game file lies.
  std::vector<std::pair<std::string, std::string>> files = {{folder + "森.qvg", GameText(title)},
                                                            {folder + "マップ\\タイル.bmp", Tileset()},
                                                            {folder + "曲.mid", kTune}};
  for (const auto& [name, bytes] : kEffects) files.push_back({folder + "音\\" + name, bytes});
  return files;
}

struct Kind {
  const char* what;
  const char* fileName;
  std::function<std::string(const std::vector<std::pair<std::string, std::string>>&)> make;
};

std::vector<Kind> Kinds() {
  // The makers returned below capture this helper by value, because they are called after Kinds
  // has returned.
  auto members = [](const std::vector<std::pair<std::string, std::string>>& files, bool cp932) {
    std::vector<Member> out;
    for (const auto& [name, bytes] : files) out.push_back({cp932 ? Cp932(name) : name, bytes});
    return out;
  };
  return {
      {"ZIP from Japanese Windows", "mori.zip", [=](const auto& f) { return archivetest::ZipBytes(members(f, true)); }},
      {"ZIP marked UTF-8", "mori.ZIP",
       [=](const auto& f) {
         std::vector<Member> m = members(f, false);
         // This can run over the finished UTF-8 name, where a '\' byte is never part of a longer
         // character. In code page 932 it can be the second byte of one.
         for (Member& one : m) std::replace(one.name.begin(), one.name.end(), '\\', '/');
         return archivetest::ZipBytes(m, archivetest::Names::MarkedUtf8);
       }},
      {"LZH from Japanese Windows", "mori.lzh", [=](const auto& f) { return archivetest::LzhBytes(members(f, true)); }},
  };
}

// The one event's path of `kind` after `action`, checked to read through the game's files as `bytes`.
void ExpectReadable(qvtest::TestGame& t, const std::string& path, const std::string& bytes) {
  std::string read;
  EXPECT_EQ(t.p().files().ReadFile(path, qv::kAnyLength, read), 0) << path;
  EXPECT_EQ(read, bytes) << path;
}

}  // namespace

TEST(GamesFromArchives, LoadAndPlayWithEveryFileReadFromInside) {
  for (const Kind& kind : Kinds()) {
    SCOPED_TRACE(kind.what);
    // A new game for each kind starts with an empty event log, which the counts below rely on.
    qvtest::TestGame t;
    t.StartAsLoaded();
    std::string dir = qvtest::MakeTempDir();
    std::string archive = dir + "/" + kind.fileName;
    qvtest::WriteFile(archive, kind.make(GameFiles("", kTitle)));

    qv::LoadGameFile(t.gm(), archive);  // the archive alone: its game file is found
    // The text after << is evaluated only when the check fails, and then there is a box at index 0
    // to read.
    ASSERT_EQ(t.MessageCount(), 0) << t.p().EventsOf(qv::EventKind::MsgBox)[0].Text("text");
    EXPECT_EQ(t.g().gameLoaded, 1);
    // The archive's path serves as a folder, so a name joined to gameFolder leads to a member
    // inside it.
    EXPECT_EQ(t.g().gameFolder, archive + "/");
    auto captions = t.p().EventsOf(qv::EventKind::Caption);
    ASSERT_FALSE(captions.empty());
    EXPECT_EQ(captions.back().Text("text"), kTitle);
    EXPECT_EQ(t.gm().picture3.width, 480);  // the tileset
    EXPECT_EQ(t.gm().picture3.At(40, 0), qv::RGB(16, 0x40, 0x80));

    auto music = t.p().EventsOf(qv::EventKind::Music);
    ASSERT_FALSE(music.empty());
    EXPECT_EQ(music.front().Text("op"), "open");
    ExpectReadable(t, music.front().Text("path"), kTune);

    // Each effect as the game names it, played and readable through the game's files.
    const std::string* names[] = {&t.g().jumpSound, &t.g().stompSound, &t.g().clearSound, &t.g().missSound};
    for (size_t i = 0; i < kEffects.size(); ++i) {
      qv::PlaySoundFile(t.gm(), t.g().gameFolder + *names[i]);
      auto sounds = t.p().EventsOf(qv::EventKind::Sound);
      ASSERT_EQ(sounds.size(), i + 1);
      // However the archive stored the name, the path comes out in UTF-8 with '/': the code page
      // 932 member 音\ジャンプ.wav ends up as mori.zip/音/ジャンプ.wav.
      EXPECT_EQ(sounds.back().Text("path"), archive + "/音/" + kEffects[i].first);
      ExpectReadable(t, sounds.back().Text("path"), kEffects[i].second);
    }

    // A quick save goes to the system folder by title, and "Load" restores it.
    ASSERT_TRUE(qv::StartStage(t.gm(), false));
    t.g().playerX = 96;
    t.g().timeLeft = 500;
    qv::WriteSaveFile(t.gm());
    EXPECT_EQ(qv::SaveFilePath(t.gm()), t.programDir() + "/system/" + kTitle + ".sav");
    EXPECT_TRUE(qv::SaveFileExists(t.gm()));
    // Both values are overwritten first, so 96 and 500 can only come back from the save.
    t.g().playerX = 0;
    t.g().timeLeft = 1;
    ASSERT_TRUE(qv::StartStage(t.gm(), true));
    EXPECT_EQ(t.g().playerX, 96);
    EXPECT_EQ(t.g().timeLeft, 500);
    EXPECT_TRUE(t.p().EventsOf(qv::EventKind::Problem).empty());
  }
}

TEST(GamesFromArchives, APathThroughTheArchivePicksAnyGameAndAloneTheFirstInPathOrder) {
  std::vector<std::pair<std::string, std::string>> files = GameFiles("stage1\\", "一面");
  for (auto& f : GameFiles("stage2\\", "二面")) files.push_back(f);
  std::string dir = qvtest::MakeTempDir();
  std::string archive = dir + "/pack.zip";
  // This kind stores code page 932 names with '\', while the path asked for below is UTF-8 with
  // '/'.
  qvtest::WriteFile(archive, Kinds()[0].make(files));
  {
    qvtest::TestGame t;
    qv::LoadGameFile(t.gm(), archive + "/stage2/森.qvg");
    ASSERT_EQ(t.MessageCount(), 0);
    EXPECT_EQ(t.g().gameTitle, "二面");
    EXPECT_EQ(t.g().gameFolder, archive + "/stage2/");
  }
  {
    qvtest::TestGame t;
    qv::LoadGameFile(t.gm(), "\"" + dir + "/PACK.zip\"");  // quoted, in another letter case
    ASSERT_EQ(t.MessageCount(), 0);
    EXPECT_EQ(t.g().gameTitle, "一面");
  }
}

TEST(GamesFromArchives, AnArchiveWithoutAGameOrARefusedOneFailsTheLoadWithItsReason) {
  std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/empty.zip", archivetest::ZipBytes({{"readme.txt", "no game here"}}));
  qvtest::WriteFile(dir + "/evil.zip", archivetest::ZipBytes({{"..\\森.qvg", GameText(kTitle)}}));
  qvtest::TestGame t;
  qv::LoadGameFile(t.gm(), dir + "/empty.zip");
  auto boxes = t.p().EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].Text("text").rfind("53 ", 0), 0u) << boxes[0].Text("text");
  qv::LoadGameFile(t.gm(), dir + "/evil.zip");
  boxes = t.p().EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].Text("text").rfind("75 ", 0), 0u) << boxes[1].Text("text");
  // The box says the archive's reason, not a file kind or a game file's size limit.
  EXPECT_NE(boxes[1].Text("text").find("leads outside the archive"), std::string::npos) << boxes[1].Text("text");
  EXPECT_EQ(boxes[1].Text("text").find("plain file"), std::string::npos) << boxes[1].Text("text");
  auto problems = t.p().EventsOf(qv::EventKind::Problem);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].Text("text").find("leads outside the archive"), std::string::npos);
  EXPECT_EQ(t.g().gameLoaded, 0);

  std::vector<Member> many = {{"森.qvg", GameText(kTitle)}};
  for (int i = 0; i < 10000; ++i) many.push_back({"f" + std::to_string(i), ""});
  qvtest::WriteFile(dir + "/many.zip", archivetest::ZipBytes(many));
  qv::LoadGameFile(t.gm(), dir + "/many.zip/森.qvg");
  boxes = t.p().EventsOf(qv::EventKind::MsgBox);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_NE(boxes[2].Text("text").find("more than 10000 members"), std::string::npos) << boxes[2].Text("text");
  EXPECT_EQ(boxes[2].Text("text").find("64 MB"), std::string::npos) << boxes[2].Text("text");
}

// A folder an unzip tool extracted with the raw code page 932 names plays as
// it is, also where a folder's name holds characters whose second byte is
// '\' (ソ 表 能 十 予), and so do archives lying in such a folder.
TEST(GamesFromArchives, AFolderWithRawCodePage932NamesLoadsAndPlaysItsEffects) {
  for (const char* folder : {"", "はらっぱ表ソフト", "能力十予"}) {
    SCOPED_TRACE(folder);
    qvtest::TestGame t;
    t.StartAsLoaded();
    std::string dir = qvtest::MakeTempDir() + "/" + Cp932(folder);
    for (const auto& [name, bytes] : GameFiles("", kTitle)) {
      std::string raw = Cp932(name);
      std::replace(raw.begin(), raw.end(), '\\', '/');  // only where a folder is: no second byte here is '\'
      qvtest::WriteFile(dir + "/" + raw, bytes);
    }
    qv::LoadGameFile(t.gm(), dir + "/" + Cp932("森.qvg"));
    ASSERT_EQ(t.MessageCount(), 0) << t.p().EventsOf(qv::EventKind::MsgBox)[0].Text("text");
    EXPECT_EQ(t.p().EventsOf(qv::EventKind::Caption).back().Text("text"), kTitle);
    EXPECT_EQ(t.gm().picture3.width, 480);
    ExpectReadable(t, t.p().EventsOf(qv::EventKind::Music).front().Text("path"), kTune);
    qv::PlaySoundFile(t.gm(), t.g().gameFolder + t.g().jumpSound);
#ifdef _WIN32
    // Windows keeps names as UTF-16 and finds them itself: the path as the game file writes it is the same file.
    ASSERT_EQ(t.SoundCount(Cp932("ジャンプ.wav")) + t.SoundCount("音\\ジャンプ.wav"), 1);
#else
    ASSERT_EQ(t.SoundCount(Cp932("ジャンプ.wav")), 1);
#endif
    ExpectReadable(t, t.p().EventsOf(qv::EventKind::Sound).back().Text("path"), kEffects[0].second);

    for (const Kind& kind : Kinds()) {
      SCOPED_TRACE(kind.what);
      qvtest::TestGame inArchive;
      std::string archive = dir + "/" + kind.fileName;
      qvtest::WriteFile(archive, kind.make(GameFiles("表ソ\\", kTitle)));
      qv::LoadGameFile(inArchive.gm(), archive);
      ASSERT_EQ(inArchive.MessageCount(), 0) << inArchive.p().EventsOf(qv::EventKind::MsgBox)[0].Text("text");
      EXPECT_EQ(inArchive.g().gameFolder, archive + "/表ソ/");
      EXPECT_EQ(inArchive.gm().picture3.width, 480);
    }
  }
}

// What a Mac or Windows adds beside the files is never taken for the game.
TEST(GamesFromArchives, MetadataMembersAreNotTakenForTheFirstGame) {
  std::vector<std::pair<std::string, std::string>> files = {
      {"__MACOSX\\森\\._森.qvg", "\x00\x05\x16\x07 resource fork"}, {"森\\._森.qvg", "\x00\x05\x16\x07"},
      {"森\\.DS_Store", "x"}, {"Thumbs.db", "x"}};
  for (auto& f : GameFiles("森\\", kTitle)) files.push_back(f);
  std::string archive = qvtest::MakeTempDir() + "/mac.zip";
  qvtest::WriteFile(archive, Kinds()[0].make(files));
  qvtest::TestGame t;
  qv::LoadGameFile(t.gm(), archive);
  ASSERT_EQ(t.MessageCount(), 0) << t.p().EventsOf(qv::EventKind::MsgBox)[0].Text("text");
  EXPECT_EQ(t.g().gameTitle, kTitle);
}

// After a game from an archive the Open dialog starts beside the archive with
// the archives' filter chosen; an archive of several games asks which one, by
// the list's answer, and a cancelled list loads nothing.
TEST(GamesFromArchives, TheOpenDialogOffersEveryGameOfAPack) {
  std::vector<std::pair<std::string, std::string>> files = GameFiles("stage1\\", "一面");
  for (auto& f : GameFiles("stage2\\", "二面")) files.push_back(f);
  files.push_back({"__MACOSX\\stage1\\._森.qvg", "metadata"});
  const std::string dir = qvtest::MakeTempDir();
  const std::string pack = dir + "/pack.zip", single = dir + "/one.zip";
  qvtest::WriteFile(pack, Kinds()[0].make(files));
  qvtest::WriteFile(single, Kinds()[0].make(GameFiles("", kTitle)));
  const std::string archiveFilter = "ゲームの書庫 (*.zip;*.lzh)";

  qv::HeadlessScript script;
  script.openAnswers = {pack, "stage2/森.qvg", pack, "", single};
  qvtest::TestGame t(script);
  qv::LoadGameFile(t.gm(), pack + "/stage1/森.qvg");
  ASSERT_EQ(t.g().gameTitle, "一面");
  qv::LoadGameFile(t.gm(), "");
  EXPECT_EQ(t.g().gameTitle, "二面");
  qv::LoadGameFile(t.gm(), "");  // the list cancelled
  EXPECT_EQ(t.g().gameTitle, "二面");
  qv::LoadGameFile(t.gm(), "");  // one game: no list
  EXPECT_EQ(t.g().gameTitle, kTitle);
  EXPECT_EQ(t.MessageCount(), 0);
  EXPECT_EQ(t.p().dialogFolders(), std::vector<std::string>(3, dir));
  EXPECT_EQ(t.p().dialogFilters(), std::vector<std::string>(3, archiveFilter));
  const std::vector<std::string> both = {"stage1/森.qvg", "stage2/森.qvg"};
  EXPECT_EQ(t.p().choiceLists(), std::vector<std::vector<std::string>>(2, both));

  // A game from a plain folder gives the game files' filter back.
  const std::string plain = dir + "/plain";
  qvtest::WriteFile(plain + "/g.qvg", GameText("外"));
  qvtest::WriteFile(plain + "/マップ/タイル.bmp", Tileset());
  qvtest::WriteFile(plain + "/曲.mid", kTune);
  qv::LoadGameFile(t.gm(), plain + "/g.qvg");
  ASSERT_EQ(t.g().gameTitle, "外");
  qv::LoadGameFile(t.gm(), "");
  EXPECT_EQ(t.p().dialogFolders().back(), plain);
  EXPECT_EQ(t.p().dialogFilters().back(), "Quorvelinゲーム(*.qvg)");
}

// The whole program: Open on the title menu, the pack, then its second game from the list.
TEST(GamesFromArchives, TheReplayToolAnswersTheListAsItAnswersTheDialog) {
  std::vector<std::pair<std::string, std::string>> files = GameFiles("stage1\\", "一面");
  for (auto& f : GameFiles("stage2\\", "二面")) files.push_back(f);
  const std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/pack.zip", Kinds()[0].make(files));
  int status = -1;
  std::vector<std::string> lines = qvtest::RunReplayTool(
      {"--program-dir", dir, "--turns", "8", "--tap", "Down@2", "--tap", "Space@4", "--open", dir + "/pack.zip",
       "--open", "stage2/森.qvg", "--log"},
      &status);
  EXPECT_EQ(status, 0);
  std::vector<std::string> shown;
  for (const std::string& line : lines)
    if (line.find("\"dialog\"") != std::string::npos || line.find("\"caption\"") != std::string::npos)
      shown.push_back(line);
  const std::vector<std::string> expected = {
      "{\"turn\":4,\"event\":\"dialog\",\"result\":\"" + dir + "/pack.zip\"}",
      "{\"turn\":4,\"event\":\"dialog\",\"result\":\"stage2/森.qvg\"}",
      "{\"turn\":4,\"event\":\"caption\",\"text\":\"二面\"}"};
  EXPECT_EQ(shown, expected);
}

// A session played through the list keeps the list's answer, and replays to the same end.
TEST(GamesFromArchives, ASessionThatChoosesFromTheListVerifies) {
  std::vector<std::pair<std::string, std::string>> files = GameFiles("stage1\\", "一面");
  for (auto& f : GameFiles("stage2\\", "二面")) files.push_back(f);
  const std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/pack.zip", Kinds()[0].make(files));
  qv::HeadlessScript played;
  played.programDir = qvtest::MakeTempDir();
  played.maxTurns = 8;
  played.taps = {{qv::kVkDown, 2}, {qv::kVkSpace, 4}};
  played.openAnswers = {dir + "/pack.zip", "stage2/森.qvg"};
  qv::HeadlessPlatform inner(played);
  qv::SessionRecorder recorder(inner, [&inner] { return inner.caption(); });
  recorder.NoteStartFiles();
  {
    qv::Game game(recorder.parts());
    game.observer = &recorder;
    qv::Main(game);
  }
  ASSERT_EQ(inner.caption(), "二面");
  const std::string script = recorder.Script();
  EXPECT_NE(script.find("--open " + dir + "/pack.zip\n--open stage2/森.qvg\n"), std::string::npos) << script;
  const std::string file = qvtest::MakeTempDir() + "/pack.args";
  qvtest::WriteFile(file, script);
  int status = -1;
  std::vector<std::string> out = qvtest::RunReplayTool({"--verify", file}, &status, true);
  EXPECT_EQ(status, 0) << (out.empty() ? "" : out.back());
}
