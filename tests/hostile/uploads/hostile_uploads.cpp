// hostile_uploads OUT: the hostile files of the desktop's tables that a browser
// can be given, written into OUT (a folder a case), and OUT/cases.json with what
// the desktop shows for each, found by giving it the same files: the page's test
// (web/test/hostile.mjs) uploads or drops each one and expects the same.
//
// A named pipe, a device and a loop of symbolic links are left out: a browser
// reads none of them, so no page can be given one. Neither can IndexedDB hold
// them; its cases are the configuration and saves as a folder, too long or cut.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "app/json_text.h"
#include "archive/hostile_archives.h"
#include "core/keys.h"
#include "data/game_file.h"
#include "hostile/hostile_makers.h"
#include "loop/main_loop.h"
#include "platform/jpeg_maker.h"
#include "support/test_game.h"

namespace fs = std::filesystem;
using hostile::Header;

namespace {

// A map that plays: the player starts in a room with the goal at the right.
const std::string kMap =
    "0202020202020202020202020202\r\n0202020204020202020202020202\r\n0202020202020202020202020202\r\n"
    "0200000001050000000000050002\r\n0202020202020202020202020202\r\n";

std::string Tiles() { return qvtest::ReadFile(qvtest::FixturesDir() + "/play_tiles.bmp"); }

struct Upload {
  std::string what;
  std::string via;     // "open": the Open button's file input; "drop": dropped on the page; "dialog": Open on the title
  std::string chosen;  // the file the player loads, in the case's folder
  std::function<void(const std::string& dir)> make;
  std::vector<std::string> given = {};  // what the page is given, in the case's folder; all its files when empty
  bool play = false;                    // a good game: it loads and plays
};

// A run of the page whose system/ holds `name` at its start (nothing when empty), given a game
// for `flow`: "load" chooses Load on the title, "save" plays and quick-saves.
struct Stored {
  std::string what;
  std::string name;
  std::function<void(const std::string& path)> make;
  std::string flow = "";
  std::string title = "Hostile";  // of the game given
};

// What the desktop showed and told, message boxes as caption and text; the folder the case's
// files are in is "<folder>" there, the program folder's system/ "<system>", as the page's differ.
struct Shown {
  std::vector<std::pair<std::string, std::string>> boxes;
  std::vector<std::string> problems;
  std::vector<std::string> writes;  // files written or removed, as "write PATH" or "delete PATH"
  size_t dialogs = 0;               // open dialogs asked, each answered with Cancel
  std::string title;
};

std::string Placeless(std::string text, const std::string& folder, const std::string& system) {
  for (const auto& [path, name] : {std::pair{folder, "<folder>"}, std::pair{system, "<system>"}})
    for (size_t at = text.find(path); !path.empty() && at != std::string::npos; at = text.find(path)) text.replace(at, path.size(), name);
  return text;
}

// The desktop (the headless platform) running `script`, or `load` in its place.
Shown RunDesktop(const qv::HeadlessScript& script, const std::string& folder, const std::function<void(qv::Game&)>& load = nullptr) {
  qvtest::TestGame t(script);
  Shown shown;
  if (load) load(t.gm());
  else qv::Main(t.gm());
  const std::string system = script.programDir + "/system";
  for (const auto& e : t.platform->EventsOf(qv::EventKind::MsgBox))
    shown.boxes.push_back({Placeless(e.Text("caption"), folder, system), Placeless(e.Text("text"), folder, system)});
  for (const auto& e : t.platform->EventsOf(qv::EventKind::Problem)) {
    if (script.maxTurns >= 0 && e.turn >= script.maxTurns) continue;  // at exit, which a page never reaches
    shown.problems.push_back(Placeless(e.Text("text"), folder, system));
  }
  for (const auto& e : t.platform->EventsOf(qv::EventKind::File))
    if ((script.maxTurns < 0 || e.turn < script.maxTurns) && e.Text("op") != "read")
      shown.writes.push_back(e.Text("op") + " " + Placeless(e.Text("path"), folder, system));
  shown.dialogs = t.platform->EventsOf(qv::EventKind::Dialog).size();
  if (t.g().gameLoaded) shown.title = t.g().gameTitle;
  return shown;
}

std::string JsonList(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (size_t i = 0; i < texts.size(); ++i) out += (i ? "," : "") + qv::JsonString(texts[i]);
  return out + "]";
}

std::string BoxesJson(const std::vector<std::pair<std::string, std::string>>& boxes) {
  std::string out = "[";
  for (size_t i = 0; i < boxes.size(); ++i)
    out += std::string(i ? "," : "") + "{\"caption\":" + qv::JsonString(boxes[i].first) +
           ",\"text\":" + qv::JsonString(boxes[i].second) + "}";
  return out + "]";
}

// game.qvg naming `tileset` as its tileset, with `tilesetBytes` as that file when given.
std::function<void(const std::string&)> GameWithTileset(const std::string& tileset, const std::string& tilesetBytes) {
  return [=](const std::string& dir) {
    qvtest::WriteFile(dir + "/game.qvg", Header("T", tileset, "1", "1") + "01\r\n");
    if (!tilesetBytes.empty()) qvtest::WriteFile(dir + "/" + tileset, tilesetBytes);
  };
}

std::function<void(const std::string&)> Archive(const std::string& name, const std::string& bytes) {
  return [=](const std::string& dir) { qvtest::WriteFile(dir + "/" + name, bytes); };
}

std::vector<Upload> Uploads() {
  std::vector<Upload> cases = {
      {"16000000 x 1023 cells claimed over 32 MB", "open", "claim32.qvg",
       [](const std::string& dir) { qvtest::WriteFile(dir + "/claim32.qvg", hostile::ClaimingGame(16000000)); }},
      {"1000000 x 1023 cells claimed over 2 MB", "open", "claim2.qvg",
       [](const std::string& dir) { qvtest::WriteFile(dir + "/claim2.qvg", hostile::ClaimingGame(1000000)); }},
      {"a game file of 40 GB, nearly all a hole", "open", "huge.qvg",
       [](const std::string& dir) { hostile::MakeHugeGame(dir + "/huge.qvg"); }},
      {"a game file of 40 GB, chosen in the game's own Open dialog", "dialog", "huge.qvg",
       [](const std::string& dir) { hostile::MakeHugeGame(dir + "/huge.qvg"); }},
      {"a game file cut inside its header", "open", "cut.qvg",
       [](const std::string& dir) { qvtest::WriteFile(dir + "/cut.qvg", hostile::CutGame()); }},
      {"a folder named as a game file", "drop", "folder.qvg", [](const std::string& dir) { fs::create_directory(dir + "/folder.qvg"); }},
      {"a bitmap of 1 KB claiming 30000 x 30000", "open", "game.qvg", GameWithTileset("big.bmp", hostile::HugeBmp())},
      {"a PNG claiming 30000 x 30000", "open", "game.qvg", GameWithTileset("big.png", hostile::HugePng())},
      {"a GIF claiming 65535 x 65535", "open", "game.qvg", GameWithTileset("big.gif", hostile::HugeGif())},
      {"a JPEG claiming 65500 x 65500", "open", "game.qvg", GameWithTileset("big.jpg", hostile::HugeJpeg())},
      {"an SVG of 30000 x 30000", "open", "game.qvg", GameWithTileset("big.svg", hostile::HugeSvg())},
      {"a PNG cut in half", "open", "game.qvg", GameWithTileset("cut.png", hostile::CutPng())},
      {"a CMYK JPEG", "open", "game.qvg",
       GameWithTileset("cmyk.jpg", qvtest::LibjpegBytes(JCS_CMYK, JCS_CMYK, 4, {255, 128, 0, 255}))},
      {"a picture of 97 MB", "open", "game.qvg",
       [](const std::string& dir) {
         GameWithTileset("long.bmp", "")(dir);
         hostile::MakeLongBmp(dir + "/long.bmp");
       }},
      {"a folder as the tileset, in a dropped folder", "drop", "ft/game.qvg",
       [](const std::string& dir) {
         fs::create_directories(dir + "/ft/folder.bmp");
         GameWithTileset("folder.bmp", "")(dir + "/ft");
       },
       {"ft"}},
      {"a ZIP with a member 32760 folders deep", "drop", "deep.zip", Archive("deep.zip", archivetest::DeepZip())},
      {"a ZIP with a game whose name climbs", "drop", "climb.zip",
       Archive("climb.zip", archivetest::ZipBytes({{"..\\..\\evil.qvg", Header("Evil", "tiles.bmp", "5", "14") + kMap},
                                                   {"../tiles.bmp", Tiles()}}))},
      {"a game behind 150 MB in its ZIP", "open", "big.zip",
       [](const std::string& dir) {
         hostile::Check(archivetest::WriteGameBehindPadding(dir + "/big.zip", Header("Packed", "tiles.bmp", "1", "1") + "01\r\n",
                                                            Tiles()),
                        dir + "/big.zip");
       }},
  };
  int n = 0;
  for (const archivetest::HostileArchive& a : archivetest::HostileArchives()) {
    const std::string name = std::string("hostile") + (std::string(a.what).find("LZH") != std::string::npos ? ".lzh" : ".zip");
    cases.push_back({std::string("an archive: ") + a.what, ++n % 2 ? "drop" : "open", name, Archive(name, a.bytes)});
  }
  // Last, as it plays: a good game whose effects and tune cannot be played, which stay silent.
  cases.push_back({"a game whose effects and tune cannot be played", "open", "sounds.qvg",
                   [](const std::string& dir) {
                     qvtest::WriteFile(dir + "/tiles.bmp", Tiles());
                     qvtest::WriteFile(dir + "/sounds.qvg", Header("Sounds", "tiles.bmp", "5", "14", "", "long.mid") + kMap);
                     qvtest::WriteFile(dir + "/jump.wav", hostile::MinuteWav());
                     qvtest::WriteFile(dir + "/stomp.wav", hostile::ClaimingWav());
                     qvtest::WriteFile(dir + "/clear.wav", hostile::CutWav());
                     hostile::MakeLongWav(dir + "/miss.wav");
                     hostile::MakeLongMidi(dir + "/long.mid");
                   },
                   {}, true});
  return cases;
}

std::vector<Stored> StoredCases() {
  auto folder = [](const std::string& path) { fs::create_directories(path); };
  // The limit is 64 KB; IndexedDB is given a megabyte, not the tables' gigabytes, which a test browser cannot hold.
  auto megabyte = [](const std::string& head) {
    return [head](const std::string& path) { qvtest::WriteFile(path, head + std::string((1u << 20) - head.size(), '\0')); };
  };
  return {
      {"a configuration that is a folder", "config.dat", folder},
      {"a configuration of a megabyte", "config.dat", megabyte("#FALSE#,#FALSE#")},
      {"a save that is a folder", "Hostile.sav", folder, "load"},
      {"a save of a megabyte", "Hostile.sav", megabyte(""), "load"},
      {"a save cut short", "Hostile.sav", [](const std::string& path) { qvtest::WriteFile(path, std::string("\x08\x00\x05", 3)); },
       "load"},
      // A quick save is the one file a game makes the player write; its name comes from the title.
      {"a quick save of a game", "", nullptr, "save"},
      {"a quick save of a game whose title leads out of system/", "", nullptr, "save", "../../evil"},
  };
}

// The files below `dir` as paths relative to it, folders with a '/' at the end.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.push_back(fs::relative(e.path(), dir).string() + (e.is_directory() ? "/" : ""));
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: hostile_uploads OUT\n";
    return 2;
  }
  const std::string out = fs::absolute(argv[1]).string();
  fs::create_directories(out);
  std::string json = "{\"uploads\":[\n";
  int n = 0;
  for (const Upload& c : Uploads()) {
    const std::string name = "u" + std::to_string(++n);
    const std::string dir = out + "/" + name;
    fs::create_directories(dir);
    c.make(dir);
    qv::HeadlessScript script;
    script.programDir = qvtest::MakeTempDir();
    Shown shown = RunDesktop(script, dir, [&](qv::Game& game) { qv::LoadGameFile(game, dir + "/" + c.chosen); });
    std::vector<std::string> given = c.given;
    if (given.empty())
      for (const auto& e : fs::directory_iterator(dir)) given.push_back(e.path().filename().string());
    std::sort(given.begin(), given.end());
    json += std::string(n > 1 ? ",\n" : "") + "{\"what\":" + qv::JsonString(c.what) + ",\"via\":\"" + c.via +
            "\",\"folder\":\"" + name + "\",\"given\":" + JsonList(given) + ",\"files\":" + JsonList(Listing(dir)) +
            ",\"messages\":" + BoxesJson(shown.boxes) + ",\"dialogs\":" + std::to_string(shown.dialogs) +
            ",\"problems\":" + JsonList(shown.problems) + ",\"loaded\":" + qv::JsonString(shown.title) + ",\"play\":" + (c.play ? "true" : "false") + "}";
  }
  json += "\n],\"stored\":[\n";
  n = 0;
  for (const Stored& c : StoredCases()) {
    const std::string name = "s" + std::to_string(++n);
    const std::string dir = out + "/" + name;
    fs::create_directories(dir);
    qvtest::WriteFile(dir + "/game.qvg", Header(c.title, "tiles.bmp", "5", "14") + kMap);
    qvtest::WriteFile(dir + "/tiles.bmp", Tiles());
    qv::HeadlessScript script;
    script.programDir = qvtest::MakeTempDir();
    fs::create_directories(script.programDir + "/system");
    if (c.make) {
      fs::create_directories(dir + "/system");
      c.make(dir + "/system/" + c.name);
      c.make(script.programDir + "/system/" + c.name);
    }
    // As the page is given it: the game dropped on the title, then Load chosen, or Start and the save key.
    if (!c.flow.empty()) script.drops.push_back({dir + "/game.qvg", 3});
    for (int vk : c.flow == "load" ? std::vector<int>{qv::kVkDown, qv::kVkSpace} : c.flow == "save" ? std::vector<int>{qv::kVkSpace, 'R'} : std::vector<int>{})
      script.taps.push_back({vk, static_cast<long>(10 + 20 * script.taps.size())});
    script.maxTurns = 60;
    Shown shown = RunDesktop(script, dir);
    json += std::string(n > 1 ? ",\n" : "") + "{\"what\":" + qv::JsonString(c.what) + ",\"folder\":\"" + name +
            "\",\"name\":" + qv::JsonString(c.name) + ",\"isFolder\":" + (c.make && fs::is_directory(dir + "/system/" + c.name) ? "true" : "false") +
            ",\"flow\":" + qv::JsonString(c.flow) + ",\"title\":" + qv::JsonString(c.title) + ",\"messages\":" + BoxesJson(shown.boxes) +
            ",\"dialogs\":" + std::to_string(shown.dialogs) + ",\"problems\":" + JsonList(shown.problems) +
            ",\"writes\":" + JsonList(shown.writes) + "}";
  }
  json += "\n]}\n";
  qvtest::WriteFile(out + "/cases.json", json);
  std::cout << out << "/cases.json\n";
  return 0;
}
