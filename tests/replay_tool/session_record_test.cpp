// Recorded sessions: what the recorder writes while the game plays replays to
// the same turns, and the replay tool writes a session's files where it may.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/session_recorder.h"
#include "app/session_script.h"
#include "core/keys.h"
#include "loop/main_loop.h"
#include "platform/headless/headless_platform.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct ReplayRun {
  int status = -1;
  std::vector<std::string> states;  // the state lines, in order
  std::string all;                  // everything printed, standard error included
};

ReplayRun Replay(const std::vector<std::string>& args) {
  ReplayRun run;
  for (const std::string& line : qvtest::RunReplayTool(args, &run.status, true)) {
    run.all += line + "\n";
    if (line.find("\"state\":true") != std::string::npos) run.states.push_back(line);
  }
  return run;
}

// A run of the small fixture game: start, run, jump, a tap, a focus loss
// with a key held across it, pause, resume, quick save and the clear.
qv::HeadlessScript PlayedRun(const std::string& programDir) {
  qv::HeadlessScript s;
  s.programDir = programDir;
  s.commandLine = qvtest::FixturesDir() + "/play_run.qvg";
  s.maxTurns = 230;
  s.seed = 4711;
  s.holds = {{qv::kVkSpace, 11, 12}, {qv::kVkRight, 14, 32}, {qv::kVkSpace, 20, 23}, {'Q', 36, 39},
             {qv::kVkRight, 45, 52},  {'R', 55, 57},           {'Q', 80, 83},          {'Q', 95, 98},
             {qv::kVkRight, 100, 160}};
  s.taps = {{qv::kVkLeft, 44}, {qv::kVkSpace, 110}};
  s.inactive = {{25, 29}};
  s.closeTurns = {200};
  return s;
}

// The script the recorder writes for a session played on a scripted platform,
// the recorder between it and the game as it sits on the real one.
std::string RecordedScript(const qv::HeadlessScript& played) {
  qv::HeadlessPlatform inner(played);
  inner.keepEvents = false;
  qv::SessionRecorder recorder(inner, [&inner] { return inner.caption(); });
  recorder.NoteStartFiles();
  {
    qv::Game game(recorder.parts());
    game.observer = &recorder;
    qv::Main(game);
  }
  return recorder.Script();
}

std::vector<std::string> ScriptArguments(const qv::HeadlessScript& s) {
  auto name = [](int vk) { return qv::ReplayKeyName(vk); };
  std::vector<std::string> a = {"--turns", std::to_string(s.maxTurns), "--seed", std::to_string(s.seed)};
  for (const auto& h : s.holds) a.insert(a.end(), {"--hold", name(h.vk) + "@" + std::to_string(h.from) + "-" + std::to_string(h.to)});
  for (const auto& t : s.taps) a.insert(a.end(), {"--tap", name(t.vk) + "@" + std::to_string(t.turn)});
  for (const auto& r : s.inactive) a.insert(a.end(), {"--inactive", std::to_string(r.from) + "-" + std::to_string(r.to)});
  for (long t : s.closeTurns) a.insert(a.end(), {"--close", std::to_string(t)});
  return a;
}

}  // namespace

// The recorder sits between the game and a scripted platform, as it sits on
// the real one; its script must replay every turn's state as the game had it.
TEST(SessionRecord, ARecordedRunReplaysTurnByTurnAndVerifies) {
  const std::string recordDir = qvtest::MakeTempDir();
  const std::string script = RecordedScript(PlayedRun(recordDir));
  EXPECT_NE(script.find("--seed 4711\n"), std::string::npos) << script;
  EXPECT_NE(script.find("--inactive 25-29\n"), std::string::npos) << script;
  EXPECT_NE(script.find("--hold Right@37-37\n"), std::string::npos) << script;  // the press latched across the focus loss
  EXPECT_NE(script.find("--hold R@55-57\n"), std::string::npos) << script;
  EXPECT_NE(script.find("--close 200\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n# final {\"turn\":"), std::string::npos) << script;
  const std::string file = qvtest::MakeTempDir() + "/run.args";
  qvtest::WriteFile(file, script);

  std::vector<std::string> original = {"--program-dir", qvtest::MakeTempDir(), "--state", "all"};
  for (const auto& a : ScriptArguments(PlayedRun(""))) original.push_back(a);
  original.insert(original.end(), {"--", qvtest::FixturesDir() + "/play_run.qvg"});
  ReplayRun want = Replay(original);
  ReplayRun got = Replay({"--program-dir", qvtest::MakeTempDir(), "--state", "all", file});
  ASSERT_EQ(want.status, 0) << want.all;
  ASSERT_EQ(got.status, 0) << got.all;
  ASSERT_GT(want.states.size(), 100u);
  EXPECT_NE(want.states.back().find("\"mode\":7,"), std::string::npos) << "the run never reached the clear";
  ASSERT_EQ(got.states.size(), want.states.size());
  for (size_t i = 0; i < want.states.size(); ++i) ASSERT_EQ(got.states[i], want.states[i]) << "turn " << i + 1;

  ReplayRun verified = Replay({"--program-dir", qvtest::MakeTempDir(), "--verify", file});
  EXPECT_EQ(verified.status, 0) << verified.all;
}

