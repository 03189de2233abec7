// Files made to hurt, of every kind a game or the program reads: each gives
// its message at once, in a child process whose memory is held far below what
// the file claims, so a file that was again read, decoded or allocated as it
// claims would fail there (or be killed) instead of answering.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "loop/main_loop.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "platform/common/effects.h"
#include "platform/common/midi.h"
#include "platform/disk_files.h"
#include "hostile/hostile_makers.h"
#include "support/test_game.h"

namespace fs = std::filesystem;

namespace {

// Every case runs with this much memory beyond what the test program holds.
constexpr size_t kHeadroom = 256u << 20;

using hostile::Header;
using hostile::MakeFifo;
using hostile::MakeLoop;
using hostile::MakeSparse;
using qvtest::LittleEndian;

// A folder of games with the fixture tileset, and a program folder.
struct Place {
  Place() : dir(qvtest::MakeTempDir()), program(qvtest::MakeTempDir()) {
    fs::copy_file(qvtest::FixturesDir() + "/play_tiles.bmp", dir + "/tiles.bmp");
  }
  std::string Game(const std::string& name, const std::string& text) {
    qvtest::WriteFile(dir + "/" + name, text);
    return dir + "/" + name;
  }
  qv::HeadlessScript Script() const {
    qv::HeadlessScript s;
    s.programDir = program;
    return s;
  }
  std::string dir, program;
};

// The message a load shows, or "loaded".
std::string LoadMessage(const Place& place, const std::string& path) {
  qvtest::TestGame t(place.Script());
  qv::LoadGameFile(*t.game, path);
  auto boxes = t.platform->EventsOf(qv::EventKind::MsgBox);
  if (boxes.empty()) return t.g().gameLoaded ? "loaded" : "no message";
  // The first line is the failure; the plain words after it are the loader tests' concern.
  const std::string& text = boxes.front().Text("text");
  return text.substr(0, text.find('\n'));
}

struct Case {
  const char* what;
  std::string path;
  std::string answer;
};

}  // namespace

