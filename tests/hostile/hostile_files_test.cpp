// Files made to hurt, of every kind a game or the program reads: each gives
// its message at once, in a child process whose memory is held far below what
// the file claims, so a file that was again read, decoded or allocated as it
// claims would fail there (or be killed) instead of answering. The files that
// are only bytes are the same on every system; what stands in a file's place
// (a folder, a named pipe, a device, a link, a file held elsewhere) is made in
// the form the system has.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "loop/main_loop.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "hostile/hostile_makers.h"
#include "platform/common/effects.h"
#include "platform/common/midi.h"
#include "platform/disk_files.h"
#include "support/test_game.h"

namespace fs = std::filesystem;

namespace {

// Every case runs with this much memory beyond what the test program holds.
constexpr size_t kHeadroom = 256u << 20;

using hostile::Header;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// A folder of games with the fixture tileset, and a program folder.
struct Place {
  Place() : dir(qvtest::MakeTempDir()), program(qvtest::MakeTempDir()) {
    fs::copy_file(qvtest::FixturesDir() + "/play_tiles.bmp", dir + "/tiles.bmp");
    fs::create_directories(program + "/system");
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
  // Loads the game in a TestGame of its own and reports the first message box. A load that fails
  // without a box gives "no message", so a silent failure cannot pass for a success.
  qvtest::TestGame t(place.Script());
  qv::LoadGameFile(*t.game, path);
  auto boxes = t.platform->EventsOf(qv::EventKind::MsgBox);
  if (boxes.empty()) return t.g().gameLoaded ? "loaded" : "no message";
  // The first line is the failure; the plain words after it are the loader tests' concern.
  const std::string& text = boxes.front().Text("text");
  // With no line break in the text, find gives npos and substr keeps the whole of it.
  return text.substr(0, text.find('\n'));
}

// What the program tells of its configuration at start, and whether it runs on with the defaults.
std::string ConfigurationTold(const Place& place) {
  qv::HeadlessScript s = place.Script();
  s.maxTurns = 3;
  qvtest::TestGame t(s);
  t.game->g.soundOn = true;
  qv::Main(*t.game);
  std::string told;
  for (const auto& e : t.platform->EventsOf(qv::EventKind::Problem)) told += e.Text("text");
  return told + (t.g().soundOn ? " | defaults" : " | read");
}

// Whether the save of the game "Hostile" is offered, whether it restores, and what was told.
std::string SaveTold(Place& place) {
  const std::string game = place.Game("g.qvg", Header("Hostile", "tiles.bmp", "1", "1") + "01\r\n");
  qvtest::TestGame t(place.Script());
  qv::LoadGameFile(*t.game, game);
  if (!qv::SaveFileExists(*t.game)) return std::string("no save");
  bool restored = qv::RestoreFromSave(*t.game);
  std::string told;
  for (const auto& e : t.platform->EventsOf(qv::EventKind::Problem)) told += e.Text("text");
  return std::string(restored ? "offered, restored: " : "offered, refused: ") + told;
}

// Why an effect or a tune is silent, or that it plays.
std::string EffectTold(const std::string& path) {
  qv::DiskFiles files;
  qv::EffectCache effects;
  std::string why;
  auto clip = effects.Get(files, path, 44100, why);
  return clip ? "plays " + std::to_string(clip->size() / 2) + " frames" : why;
}
std::string TuneTold(const std::string& path) {
  qv::DiskFiles files;
  qv::MidiSong song;
  std::string why;
  return qv::ReadMidiFile(files, path, song, &why) ? std::string("plays") : why;
}

// Every kind of file the program reads, each at its place in a Place.
enum class Kind { Game, Tileset, Configuration, Save, Effect, Tune };
struct KindOf {
  Kind kind;
  const char* name;
};
constexpr KindOf kKinds[] = {{Kind::Game, "a game"},          {Kind::Tileset, "a tileset"}, {Kind::Configuration, "the configuration"},
                             {Kind::Save, "a save"},          {Kind::Effect, "an effect"},  {Kind::Tune, "a tune"}};
// Kinds read from any path the user gives, not only from a name in a folder.
bool ReadFromAnyPath(Kind k) { return k == Kind::Game || k == Kind::Effect || k == Kind::Tune; }

std::string PlaceOf(const Place& p, Kind k) {
  switch (k) {
    case Kind::Game: return p.dir + "/hostile.qvg";
    case Kind::Tileset: return p.dir + "/hostile.bmp";
    case Kind::Configuration: return p.program + "/system/config.dat";
    case Kind::Save: return p.program + "/system/Hostile.sav";
    case Kind::Effect: return p.dir + "/hostile.wav";
    case Kind::Tune: return p.dir + "/hostile.mid";
  }
  return {};
}

// What the program tells when it reads `path` as a file of kind `k`, in a child with its memory held.
std::string Told(Place& p, Kind k, const std::string& path) {
  return qvtest::RunLimited([&] {
    switch (k) {
      case Kind::Game: return LoadMessage(p, path);
      case Kind::Tileset:
        return LoadMessage(p, p.Game("with.qvg", Header("T", FileName(path), "1", "1") + "00\r\n"));
      case Kind::Configuration: return ConfigurationTold(p);
      case Kind::Save: return SaveTold(p);
      case Kind::Effect: return EffectTold(path);
      case Kind::Tune: return TuneTold(path);
    }
    return std::string();
  }, kHeadroom);
}

// What the program tells when something that is no file stands at `path` as a file of kind `k`:
// `detail` says what it is ("is a folder, not a file").
std::string ToldOfNoFile(Kind k, const std::string& path, const std::string& detail) {
  switch (k) {
    case Kind::Game:
    case Kind::Tileset: return "75 ： Path/File access error (" + FileName(path) + " " + detail + ")";
    case Kind::Configuration: return path + " " + detail + "; the settings start from their defaults | defaults";
    case Kind::Save: return "no save";
    case Kind::Effect:
    case Kind::Tune: return detail;
  }
  return {};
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
  const std::string cut = p.Game("cut.qvg", hostile::CutGame());
  // A name Windows once kept for a device is a file like any other.
  // Written by the program's own files, as the C run time would take the name for the console.
  const std::string reserved = p.dir + "/con.qvg";
  ASSERT_EQ(qv::DiskFiles().WriteFileAtomically(reserved, Header("Reserved", "tiles.bmp", "1", "1") + "00\r\n"), 0);
  fs::create_directory(p.dir + "/folder.qvg");
  const Case kCases[] = {
      {"a fine game", fine, "loaded"},
      {"16000000 x 1023 cells claimed over 32 MB of empty lines", claim32,
       "7 ： Out of memory (claim32.qvg, line 1: 16000000 x 1023 cells, over the limit of 16777216)"},
      {"1000000 x 1023 cells claimed over 2 MB", claim2,
       "7 ： Out of memory (claim2.qvg, line 1: 1000000 x 1023 cells, over the limit of 16777216)"},
      {"40 GB, nearly all a hole", p.dir + "/huge.qvg",
       "7 ： Out of memory (huge.qvg is over 64 MB, the limit for a game file)"},
      {"cut inside its header", cut, "62 ： Input past end of file (cut.qvg, line 1)"},
      {"named as a device once was", reserved, "loaded"},
      {"a folder named with its slash", p.dir + "/folder.qvg/",
       "75 ： Path/File access error (folder.qvg/ is a folder, not a file)"},
#ifdef _WIN32
      // The device namespace's way to a drive's folder leads to files, and is no device.
      {"a fine game through \\\\.\\C:\\", "//./" + fine, "loaded"},
      // A device's old name alone is a name in the current folder, as every name is.
      {"NUL, given alone", "NUL", "53 ： File not found (NUL)"},
#endif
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
      {"97 MB", gameWith("long.bmp"), "7 ： Out of memory (long.bmp is over 96 MB, the limit for a picture file)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qvtest::RunLimited([&] { return LoadMessage(p, c.path); }, kHeadroom), c.answer);
  }
}

// The configuration is read at start; one that cannot be is told, and the
// program runs on with the defaults. A save is ten small slots: a larger one
// is refused without being read.
TEST(HostileFiles, ConfigurationsAndSaves) {
  {
    Place p;
    const std::string config = PlaceOf(p, Kind::Configuration);
    hostile::MakeSparse(config, "#FALSE#,#FALSE#", uint64_t{1} << 30);
    EXPECT_EQ(Told(p, Kind::Configuration, config),
              config + " is over 64 KB, the limit for a configuration file; the settings start from their defaults | defaults");
  }
  struct SaveCase {
    const char* what;
    std::string bytes;
    uint64_t size;  // when larger, the rest a hole
    std::string answer;
  };
  const SaveCase kSaves[] = {
      {"20 GB", "", uint64_t{20} << 30, "offered, refused: @ is over 64 KB, the limit for a save file; it is not loaded"},
      {"cut short", std::string("\x08\x00\x05", 3), 0, "offered, refused: "},
  };
  for (const SaveCase& c : kSaves) {
    SCOPED_TRACE(c.what);
    Place p;
    const std::string save = PlaceOf(p, Kind::Save);
    hostile::MakeSparse(save, c.bytes, std::max<uint64_t>(c.size, c.bytes.size()));
    std::string expected = c.answer;
    if (size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, save);
    EXPECT_EQ(Told(p, Kind::Save, save), expected);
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
  struct Sound {
    const char* name;
    std::string why;
  };
  const Sound kEffects[] = {
      {"minute.wav", "longer than 60 s, the limit for an effect"},
      {"claims.wav", "plays 4410 frames"},  // a claim of 4 GB in its data chunk, 2205 samples there
      {"long.wav", "over 16 MB, the limit for an effect"},
  };
  for (const Sound& s : kEffects) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(Told(p, Kind::Effect, p.dir + "/" + s.name), s.why);
  }
  const std::string cutWhy = Told(p, Kind::Effect, p.dir + "/cut.wav");
  EXPECT_FALSE(cutWhy.empty());
  EXPECT_NE(cutWhy.rfind("plays", 0), 0u) << cutWhy;
  const Sound kTunes[] = {
      {"long.mid", "over 4 MB, the limit for a tune"},
      {"cut.mid", "truncated chunk"},
  };
  for (const Sound& s : kTunes) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(Told(p, Kind::Tune, p.dir + "/" + s.name), s.why);
  }
}

// A folder where a file is expected, for every kind of file.
TEST(HostileFiles, Folders) {
  for (const KindOf& k : kKinds) {
    SCOPED_TRACE(k.name);
    Place p;
    const std::string at = PlaceOf(p, k.kind);
    fs::create_directories(at);
    EXPECT_EQ(Told(p, k.kind, at), ToldOfNoFile(k.kind, at, "is a folder, not a file"));
  }
}

// A named pipe nobody writes to is never opened in a way that waits for a writer.
TEST(HostileFiles, NamedPipes) {
  for (const KindOf& k : kKinds) {
    if (!hostile::kPipesInFolders && !ReadFromAnyPath(k.kind)) continue;  // no name in a folder leads to one
    SCOPED_TRACE(k.name);
    Place p;
    const std::string pipe = hostile::MakePipe(PlaceOf(p, k.kind));
    EXPECT_EQ(Told(p, k.kind, pipe), ToldOfNoFile(k.kind, pipe, "is a named pipe, not a file"));
  }
}

// Devices that never end, block or are a whole disk, given where a file is
// expected: read as no file, and never written as one.
TEST(HostileFiles, Devices) {
  for (const std::string& device : hostile::Devices()) {
    EXPECT_EQ(qv::DiskFiles().WriteFileAtomically(device, "written"), 75) << device;
    for (const KindOf& k : kKinds) {
      if (!ReadFromAnyPath(k.kind)) continue;  // the others are names in folders: the links' test
      SCOPED_TRACE(device + " as " + k.name);
      Place p;
      EXPECT_EQ(Told(p, k.kind, device), ToldOfNoFile(k.kind, device, "is a device, not a file"));
    }
  }
}

// Links in a loop, and a link to a device, where a file is expected.
TEST(HostileFiles, SymbolicLinks) {
  struct Form {
    const char* what;
    std::function<std::string(const std::string& at)> make;
    std::string detail;
  };
  const Form kForms[] = {
      {"links in a loop", hostile::MakeLoop, "is a loop of symbolic links, not a file"},
      {"a link to a device", hostile::MakeDeviceLink, "is a device, not a file"},
  };
  for (const Form& f : kForms) {
    for (const KindOf& k : kKinds) {
      SCOPED_TRACE(std::string(f.what) + " as " + k.name);
      Place p;
      const std::string at = PlaceOf(p, k.kind);
      if (std::string why = f.make(at); !why.empty()) GTEST_SKIP() << why;
      EXPECT_EQ(Told(p, k.kind, at), ToldOfNoFile(k.kind, at, f.detail));
    }
  }
}

#ifdef _WIN32
// A file another program holds open, sharing it with nobody, is refused as a
// file the user may not read is on Linux, for every kind of file.
TEST(HostileFiles, FilesHeldElsewhere) {
  for (const KindOf& k : kKinds) {
    SCOPED_TRACE(k.name);
    Place p;
    const std::string at = PlaceOf(p, k.kind);
    qvtest::WriteFile(at, "held");
    hostile::HeldFile held(at);
    ASSERT_TRUE(held.held());
    std::string answer;
    switch (k.kind) {
      case Kind::Game:
      case Kind::Tileset: answer = "70 ： Permission denied (" + FileName(at) + ")"; break;
      case Kind::Configuration:
        answer = at + " cannot be read (70 Permission denied); the settings start from their defaults | defaults";
        break;
      case Kind::Save: answer = "offered, refused: " + at + " cannot be read (70 Permission denied); it is not loaded"; break;
      case Kind::Effect:
      case Kind::Tune: answer = "cannot be read"; break;
    }
    EXPECT_EQ(Told(p, k.kind, at), answer);
  }
}
#endif
