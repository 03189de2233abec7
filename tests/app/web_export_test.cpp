// quorvelin --export-web: what the site holds, and what it refuses to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/web_export.h"
#include "archive/archive_maker.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, so a missing output shows as a failed
// comparison rather than an exception.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream closes at the end of its statement, so the bytes are readable as soon as
// this returns.
void Put(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
}

// A built page in miniature, sample games and their list included as build-web/site has them.
struct ExportTest : ::testing::Test {
  // Members are initialised in this order, and site is built from root. Export reads site at each
  // call, so a test can point it elsewhere.
  fs::path root = qvtest::MakeTempDir();
  fs::path site = root / "site";
  std::string meadow = std::string(QV_SOURCE_DIR) + "/games/meadow/meadow.qvg";
  void SetUp() override {
    Put(site / "index.html", "<html><head><meta charset=\"utf-8\"></head></html>");
    for (const char* name : {"page.js", "quorvelin.js", "quorvelin.wasm", "synth/default-GM.sf2", "fonts/ipagp.ttf"})
      Put(site / name, name);
    Put(site / "games/meadow/meadow.qvg", "sample");
    Put(site / "files.json", "{}");
  }
  void TearDown() override { fs::remove_all(root); }
  // `out` in the program's form, UTF-8, as the command line gives it.
  int Export(const std::string& game, const std::string& out, std::string* said = nullptr) {
    // The exporter reports to a FILE*, so its words go to a file in root, which is deleted again
    // before a test looks at what was written.
    const std::string saidFile = (root / "said.txt").string();
    std::FILE* err = std::fopen(saidFile.c_str(), "w+b");
    int status = qv::ExportWebSite(game, out, site.string(), err);
    // A stream opened for both must be repositioned between writing and reading.
    std::rewind(err);
    std::string text;
    // c is an int so that the byte 0xFF stays distinct from EOF.
    for (int c; (c = std::fgetc(err)) != EOF;) text += static_cast<char>(c);
    std::fclose(err);
    fs::remove(saidFile);
    if (said) *said = text;
    return status;
  }
  int Export(const std::string& game, const fs::path& out, std::string* said = nullptr) {
    return Export(game, out.string(), said);
  }
};

// Paths are relative to dir, with '/' on every system, so they compare directly with ZIP member
// names. Folders are left out, but a link to a regular file counts as one.
std::set<std::string> FilesBelow(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) {
      // u8string yields char8_t, so the bytes are copied over into a plain string.
      const std::u8string name = fs::relative(e.path(), dir).generic_u8string();
      names.insert(std::string(name.begin(), name.end()));
    }
  return names;
}

// The members' names, from the ZIP's member list; a name beyond ASCII without
// the UTF-8 mark (bit 11) comes back as "unmarked: NAME".
std::set<std::string> ZipMembers(const fs::path& zip) {
  const std::string bytes = Slurp(zip);
  // Little-endian, read from the highest byte down: the bytes 34 12 give 0x1234.
  auto le = [&](size_t at, int n) {
    size_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
    return v;
  };
  std::set<std::string> names;
  // Each entry of the member list has a fixed part of 46 bytes, with the flags at 8, the name's
  // length at 28 and the name right after it. The search for the next signature passes over the
  // extra field and comment.
  for (size_t at = bytes.find("PK\x01\x02"); at != std::string::npos && at + 46 <= bytes.size();
       at = bytes.find("PK\x01\x02", at + 46)) {
    const std::string name = bytes.substr(at + 46, le(at + 28, 2));
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // The condition is the whole of "ascii or marked"; ?: binds more loosely than ||. 0x800 is bit
    // 11.
    names.insert(ascii || (le(at + 8, 2) & 0x800) ? name : "unmarked: " + name);
  }
  return names;
}

TEST_F(ExportTest, WritesThePageTheGameItsNamedFilesAndTheSameAsZip) {
  ASSERT_EQ(Export(meadow, root / "out"), 0);
  const std::set<std::string> expected = {"index.html", "page.js", "quorvelin.js", "quorvelin.wasm",
                                          "synth/default-GM.sf2", "fonts/ipagp.ttf", "files.json",
                                          "game/meadow.qvg", "game/tiles.png", "game/jump.wav", "game/stomp.wav",
                                          "game/clear.wav", "game/miss.wav", "game/tune.mid", "game/files.json"};
  // Comparing whole sets catches a surplus file as well as a missing one.
  EXPECT_EQ(FilesBelow(root / "out"), expected);  // no sample games, nothing the game does not name
  EXPECT_EQ(ZipMembers(root / "out.zip"), expected);
  EXPECT_EQ(Slurp(root / "out/game/tiles.png"), Slurp(std::string(QV_SOURCE_DIR) + "/games/meadow/tiles.png"));
  EXPECT_NE(Slurp(root / "out/index.html").find("<meta name=\"quorvelin-game\" content=\"game/meadow.qvg\">"),
            std::string::npos);
  // The game's own list names the files that go with the game, but not the game file itself.
  const std::string list = Slurp(root / "out/game/files.json");
  EXPECT_NE(list.find("\"tune.mid\""), std::string::npos);
  EXPECT_EQ(list.find("meadow.qvg"), std::string::npos);
}