// The configuration and save files the session started with come back in an
// empty program folder, and only inside its system folder.
TEST(SessionRecord, TheSessionsFilesAreWrittenIntoSystemOnly) {
  const std::string config = "#TRUE#,#FALSE#,90,88,37,39,40,38,81,82,\"\"\r\n";
  const std::string dir = qvtest::MakeTempDir();
  std::vector<std::string> args = {"--program-dir", dir, "--turns", "2", "--state", "2", "--config-record",
                                   qv::EncodeBase64(config)};
  // Any title the player can save under: a leading dot, none at all, a colon.
  std::vector<std::string> names = {"Play Run.sav", ".x.sav", ".sav", "a:b.sav"};
#ifdef _WIN32
  names.pop_back();  // no Windows file name holds a colon
#endif
  for (const std::string& name : names) args.insert(args.end(), {"--save-file", name + ":" + qv::EncodeBase64(name)});
  ReplayRun run = Replay(args);
  ASSERT_EQ(run.status, 0) << run.all;
  EXPECT_EQ(qvtest::ReadFile(dir + "/system/config.dat"), config);
  for (const std::string& name : names) EXPECT_EQ(qvtest::ReadFile(dir + "/system/" + name), name);
  ASSERT_EQ(run.states.size(), 1u);
  EXPECT_NE(run.states[0].find("\"keyJump\":90,"), std::string::npos) << run.states[0];

  const std::pair<const char*, const char*> refused[] = {
      {"--save-file", "../escape.sav:c2F2ZWQ="}, {"--save-file", "sub/a.sav:c2F2ZWQ="},
      {"--save-file", "config.dat:c2F2ZWQ="},    {"--save-file", "..sav:c2F2ZWQ="},
      {"--save-file", "a\x01.sav:c2F2ZWQ="},     {"--save-file", "a.sav:not base64!"},
      {"--save-file", "a.sav"},                  {"--system-file", "../escape.sav.qvg:c2F2ZWQ="},
      {"--system-file", "/abs/x.qvg:c2F2ZWQ="},   {"--system-file", "a/../../escape.qvg:c2F2ZWQ="},
      {"--system-file", "config.dat:c2F2ZWQ="},  {"--system-file", "Play Run.sav:c2F2ZWQ="},
  };
  for (const auto& [option, bad] : refused) {
    const std::string other = qvtest::MakeTempDir();
    ReplayRun run = Replay({"--program-dir", other + "/inner", "--turns", "1", option, bad});
    EXPECT_EQ(run.status, 2) << bad << ": " << run.all;
    EXPECT_FALSE(fs::exists(other + "/escape.sav")) << bad;
    EXPECT_FALSE(fs::exists(other + "/inner/system")) << bad;
  }
}

// A recording comes from anyone: a line that is no part of a session is refused
// by its number before anything runs or is written.
TEST(SessionRecord, ARecordingHoldsOnlyWhatASessionIs) {
  const std::string out = qvtest::MakeTempDir();
  const std::string lines[] = {"--shot 1:" + out + "/shot.png", "--program-dir " + out + "/elsewhere",
                               "--state all",                    "--log",
                               "--edit",                         "--new",
                               "--verify " + out + "/other.args", "--mouse 1,1@1",
                               "--state-map",                    "--no-such-option",
                               "--turns",                        "--seed -4"};
  for (const std::string& line : lines) {
    const std::string file = out + "/bad.args";
    qvtest::WriteFile(file, qvtest::FixturesDir() + "/play_run.qvg\n--turns 2\n" + line + "\n# final {}\n");
    const std::string dir = qvtest::MakeTempDir();
    ReplayRun run = Replay({"--program-dir", dir, file});
    EXPECT_EQ(run.status, 2) << line << ": " << run.all;
    EXPECT_NE(run.all.find(file + ":3: "), std::string::npos) << line << ": " << run.all;
    EXPECT_TRUE(run.states.empty()) << line;
    EXPECT_FALSE(fs::exists(out + "/shot.png")) << line;
    EXPECT_FALSE(fs::exists(out + "/elsewhere")) << line;
    EXPECT_FALSE(fs::exists(dir + "/system")) << line;
  }
}

