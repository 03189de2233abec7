// Recorded sessions: what the recorder writes while the game plays replays to
// the same turns, and the replay tool writes a session's files where it may.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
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

// The status stays -1 until the tool's exit status is stored, so a run that never reported one
// cannot pass for success.
struct ReplayRun {
  int status = -1;
  std::vector<std::string> states;  // the state lines, in order
  std::string all;                  // everything printed, standard error included
};

// State lines go into both members: states is what the tests compare turn by turn, all is what a
// failed check prints.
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
  // The one schedule behind both sides of the comparison: the scripted platform plays it directly,
  // and ScriptArguments turns it into options for the tool.
  qv::HeadlessScript s;
  s.programDir = programDir;
  s.commandLine = qvtest::FixturesDir() + "/play_run.qvg";
  s.maxTurns = 230;
  s.seed = 4711;
  // The hold of Right over turns 14 to 32 spans the inactive turns 25 to 29, which makes the focus
  // loss happen with a key down. Moving either range apart from the other loses that case.
  s.holds = {{qv::kVkSpace, 11, 12}, {qv::kVkRight, 14, 32}, {qv::kVkSpace, 20, 23}, {'Q', 36, 39},
             {qv::kVkRight, 45, 52},  {'R', 55, 57},           {'Q', 80, 83},          {'Q', 95, 98},
             {qv::kVkRight, 100, 160}};
  s.taps = {{qv::kVkLeft, 44}, {qv::kVkSpace, 110}};
  s.inactive = {{25, 29}};
  s.closeTurns = {200};
  return s;
}

// Writes the schedule in the tool's own option syntax, so a hold of Right from 14 to 32 becomes
// "--hold Right@14-32". The program folder and the game path are left out; the caller adds them,
// which is why an empty folder will do for PlayedRun there.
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
  qv::HeadlessPlatform inner(PlayedRun(recordDir));
  inner.keepEvents = false;
  qv::SessionRecorder recorder(inner, [&inner] { return inner.caption(); });
  // Must come before the game runs: the session makes a quick save, and the recorder is to note
  // the files as they stood at the start.
  recorder.NoteStartFiles();
  {
    qv::Game game(recorder.parts());
    // The recorder has two links to the game: it supplies the platform parts the game is built
    // from, and as observer it is called after the turns. Both must be in place before Main.
    game.observer = &recorder;
    qv::Main(game);
  }
  // Read after the inner block, when Main has returned and the game is destroyed, so the script
  // covers the whole session.
  const std::string script = recorder.Script();
  EXPECT_NE(script.find("--seed 4711\n"), std::string::npos) << script;
  EXPECT_NE(script.find("--inactive 25-29\n"), std::string::npos) << script;
  // The schedule has no hold of Right at turn 37, so this line shows that the script is not a mere
  // copy of the schedule.
  EXPECT_NE(script.find("--hold Right@37-37\n"), std::string::npos) << script;  // the press latched across the focus loss
  EXPECT_NE(script.find("--hold R@55-57\n"), std::string::npos) << script;
  EXPECT_NE(script.find("--close 200\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n# final {\"turn\":"), std::string::npos) << script;
  const std::string file = qvtest::MakeTempDir() + "/run.args";
  qvtest::WriteFile(file, script);

  // The same session is replayed twice, once from the schedule as options and once from the
  // recorded script. Each run gets a fresh program folder, so no save or configuration passes from
  // one to the other.
  std::vector<std::string> original = {"--program-dir", qvtest::MakeTempDir(), "--state", "all"};
  for (const auto& a : ScriptArguments(PlayedRun(""))) original.push_back(a);
  original.insert(original.end(), {"--", qvtest::FixturesDir() + "/play_run.qvg"});
  ReplayRun want = Replay(original);
  ReplayRun got = Replay({"--program-dir", qvtest::MakeTempDir(), "--state", "all", file});
  ASSERT_EQ(want.status, 0) << want.all;
  ASSERT_EQ(got.status, 0) << got.all;
  // Guards the comparison below, which two empty or very short runs would also satisfy.
  ASSERT_GT(want.states.size(), 100u);
  EXPECT_NE(want.states.back().find("\"mode\":7,"), std::string::npos) << "the run never reached the clear";
  ASSERT_EQ(got.states.size(), want.states.size());
  // Stops at the first turn that differs, since the turns after it would mostly repeat the same
  // divergence.
  for (size_t i = 0; i < want.states.size(); ++i) ASSERT_EQ(got.states[i], want.states[i]) << "turn " << i + 1;

  // Here the tool does the checking itself, and its exit status alone carries the result.
  ReplayRun verified = Replay({"--program-dir", qvtest::MakeTempDir(), "--verify", file});
  EXPECT_EQ(verified.status, 0) << verified.all;
}