// The installed page links its SoundFont and face to the files of the packages that ship them:
// the site holds their bytes under the page's names, and nothing goes where the links point.
TEST_F(ExportTest, LinkedFilesOfThePageAreCopiedUnderTheirOwnNames) {
#ifdef _WIN32
  GTEST_SKIP() << "the page's links to other packages' files are the Debian package's, and MinGW's C++ library makes no links";
#endif
  Put(root / "shared/sf2/sound.sf2", "the SoundFont");
  Put(root / "shared/fonts/face.ttf", "the face");
  // The plain files from SetUp have to go first, as create_symlink fails where the name is taken.
  fs::remove(site / "synth/default-GM.sf2");
  fs::remove(site / "fonts/ipagp.ttf");
  // A relative target counts from the link's own folder, so this leads from site/synth up to root
  // and into shared. The second link is absolute, so both kinds are tried.
  fs::create_symlink("../../shared/sf2/sound.sf2", site / "synth/default-GM.sf2");
  fs::create_symlink(root / "shared/fonts/face.ttf", site / "fonts/ipagp.ttf");
  const fs::path out = root / "deep/out";
  ASSERT_EQ(Export(meadow, out), 0);
  EXPECT_EQ(Slurp(out / "synth/default-GM.sf2"), "the SoundFont");
  EXPECT_EQ(Slurp(out / "fonts/ipagp.ttf"), "the face");
  // symlink_status does not follow links: a link copied as a link would pass the content check
  // above but fail here.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out / "fonts/ipagp.ttf")));
  EXPECT_EQ(FilesBelow(root / "shared"), (std::set<std::string>{"sf2/sound.sf2", "fonts/face.ttf"}));
  // deep did not exist before the export, so the exporter made it, and a leftover working file
  // would show up here.
  std::set<std::string> beside;
  for (const auto& e : fs::directory_iterator(root / "deep")) beside.insert(e.path().filename().string());
  EXPECT_EQ(beside, (std::set<std::string>{"out", "out.zip"}));
  EXPECT_EQ(ZipMembers(root / "deep/out.zip"), FilesBelow(out));
}

// An archive whose member names are code page 932, as archivers on Japanese
// Windows write them, exported to a folder with a Japanese name: the site's
// files and the ZIP's members carry the names as UTF-8.
TEST_F(ExportTest, CodePage932NamesThroughAnArchiveBecomeUtf8) {
  std::vector<archivetest::Member> members;
  for (const auto& e : fs::directory_iterator(std::string(QV_SOURCE_DIR) + "/games/meadow")) {
    const std::string name = e.path().filename().string();
    // Only the game file gets a new name. The others keep theirs, since the game text refers to
    // them, and all lie in one folder split off by a backslash.
    members.push_back({archivetest::Cp932("はらっぱ\\" + (e.path().extension() == ".qvg" ? "はらっぱ大冒険.qvg" : name)),
                       Slurp(e.path())});
  }
  const fs::path zip = root / "pack.zip";
  Put(zip, archivetest::ZipBytes(members));
  // The archive itself is given as the game, so the exporter has to find the game file inside it.
  ASSERT_EQ(Export(zip.string(), root.string() + "/サイト"), 0);
  const fs::path out = root / fs::u8path("サイト");
  std::set<std::string> game;
  for (const std::string& name : FilesBelow(out))
    if (name.rfind("game/", 0) == 0) game.insert(name);
  // The game, its tileset, four sounds and tune, and the list files.json make eight.
  EXPECT_EQ(game.size(), 8u) << ::testing::PrintToString(game);
  EXPECT_TRUE(game.count("game/はらっぱ大冒険.qvg")) << ::testing::PrintToString(game);
  EXPECT_TRUE(ZipMembers(root / fs::u8path("サイト.zip")).count("game/はらっぱ大冒険.qvg"));
  // In the page the name is percent-encoded UTF-8: E3 81 AF is は, its first character.
  EXPECT_NE(Slurp(out / "index.html").find("content=\"game/%E3%81%AF"), std::string::npos);
}

TEST_F(ExportTest, RefusesWhatWouldOverwriteOrReachOutside) {
  Put(root / "full/keep.txt", "mine");
  Put(root / "taken.zip", "mine too");
  // This folder is empty and would do as a target, so only the ZIP beside it can cause the
  // refusal.
  fs::create_directories(root / "taken");
  // A game naming its tileset in the folder above its own.
  fs::create_directories(root / "up/game");
  std::string text = Slurp(meadow);
  // 11 is the length of "tiles.png" with both quotes.
  text.replace(text.find("\"tiles.png\""), 11, "\"..\\tiles.png\"");
  Put(root / "up/game/g.qvg", text);
  // The tileset really is there, so the refusal comes from where it lies and not from a missing
  // file.
  fs::copy_file(std::string(QV_SOURCE_DIR) + "/games/meadow/tiles.png", root / "up/tiles.png");
  struct Case {
    std::string game;
    fs::path out;
    std::string site;
    const char* says;
  } cases[] = {
      {meadow, root / "full", site.string(), "is not an empty folder"},
      {meadow, root / "taken", site.string(), "taken.zip is there already"},
      {(root / "up/game/g.qvg").string(), root / "o1", site.string(), "lies outside the game's folder"},
      {(root / "missing.qvg").string(), root / "o2", site.string(), "the game does not load"},
      {meadow, root / "o3", (root / "nowhere").string(), "scripts/build-web.sh"},
  };
  // Export takes the page from the member site, so each case sets it and the next starts from the
  // proper one again.
  for (const Case& c : cases) {
    site = c.site;
    std::string said;
    EXPECT_EQ(Export(c.game, c.out, &said), 1) << c.says;
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    site = root / "site";
  }
  EXPECT_EQ(Slurp(root / "full/keep.txt"), "mine");
  EXPECT_EQ(Slurp(root / "taken.zip"), "mine too");
  // A refusal must leave nothing half made: no output folder, no ZIP, and no page in the empty
  // folder that was there already.
  for (const char* made : {"o1", "o2", "o3", "o1.zip", "taken/index.html"}) EXPECT_FALSE(fs::exists(root / made)) << made;
}

}  // namespace