// What the user gives wins over what the recording says, whatever the order of the arguments.
TEST(SessionRecord, TheUsersOptionsWinOverTheRecordings) {
  const std::string file = qvtest::MakeTempDir() + "/long.args";
  qvtest::WriteFile(file, qvtest::FixturesDir() + "/play_run.qvg\n--turns 50\n--close 40\n");
  const std::string dir = qvtest::MakeTempDir();
  ReplayRun run = Replay({"--state", "all", "--turns", "3", "--program-dir", dir, file});
  ASSERT_EQ(run.status, 0) << run.all;
  EXPECT_EQ(run.states.size(), 3u) << run.all;
  EXPECT_TRUE(fs::exists(dir + "/system/config.dat")) << "the session ran elsewhere";
  ASSERT_FALSE(run.states.empty());
  EXPECT_NE(run.states[0].find("\"caption\":\"Play Run\""), std::string::npos) << run.states[0];
}

#ifndef _WIN32  // run from a shell in the recording's folder
// A session that started without a configuration or a save says so: it
// verifies again and again in fresh folders, and a folder that has them since
// is refused rather than taken for the start.
TEST(SessionRecord, FilesAbsentAtTheStartAreRecordedAsAbsent) {
  const std::string recordDir = qvtest::MakeTempDir();
  const std::string script = RecordedScript(PlayedRun(recordDir));
  EXPECT_NE(script.find("\n--config-record absent\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n--save-file Play Run.sav:absent\n"), std::string::npos) << script;
  const std::string file = qvtest::MakeTempDir() + "/run.args";
  qvtest::WriteFile(file, script);

  // No program folder given: a fresh one each time, and nothing left in the current folder.
  const std::string here = qvtest::MakeTempDir();
  const std::string tool = qvtest::ShellQuote(QV_BINARY_DIR "/quorvelin-replay");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(std::system(("cd " + qvtest::ShellQuote(here) + " && " + tool + " " + qvtest::ShellQuote(file) +
                           " --verify >/dev/null 2>&1").c_str()),
              0)
        << "run " << i + 1;
  }
  EXPECT_TRUE(fs::is_empty(here));

  const std::string dir = qvtest::MakeTempDir();
  EXPECT_EQ(Replay({"--program-dir", dir, "--verify", file}).status, 0);
  ReplayRun again = Replay({"--program-dir", dir, "--verify", file});
  EXPECT_EQ(again.status, 2) << again.all;
  EXPECT_NE(again.all.find("is not the one the session started with"), std::string::npos) << again.all;
}
#endif

// Saves under any title the player writes are part of the start, a colon or a leading dot included.
TEST(SessionRecord, SavesOfEveryUsableTitleAreRecorded) {
  const std::string recordDir = qvtest::MakeTempDir();
#ifdef _WIN32
  const std::vector<std::string> names = {".sav", ".x.sav", "Play Run.sav"};  // no Windows file name holds a colon
#else
  const std::vector<std::string> names = {".sav", ".x.sav", "a:b.sav", "Play Run.sav"};
#endif
  for (const std::string& name : names) qvtest::WriteFile(recordDir + "/system/" + name, "bytes of " + name);
  qv::HeadlessScript s = PlayedRun(recordDir);
  s.maxTurns = 20;
  const std::string script = RecordedScript(s);
  for (const std::string& name : names)
    EXPECT_NE(script.find("\n--save-file " + name + ":" + qv::EncodeBase64("bytes of " + name) + "\n"), std::string::npos)
        << name << "\n" << script;
  const std::string file = qvtest::MakeTempDir() + "/saves.args";
  qvtest::WriteFile(file, script);
  ReplayRun verified = Replay({"--verify", file});
  EXPECT_EQ(verified.status, 0) << verified.all;
}

// The start game the configuration names goes with the session, so a replay
// in an empty folder starts from it too.
TEST(SessionRecord, TheConfiguredStartGameIsCarried) {
  const std::string recordDir = qvtest::MakeTempDir();
  for (const char* f : {"play_run.qvg", "play_tiles.bmp"})
    qvtest::WriteFile(recordDir + "/system/start/" + f, qvtest::ReadFile(qvtest::FixturesDir() + "/" + f));
  qvtest::WriteFile(recordDir + "/system/config.dat", "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"start\\play_run.qvg\"\r\n");
  qv::HeadlessScript s;
  s.programDir = recordDir;
  s.maxTurns = 30;
  s.holds = {{qv::kVkSpace, 11, 12}, {qv::kVkRight, 14, 25}};
  const std::string script = RecordedScript(s);
  EXPECT_NE(script.find("\n--system-file start/play_run.qvg:"), std::string::npos) << script;
  EXPECT_NE(script.find("\n--system-file start/play_tiles.bmp:"), std::string::npos) << script;
  EXPECT_NE(script.find("\"gameFolder\":\"<program>/system/start/\""), std::string::npos) << script;
  EXPECT_NE(script.find("\"gameTitle\":\"Play Run\""), std::string::npos) << script;
  const std::string file = qvtest::MakeTempDir() + "/start.args";
  qvtest::WriteFile(file, script);
  ReplayRun verified = Replay({"--verify", file});
  EXPECT_EQ(verified.status, 0) << verified.all;
}

