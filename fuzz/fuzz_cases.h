// One fuzz input, run the way the program meets it: the game-file loader, the
// configuration reader, the save restore and a few hundred frames of play.
// The fuzz targets and the regression tests share these, so a minimised crash
// input replays here exactly as the fuzzer ran it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/game.h"
#include "core/keyboard.h"
#include "loop/main_loop.h"
#include "data/config_file.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "gfx/drawing.h"
#include "platform/headless/headless_platform.h"
#include "play/play_frame.h"
#include "screens/result.h"
#include "play/stage_start.h"
#include "screens/pause.h"
#include "screens/title.h"

namespace qvfuzz {

namespace fs = std::filesystem;

// What one input did, for the oracles of the fuzzers and the tests' expectations.
struct Outcome {
  std::vector<qv::HeadlessEvent> messages;  // message boxes shown, in order
  std::vector<int> frameFailures;     // failure number of every failed frame
  bool loaded = false;                // a game is loaded after the input
  long framesRun = 0;
};

// A private folder: the game folder with the fixture tileset beside the game
// file, and the program folder with its system/ folder.
struct Workspace {
  explicit Workspace(const std::string& fixturesDir) {
    std::string pattern = (fs::temp_directory_path() / "qvfuzz-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) std::abort();
    dir = buf.data();
    fs::copy_file(fixturesDir + "/play_tiles.bmp", dir + "/play_tiles.bmp");
    fs::create_directory(dir + "/system");
    fixtures = fixturesDir;
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  std::string GamePath() const { return dir + "/game.qvg"; }
  std::string SystemDir() const { return dir + "/system"; }
  // Every input starts without saves or configuration left by the one before.
  void ClearSystemFolder() const {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(SystemDir(), ec)) fs::remove_all(entry.path(), ec);
  }

  std::string dir;
  std::string fixtures;
};

inline void WriteBytes(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// A headless platform and a game with the start values of start-up.
struct Session {
  explicit Session(const Workspace& ws) : platform(MakeScript(ws)), game(platform) {
    platform.keepEvents = false;
    platform.onEvent = [this](const qv::HeadlessEvent& e) {
      if (e.kind == qv::EventKind::MsgBox) outcome.messages.push_back(e);
    };
    SetStartValues();
  }

  static qv::HeadlessScript MakeScript(const Workspace& ws) {
    qv::HeadlessScript script;
    script.programDir = ws.dir;
    return script;
  }

  void SetStartValues() {
    qv::SetStartValues(game);
    game.g.frameCount = 100;
  }

  // Runs a screen routine as the frame loop does: a failure ends it for this frame.
  void RunScreen(void (*routine)(qv::Game&)) {
    try {
      routine(game);
    } catch (const qv::RuntimeFailure& f) {
      outcome.frameFailures.push_back(f.number);
    }
  }

  qv::HeadlessPlatform platform;
  qv::Game game;
  Outcome outcome;
};

// ---- frames: bytes -> a small map and a key script ----

// Input layout: rows, cols, time limit, walk period, flags, four physics
// values (used when flags bit 0 is set), then one tile byte per cell, then
// one key byte per frame (repeated when the input runs out). Flags bit 1
// puts a wall round the map, as the sample games have, so that play gets
// past the edge of the map, where every frame fails.
struct FrameScript {
  int rows = 1, cols = 1;
  int timeLimit = 0, walkPeriod = 0;
  bool customPhysics = false;
  bool walled = false;
  int physics[4] = {qv::kDefaultMaxRunSpeed, qv::kDefaultMaxFallSpeed, qv::kDefaultJumpSpeed, qv::kDefaultStompBounce};
  std::vector<int> cells;
  std::vector<uint8_t> keys;
};

constexpr int kMaxMapSide = 12;
constexpr long kFrames = 400;

// Mostly the codes with a meaning (empty, start, wall, hazard, enemies, goal),
// sometimes a decoration from -9 to 99.
inline int TileCodeOf(uint8_t b) {
  if (b < 200) return b % 7;
  int code = -9 + (b - 200) * 2;
  return code > 99 ? 99 : code;
}

inline void Wall(FrameScript& s) {
  std::vector<int> walled(static_cast<size_t>((s.rows + 2) * (s.cols + 2)), qv::kTileWall);
  for (int r = 0; r < s.rows; ++r)
    for (int c = 0; c < s.cols; ++c)
      walled[static_cast<size_t>((r + 1) * (s.cols + 2) + c + 1)] = s.cells[static_cast<size_t>(r * s.cols + c)];
  s.cells = std::move(walled);
  s.rows += 2;
  s.cols += 2;
}

inline FrameScript DecodeFrameScript(const uint8_t* data, size_t size) {
  FrameScript s;
  size_t pos = 0;
  auto next = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
  s.rows = 1 + next() % kMaxMapSide;
  s.cols = 1 + next() % kMaxMapSide;
  s.timeLimit = next() * 4;
  s.walkPeriod = next() % 8;
  uint8_t flags = next();
  s.customPhysics = (flags & 1) != 0;
  s.walled = (flags & 2) != 0;
  for (int& v : s.physics) {
    int8_t raw = static_cast<int8_t>(next());
    if (s.customPhysics) v = raw;
  }
  for (int i = 0; i < s.rows * s.cols; ++i) s.cells.push_back(TileCodeOf(next()));
  while (pos < size) s.keys.push_back(data[pos++]);
  if (s.walled) Wall(s);
  return s;
}

inline std::string CellText(int code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%2d", code);
  return buf;
}

inline std::string GameFileText(const FrameScript& s) {
  std::string t = "\"Fuzz Frames\",\"fuzz\",\"play_tiles.bmp\"," + std::to_string(s.timeLimit) + "," +
                  std::to_string(s.walkPeriod) + "," + std::to_string(s.rows) + "," + std::to_string(s.cols) +
                  ",\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"null.mid\"\r\n";
  for (int r = 0; r < s.rows; ++r) {
    for (int c = 0; c < s.cols; ++c) t += CellText(s.cells[static_cast<size_t>(r * s.cols + c)]);
    t += "\r\n";
  }
  if (!s.customPhysics) return t;
  t += "16\r\n1,0\r\n";
  const char* colours[7] = {"255,255,255", "0,0,0", "255,255,255", "128,128,128", "255,0,0", "0,0,255", "100,100,100"};
  for (const char* c : colours) t += std::string(c) + "\r\n";
  for (int v : s.physics) t += std::to_string(v) + ",";
  t += "\"\",\"\"\r\n";
  return t;
}

// The eight key bits of one frame: jump, left, right, down, up, pause, save,
// and the window losing focus.
inline void ApplyKeys(Session& s, uint8_t bits) {
  const qv::GameGlobals& g = s.game.g;
  const int keys[7] = {g.keyJump, g.keyLeft, g.keyRight, g.keyDown, g.keyUp, g.keyPause, g.keySave};
  for (int i = 0; i < 7; ++i) s.platform.SetKey(keys[i], (bits >> i) & 1);
  s.platform.SetActive(((bits >> 7) & 1) == 0);
}

// One turn's dispatch as the frame loop makes it, for the modes of a stage.
// Back on the title, the stage starts again as "Start" would.
inline bool RunFrame(Session& s) {
  qv::GameGlobals& g = s.game.g;
  switch (g.mode) {
    case qv::ModePlay: s.RunScreen(qv::PlayFrame); break;
    case qv::ModeClearHit:
    case qv::ModeTimeUpHit:
    case qv::ModeMissHit:
    case qv::ModeClearShown:
    case qv::ModeTimeUpShown:
    case qv::ModeMissShown: s.RunScreen(qv::ResultFrame); break;
    case qv::ModePause: s.RunScreen(qv::PauseFrame); break;
    case qv::ModeTitle:
      if (!qv::StartStage(s.game, false)) return false;
      g.mode = qv::ModePlay;
      break;
    default: return false;
  }
  g.frameCount += 1;
  s.outcome.framesRun += 1;
  return true;
}

inline Outcome RunFrames(const Workspace& ws, const uint8_t* data, size_t size) {
  ws.ClearSystemFolder();
  FrameScript script = DecodeFrameScript(data, size);
  std::string text = GameFileText(script);
  WriteBytes(ws.GamePath(), reinterpret_cast<const uint8_t*>(text.data()), text.size());
  Session s(ws);
  qv::LoadGameFile(s.game, ws.GamePath());
  s.outcome.loaded = s.game.g.gameLoaded == 1;
  if (!s.outcome.loaded) return s.outcome;
  if (!qv::StartStage(s.game, false)) return s.outcome;
  s.game.g.mode = qv::ModePlay;
  for (long frame = 0; frame < kFrames; ++frame) {
    s.platform.PumpEvents();
    ApplyKeys(s, script.keys.empty() ? 0 : script.keys[static_cast<size_t>(frame) % script.keys.size()]);
    if (!RunFrame(s)) break;
  }
  return s.outcome;
}

// ---- the game file ----

inline Outcome RunGameFile(const Workspace& ws, const uint8_t* data, size_t size) {
  ws.ClearSystemFolder();
  WriteBytes(ws.GamePath(), data, size);
  Session s(ws);
  qv::LoadGameFile(s.game, ws.GamePath());
  s.outcome.loaded = s.game.g.gameLoaded == 1;
  if (!s.outcome.loaded) return s.outcome;
  // What a loaded game brings (menu style, skin, physics, map) then meets the
  // title screen and a few play frames.
  s.RunScreen(qv::TitleFrame);
  if (!qv::StartStage(s.game, false)) return s.outcome;
  s.game.g.mode = qv::ModePlay;
  for (int frame = 0; frame < 8; ++frame) {
    s.platform.PumpEvents();
    if (!RunFrame(s)) break;
  }
  return s.outcome;
}

// ---- the configuration file ----

inline Outcome RunConfig(const Workspace& ws, const uint8_t* data, size_t size, qv::GameGlobals* after = nullptr) {
  ws.ClearSystemFolder();
  Session s(ws);
  qv::ReadConfigFile(s.game, std::string(reinterpret_cast<const char*>(data), size));
  if (after) *after = s.game.g;
  return s.outcome;
}

// The record the configuration writer makes of what the reader took from
// `data`, and the fields the reader then takes from that record.
struct ConfigRoundTrip {
  qv::GameGlobals first, second;
  std::string written;
};

inline ConfigRoundTrip RoundTripConfig(const Workspace& ws, const uint8_t* data, size_t size) {
  ConfigRoundTrip r;
  ws.ClearSystemFolder();
  {
    Session s(ws);
    qv::ReadConfigFile(s.game, std::string(reinterpret_cast<const char*>(data), size));
    r.first = s.game.g;
    qv::WriteConfigFile(s.game);
  }
  std::ifstream in(ws.SystemDir() + "/config.dat", std::ios::binary);
  r.written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  Session s(ws);
  qv::ReadConfigFile(s.game, r.written);
  r.second = s.game.g;
  return r;
}

// ---- the save file ----

// The fixture game whose saves the save fuzzer feeds.
constexpr const char* kSaveGame = "play_save.qvg";

inline Outcome RunSave(const Workspace& ws, const uint8_t* data, size_t size) {
  ws.ClearSystemFolder();
  fs::copy_file(ws.fixtures + "/" + kSaveGame, ws.GamePath(), fs::copy_options::overwrite_existing);
  Session s(ws);
  qv::LoadGameFile(s.game, ws.GamePath());
  s.outcome.loaded = s.game.g.gameLoaded == 1;
  if (!s.outcome.loaded) return s.outcome;
  if (!qv::StartStage(s.game, false)) return s.outcome;
  WriteBytes(qv::SaveFilePath(s.game), data, size);
  // "Load" on the title: the restore, then play from the restored position.
  if (!qv::StartStage(s.game, true)) return s.outcome;
  s.game.g.mode = qv::ModePlay;
  for (int frame = 0; frame < 8; ++frame) {
    s.platform.PumpEvents();
    if (!RunFrame(s)) break;
  }
  return s.outcome;
}

}  // namespace qvfuzz