// The configuration and save files the session started with come back in an
// empty program folder, and only inside its system folder.
TEST(SessionRecord, TheSessionsFilesAreWrittenIntoSystemOnly) {
  const std::string config = "#TRUE#,#FALSE#,90,88,37,39,40,38,81,82,\"\"\r\n";
  const std::string dir = qvtest::MakeTempDir();
  // Each save is given as its file name, a colon and the contents in base64. The name may contain
  // a space, as in "Play Run.sav".
  ReplayRun run = Replay({"--program-dir", dir, "--turns", "2", "--state", "2", "--config-record", qv::EncodeBase64(config),
                    "--save-file", "Play Run.sav:" + qv::EncodeBase64("saved"),
                    "--save-file", ".sav:" + qv::EncodeBase64("untitled")});
  ASSERT_EQ(run.status, 0) << run.all;
  EXPECT_EQ(qvtest::ReadFile(dir + "/system/config.dat"), config);
  EXPECT_EQ(qvtest::ReadFile(dir + "/system/Play Run.sav"), "saved");
  EXPECT_EQ(qvtest::ReadFile(dir + "/system/.sav"), "untitled");  // the save of an empty title
  ASSERT_EQ(run.states.size(), 1u);
  // Finding 90 from the record in the running game shows that the configuration was in place
  // before the game read it, not just written to disk.
  EXPECT_NE(run.states[0].find("\"keyJump\":90,"), std::string::npos) << run.states[0];

  // The first four pair a bad name with a well-formed payload, so the name alone must cause the
  // refusal: a parent folder, a subfolder, another extension, and "..sav", one dot away from the
  // accepted ".sav". The last two have a payload that is not base64 and no payload at all.
  for (const char* bad : {"../escape.sav:c2F2ZWQ=", "sub/a.sav:c2F2ZWQ=", "config.dat:c2F2ZWQ=", "..sav:c2F2ZWQ=",
                                 "a.sav:not base64!", "a.sav"}) {
    const std::string other = qvtest::MakeTempDir();
    // The inner folder is not created by the test, so finding no system folder in it afterwards
    // shows that the refusal came before anything was written.
    ReplayRun refused = Replay({"--program-dir", other + "/inner", "--turns", "1", "--save-file", bad});
    EXPECT_EQ(refused.status, 2) << bad << ": " << refused.all;
    EXPECT_FALSE(fs::exists(other + "/escape.sav")) << bad;
    EXPECT_FALSE(fs::exists(other + "/inner/system")) << bad;
  }
}

TEST(SessionRecord, TheFirstDifferingFieldIsNamed) {
  const std::string base = R"({"turn":9,"state":true,"mode":4,"bouncerX":[10,20,30],"keyReadyFrame":{"32":5},"caption":"A"})";
  // The expected texts fix how a place is named: an array element by its index in brackets, an
  // object's member after a dot, and "(absent)" for a value the replayed line lacks. An empty text
  // means no difference. The "A,B" caption checks that a comma inside a string does not end the
  // value.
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
  // The base line is the recorded side in every case. The second case differs in both mode and
  // bouncerX[1], yet only mode is reported, because it comes first.
  for (const auto& c : cases) EXPECT_EQ(qv::FirstStateDifference(base, c.replayed, {}), c.expected) << c.replayed;
  // With mode in the list of ignored fields, the same pair of lines yields its next difference
  // instead.
  EXPECT_EQ(qv::FirstStateDifference(base, cases[1].replayed, {"mode"}), "bouncerX[1]: recorded 20, replayed 21");
}