TEST(HostileFiles, GameFiles) {
  Place p;
  const std::string fine = p.Game("fine.qvg", Header("Fine", "tiles.bmp", "1", "1") + "00\r\n");
  const std::string claim32 = p.Game("claim32.qvg", hostile::ClaimingGame(16000000));
  const std::string claim2 = p.Game("claim2.qvg", hostile::ClaimingGame(1000000));
  hostile::MakeHugeGame(p.dir + "/huge.qvg");
  MakeFifo(p.dir + "/pipe.qvg");
  fs::create_directory(p.dir + "/folder.qvg");
  MakeLoop(p.dir + "/loop.qvg");
  const std::string cut = p.Game("cut.qvg", hostile::CutGame());
  const Case kCases[] = {
      {"a fine game", fine, "loaded"},
      {"16000000 x 1023 cells claimed over 32 MB of empty lines", claim32,
       "7 ： Out of memory (claim32.qvg, line 1: 16000000 x 1023 cells, over the limit of 16777216)"},
      {"1000000 x 1023 cells claimed over 2 MB", claim2,
       "7 ： Out of memory (claim2.qvg, line 1: 1000000 x 1023 cells, over the limit of 16777216)"},
      {"40 GB, nearly all a hole", p.dir + "/huge.qvg",
       "7 ： Out of memory (huge.qvg is over 64 MB, the limit for a game file)"},
      {"a named pipe with no writer", p.dir + "/pipe.qvg",
       "75 ： Path/File access error (pipe.qvg is a named pipe, not a file)"},
      {"a device that never ends", "/dev/zero", "75 ： Path/File access error (zero is a device, not a file)"},
      {"a folder", p.dir + "/folder.qvg", "75 ： Path/File access error (folder.qvg is a folder, not a file)"},
      {"a folder named with its slash", p.dir + "/folder.qvg/",
       "75 ： Path/File access error (folder.qvg/ is a folder, not a file)"},
      {"links in a loop", p.dir + "/loop.qvg",
       "75 ： Path/File access error (loop.qvg is a loop of symbolic links, not a file)"},
      {"cut inside its header", cut, "62 ： Input past end of file (cut.qvg, line 1)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qvtest::RunLimited([&] { return LoadMessage(p, c.path); }, kHeadroom), c.answer);
  }
}

TEST(HostileFiles, TilesetPictures) {
  Place p;
  auto gameWith = [&](const std::string& tileset) {
    return p.Game("with-" + tileset + ".qvg", Header("T", tileset, "1", "1") + "00\r\n");
  };
  qvtest::WriteFile(p.dir + "/big.bmp", hostile::HugeBmp());
  ASSERT_GT(hostile::SamplePng().size(), 100u);
  qvtest::WriteFile(p.dir + "/cut.png", hostile::CutPng());
  qvtest::WriteFile(p.dir + "/big.png", hostile::HugePng());
  qvtest::WriteFile(p.dir + "/big.gif", hostile::HugeGif());
  qvtest::WriteFile(p.dir + "/big.jpg", hostile::HugeJpeg());
  qvtest::WriteFile(p.dir + "/big.svg", hostile::HugeSvg());
  fs::create_directory(p.dir + "/folder.bmp");
  MakeFifo(p.dir + "/pipe.bmp");
  fs::create_symlink("/dev/zero", p.dir + "/zero.bmp");
  hostile::MakeLongBmp(p.dir + "/long.bmp");
  const std::string kOver = " pixels, over the limit of 8192 a side and 16777216 in all)";
  const Case kCases[] = {
      {"a bitmap of 1 KB claiming 30000 x 30000", gameWith("big.bmp"),
       "481 ： Invalid picture (big.bmp is 30000 x 30000" + kOver},
      {"a PNG claiming 30000 x 30000", gameWith("big.png"), "481 ： Invalid picture (big.png is 30000 x 30000" + kOver},
      {"a GIF claiming 65535 x 65535", gameWith("big.gif"), "481 ： Invalid picture (big.gif is 65535 x 65535" + kOver},
      {"a JPEG claiming 65500 x 65500", gameWith("big.jpg"),
       "481 ： Invalid picture (big.jpg is 65500 x 65500" + kOver},
      {"an SVG of 30000 x 30000", gameWith("big.svg"), "481 ： Invalid picture (big.svg)"},
      {"a PNG cut in half", gameWith("cut.png"), "481 ： Invalid picture (cut.png is cut short inside its IDAT chunk)"},
      {"a folder", gameWith("folder.bmp"), "75 ： Path/File access error (folder.bmp is a folder, not a file)"},
      {"a named pipe", gameWith("pipe.bmp"), "75 ： Path/File access error (pipe.bmp is a named pipe, not a file)"},
      {"a link to a device", gameWith("zero.bmp"), "75 ： Path/File access error (zero.bmp is a device, not a file)"},
      {"97 MB", gameWith("long.bmp"), "7 ： Out of memory (long.bmp is over 96 MB, the limit for a picture file)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qvtest::RunLimited([&] { return LoadMessage(p, c.path); }, kHeadroom), c.answer);
  }
}

// The configuration is read at start; one that cannot be is told, and the
// program runs on with the defaults.
TEST(HostileFiles, Configurations) {
  struct ConfigCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string problem;  // after the path
  };
  const ConfigCase kCases[] = {
      {"a named pipe", [](const std::string& path) { MakeFifo(path); }, " is a named pipe, not a file"},
      {"a link to a device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
       " is a device, not a file"},
      {"a folder", [](const std::string& path) { fs::create_directories(path); }, " is a folder, not a file"},
      {"a gigabyte", [](const std::string& path) { MakeSparse(path, "#FALSE#,#FALSE#", off_t{1} << 30); },
       " is over 64 KB, the limit for a configuration file"},
      {"links in a loop", [](const std::string& path) { MakeLoop(path); }, " is a loop of symbolic links, not a file"},
  };
  for (const ConfigCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Place p;
    const std::string config = p.program + "/system/config.dat";
    fs::create_directories(p.program + "/system");
    c.make(config);
    std::string answer = qvtest::RunLimited([&] {
      qv::HeadlessScript s = p.Script();
      s.maxTurns = 3;
      qvtest::TestGame t(s);
      t.game->g.soundOn = true;
      qv::Main(*t.game);
      std::string told;
      for (const auto& e : t.platform->EventsOf(qv::EventKind::Problem)) told += e.Text("text");
      return told + (t.g().soundOn ? " | defaults" : " | read");
    }, kHeadroom);
    EXPECT_EQ(answer, config + c.problem + "; the settings start from their defaults | defaults");
  }
}

// A save is ten small slots: whatever else stands in its place is no save,
// or one that is refused without being read.
TEST(HostileFiles, Saves) {
  struct SaveCase {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::string answer;  // whether a save is offered, whether it restores, what was told
  };
  const SaveCase kCases[] = {
      {"a named pipe", [](const std::string& path) { MakeFifo(path); }, "no save"},
      {"a folder", [](const std::string& path) { fs::create_directories(path); }, "no save"},
      {"a link to a device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); }, "no save"},
      {"20 GB", [](const std::string& path) { MakeSparse(path, "", off_t{20} << 30); },
       "offered, refused: @ is over 64 KB, the limit for a save file; it is not loaded"},
      {"cut short", [](const std::string& path) { qvtest::WriteFile(path, std::string("\x08\x00\x05", 3)); },
       "offered, refused: "},
  };
  for (const SaveCase& c : kCases) {
    SCOPED_TRACE(c.what);
    Place p;
    const std::string game = p.Game("g.qvg", Header("Hostile", "tiles.bmp", "1", "1") + "01\r\n");
    const std::string save = p.program + "/system/Hostile.sav";
    fs::create_directories(p.program + "/system");
    c.make(save);
    std::string answer = qvtest::RunLimited([&] {
      qvtest::TestGame t(p.Script());
      qv::LoadGameFile(*t.game, game);
      if (!qv::SaveFileExists(*t.game)) return std::string("no save");
      bool restored = qv::RestoreFromSave(*t.game);
      std::string told;
      for (const auto& e : t.platform->EventsOf(qv::EventKind::Problem)) told += e.Text("text");
      return std::string(restored ? "offered, restored: " : "offered, refused: ") + told;
    }, kHeadroom);
    std::string expected = c.answer;
    if (size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, save);
    EXPECT_EQ(answer, expected);
  }
}

// Effects and tunes that cannot be played are silent; why is what /develop reports.
TEST(HostileFiles, EffectsAndTunes) {
  Place p;
  qvtest::WriteFile(p.dir + "/minute.wav", hostile::MinuteWav());
  qvtest::WriteFile(p.dir + "/claims.wav", hostile::ClaimingWav());
  qvtest::WriteFile(p.dir + "/cut.wav", hostile::CutWav());
  hostile::MakeLongWav(p.dir + "/long.wav");
  hostile::MakeLongMidi(p.dir + "/long.mid");
  qvtest::WriteFile(p.dir + "/cut.mid", hostile::CutMidi());
  for (const char* name : {"/pipe.wav", "/pipe.mid"}) MakeFifo(p.dir + name);
  for (const char* name : {"/folder.wav", "/folder.mid"}) fs::create_directory(p.dir + name);
  for (const char* name : {"/zero.wav", "/zero.mid"}) fs::create_symlink("/dev/zero", p.dir + name);
  for (const char* name : {"/loop.wav", "/loop.mid"}) MakeLoop(p.dir + name);
  struct Sound {
    const char* name;
    std::string why;
  };
  const Sound kEffects[] = {
      {"minute.wav", "longer than 60 s, the limit for an effect"},
      {"claims.wav", "plays 4410 frames"},  // a claim of 4 GB in its data chunk, 2205 samples there
      {"long.wav", "over 16 MB, the limit for an effect"},
      {"pipe.wav", "is a named pipe, not a file"},
      {"folder.wav", "is a folder, not a file"},
      {"zero.wav", "is a device, not a file"},
      {"loop.wav", "is a loop of symbolic links, not a file"},
  };
  for (const Sound& s : kEffects) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(qvtest::RunLimited([&] {
      qv::DiskFiles files;
      qv::EffectCache effects;
      std::string why;
      auto clip = effects.Get(files, p.dir + "/" + s.name, 44100, why);
      return clip ? "plays " + std::to_string(clip->size() / 2) + " frames" : why;
    }, kHeadroom), s.why);
  }
  {
    qv::DiskFiles files;
    qv::EffectCache effects;
    std::string why;
    EXPECT_FALSE(effects.Get(files, p.dir + "/cut.wav", 44100, why));
    EXPECT_FALSE(why.empty());
  }
  const Sound kTunes[] = {
      {"long.mid", "over 4 MB, the limit for a tune"},
      {"cut.mid", "truncated chunk"},
      {"pipe.mid", "is a named pipe, not a file"},
      {"folder.mid", "is a folder, not a file"},
      {"zero.mid", "is a device, not a file"},
      {"loop.mid", "is a loop of symbolic links, not a file"},
  };
  for (const Sound& s : kTunes) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(qvtest::RunLimited([&] {
      qv::DiskFiles files;
      qv::MidiSong song;
      std::string why;
      return qv::ReadMidiFile(files, p.dir + "/" + s.name, song, &why) ? std::string("plays") : why;
    }, kHeadroom), s.why);
  }
}