// The command line reads back as it was, whatever it begins with.
TEST(SessionRecord, TheCommandLineReadsBackAsItWas) {
  for (const std::string commandLine : {"games/a.qvg", "/develop", "#hash.qvg", "--dashes.qvg", "-- both", "-x.qvg"}) {
    qv::SessionScript read = qv::ParseSessionScript(qv::CommandLineLine(commandLine) + "\n--turns 3\n");
    ASSERT_EQ(read.words.size(), 1u) << commandLine;
    EXPECT_EQ(read.words[0], commandLine);
    ASSERT_EQ(read.options.size(), 1u) << commandLine;
    EXPECT_EQ(read.options[0].line, 2);
  }
}

#ifndef _WIN32  // owners of files and folders, a POSIX system's
// A program folder someone else could have prepared is not used.
TEST(SessionRecord, FoldersOthersControlAreRefused) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> prepare;
    bool needsRoot;
  } cases[] = {
      {"program folder writable by all", [](const std::string& d) { fs::permissions(d, fs::perms::others_write, fs::perm_options::add); }, false},
      {"system writable by all",
       [](const std::string& d) {
         fs::create_directories(d + "/system");
         fs::permissions(d + "/system", fs::perms::others_write, fs::perm_options::add);
       },
       false},
      {"system owned by another user",
       [](const std::string& d) {
         fs::create_directories(d + "/system");
         ASSERT_EQ(::chown((d + "/system").c_str(), 65534, 65534), 0);
       },
       true},
      {"system a link another user owns",
       [](const std::string& d) {
         fs::create_directories(d + "/theirs");
         fs::create_symlink(d + "/theirs", d + "/system");
         ASSERT_EQ(::lchown((d + "/system").c_str(), 65534, 65534), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    if (c.needsRoot && ::geteuid() != 0) continue;
    const std::string dir = qvtest::MakeTempDir();
    c.prepare(dir);
    ReplayRun run = Replay({"--program-dir", dir, "--turns", "2", "--close", "1", "--", qvtest::FixturesDir() + "/play_run.qvg"});
    EXPECT_EQ(run.status, 2) << c.name << ": " << run.all;
    EXPECT_NE(run.all.find("not using it as the program folder"), std::string::npos) << c.name << ": " << run.all;
    EXPECT_FALSE(fs::exists(dir + "/system/config.dat")) << c.name;
    EXPECT_FALSE(fs::exists(dir + "/theirs/config.dat")) << c.name;
  }
}
#endif

TEST(SessionRecord, TheFirstDifferingFieldIsNamed) {
  const std::string base = R"({"turn":9,"state":true,"mode":4,"bouncerX":[10,20,30],"keyReadyFrame":{"32":5},"caption":"A"})";
  const struct {
    std::string replayed, expected;
  } cases[] = {
      {base, ""},
      {R"({"turn":9,"state":true,"mode":5,"bouncerX":[10,21,30],"keyReadyFrame":{"32":5},"caption":"A"})",
       "mode: recorded 4, replayed 5"},
      {R"({"turn":9,"state":true,"mode":4,"bouncerX":[10,21,30],"keyReadyFrame":{"32":5},"caption":"A"})",
       "bouncerX[1]: recorded 20, replayed 21"},
      {R"({"turn":9,"state":true,"mode":4,"bouncerX":[10,20],"keyReadyFrame":{"32":5},"caption":"A"})",
       "bouncerX[2]: recorded 30, replayed (absent)"},
      {R"({"turn":9,"state":true,"mode":4,"bouncerX":[10,20,30],"keyReadyFrame":{},"caption":"A"})",
       "keyReadyFrame.32: recorded 5, replayed (absent)"},
      {R"({"turn":9,"state":true,"mode":4,"bouncerX":[10,20,30],"keyReadyFrame":{"32":5},"caption":"A,B"})",
       "caption: recorded \"A\", replayed \"A,B\""},
      {R"({"turn":8,"state":true,"mode":4,"bouncerX":[10,20,30],"keyReadyFrame":{"32":5},"caption":"A"})",
       "turn: recorded 9, replayed 8"},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::FirstStateDifference(base, c.replayed, {}), c.expected) << c.replayed;
  EXPECT_EQ(qv::FirstStateDifference(base, cases[1].replayed, {"mode"}), "bouncerX[1]: recorded 20, replayed 21");
}
