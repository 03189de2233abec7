/*
 * Runs the replay tool as a child process and judges it by its exit status and the JSON lines it
 * prints. For the recorded runs the printed lines go through ParseLine into StreamLine values, and
 * FirstDifference compares these with the golden file that ParseGolden reads back; GoldenText
 * writes that file in a shorter form, so writer and reader must stay inverse to each other. The
 * other tests look at the raw lines: refused options, a dropped game, timing output, prompt output
 * and verification of the recorded sessions. Each run gets a new program folder, so no run finds
 * files from an earlier one.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/session_script.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, as an empty one matches everywhere and
// the loop would not end.
void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

// One printed line: its turn, whether it is a state line, and its other
// members as name and JSON text, in order.
struct StreamLine {
  long turn = 0;
  bool state = false;
  // Turn and state are kept out of this list, so two states can be compared member by member
  // without the turn number making them differ.
  std::vector<std::pair<std::string, std::string>> members;
};

// Splits a one-line JSON object into its top-level members, values kept as
// their text so a comparison is exact to the byte.
StreamLine ParseLine(const std::string& line) {
  StreamLine out;
  // Starts behind the opening brace, on the quote of the first key.
  size_t i = 1;
  // Expects i on an opening quote and leaves it just past the closing one. A backslash skips the
  // character after it, so an escaped quote does not end the string.
  auto skipString = [&] {
    for (++i; i < line.size() && line[i] != '"'; ++i)
      if (line[i] == '\\') ++i;
    ++i;
  };
  while (i < line.size() && line[i] == '"') {
    size_t keyStart = i + 1;
    skipString();
    std::string name = line.substr(keyStart, i - 1 - keyStart);
    size_t valueStart = ++i;  // past the colon
    // The value ends at a comma or closing bracket outside any nesting. In {"a":[1,2],"b":3} the
    // comma between 1 and 2 is met at depth 1 and passed over, the one after the bracket at depth
    // 0 ends the value [1,2].
    for (int depth = 0; i < line.size(); ++i) {
      char c = line[i];
      // Strings are jumped over whole, so commas and brackets inside them do not count. The step
      // back makes up for the loop's own increment.
      if (c == '"') { skipString(); --i; continue; }
      if (c == '[' || c == '{') ++depth;
      // The depth drops only after the comparison: a bracket met at depth 0 is the brace that
      // closes the whole object, others close something inside the value.
      if ((c == ']' || c == '}') && depth-- == 0) break;
      if (c == ',' && depth == 0) break;
    }
    std::string value = line.substr(valueStart, i - valueStart);
    if (name == "turn") out.turn = std::stol(value);
    else if (name == "state") out.state = true;
    else out.members.emplace_back(std::move(name), std::move(value));
    // Past the comma to the next key, or past the final brace, which ends the outer loop.
    ++i;
  }
  return out;
}

std::string LineText(const StreamLine& l) {
  std::string out = "{\"turn\":" + std::to_string(l.turn) + (l.state ? ",\"state\":true" : "");
  for (const auto& [name, value] : l.members) out += ",\"" + name + "\":" + value;
  return out + "}";
}

// The golden form: event lines as printed; the first state line whole, each
// later one with only the members that changed since the state before it.
std::string GoldenText(const std::vector<StreamLine>& stream, const std::string& header) {
  std::string out = header;
  // Points into the stream, which stays unchanged here. Event lines do not move it, so a state is
  // compared with the last state even when events lie between them.
  const StreamLine* previous = nullptr;
  for (const auto& l : stream) {
    if (!l.state || !previous) {
      out += LineText(l) + "\n";
      if (l.state) previous = &l;
      continue;
    }
    StreamLine changed{l.turn, true, {}};
    // Members are compared by position, name and value together. If turn 2 differs from turn 1
    // only in frameCount, its line is {"turn":2,"state":true,"frameCount":2}; a state with no
    // change still gets a line with its turn.
    for (size_t m = 0; m < l.members.size(); ++m)
      if (m >= previous->members.size() || previous->members[m] != l.members[m]) changed.members.push_back(l.members[m]);
    out += LineText(changed) + "\n";
    previous = &l;
  }
  return out;
}

// Undoes GoldenText: the running state takes over each changed member and every state line gets a
// full copy of it. New names go to the end, so the order is that of first appearance. A member
// that vanished from a later state would live on here, which the read-back check in update mode
// reports.
std::vector<StreamLine> ParseGolden(const std::string& text) {
  std::vector<StreamLine> stream;
  std::vector<std::pair<std::string, std::string>> state;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    StreamLine l = ParseLine(line);
    if (l.state) {
      for (auto& [name, value] : l.members) {
        auto it = std::find_if(state.begin(), state.end(), [&](const auto& m) { return m.first == name; });
        if (it == state.end()) state.emplace_back(name, value);
        else it->second = value;
      }
      l.members = state;
    }
    stream.push_back(std::move(l));
  }
  return stream;
}

// The first line where the streams part, with the members that differ.
std::string FirstDifference(const std::vector<StreamLine>& want, const std::vector<StreamLine>& got) {
  for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    if (i >= want.size()) return "extra line after the recorded end: " + LineText(got[i]);
    if (i >= got.size()) return "run ended before turn " + std::to_string(want[i].turn) + ": missing " + LineText(want[i]);
    const StreamLine& w = want[i];
    const StreamLine& g = got[i];
    if (w.turn == g.turn && w.state == g.state && w.members == g.members) continue;
    // Only two states of the same turn are worth a member-by-member list; for events or shifted
    // turns both lines are shown whole.
    if (!w.state || !g.state || w.turn != g.turn)
      return "line " + std::to_string(i + 1) + ", turn " + std::to_string(w.turn) + ":\n  recorded " + LineText(w) +
             "\n  now      " + LineText(g);
    std::string out = "state of turn " + std::to_string(w.turn) + " differs:";
    auto find = [](const StreamLine& l, const std::string& name) -> std::string {
      for (const auto& [n, v] : l.members)
        if (n == name) return v;
      // Cannot be mistaken for a real value, since JSON text never starts with a parenthesis.
      return "(absent)";
    };
    for (const auto& [name, value] : w.members)
      if (find(g, name) != value) out += "\n  " + name + ": recorded " + value + ", now " + find(g, name);
    for (const auto& [name, value] : g.members)
      if (find(w, name) == "(absent)") out += "\n  " + name + ": recorded (absent), now " + value;
    return out;
  }
  return {};
}

}  // namespace

TEST(Replay, PrintsOneStateLinePerTurn) {
  int status = -1;
  auto lines = qvtest::RunReplayTool({"--program-dir", qvtest::MakeTempDir(), "--turns", "3", "--state", "all"}, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find("\"turn\":" + std::to_string(i + 1) + ",\"state\":true"), std::string::npos) << lines[i];
    // The comma in the searched text closes the number, so a count of 1 is not found in 10.
    EXPECT_NE(lines[i].find("\"frameCount\":" + std::to_string(i + 1) + ","), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("\"mode\":1,"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("\"caption\":\"Quorvelin\""), std::string::npos) << lines[i];
  }
}

// Each tests/recordings/NAME.args (one argument a line, the game path relative to
// the repository) must reach the clear sequence without a failure, and every
// line it prints (states after every turn, events) must match NAME.stream.
// QV_UPDATE_REPLAYS=1 writes the streams anew: only for a change meant to
// alter the recorded runs.
TEST(Replay, RecordedSampleGameSolutions) {
  fs::path dir = fs::path(qvtest::SourceDir()) / "tests" / "recordings";
  const bool update = std::getenv("QV_UPDATE_REPLAYS") != nullptr;
  int found = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".args") continue;
    ++found;
    std::string programDir = qvtest::MakeTempDir();
    std::vector<std::string> args = {"--program-dir", programDir, "--state", "all", "--log"};
    qv::SessionScript session = qv::ParseSessionScript(qvtest::ReadFile(entry.path().string()));
    for (const qv::SessionItem& item : session.options) {
      args.push_back(item.option);
      if (item.hasValue) args.push_back(item.value);
    }
    std::vector<std::string> commandLine;
    // Made absolute from the source folder, so the test does not depend on the folder it is
    // started in.
    for (const std::string& word : session.words) commandLine.push_back((fs::path(qvtest::SourceDir()) / word).generic_string());
    args.push_back("--");
    args.insert(args.end(), commandLine.begin(), commandLine.end());
    int status = -1;
    auto lines = qvtest::RunReplayTool(args, &status);
    std::string name = entry.path().stem().string();
    EXPECT_EQ(status, 0) << name;
    bool cleared = false;
    std::vector<StreamLine> stream;
    for (auto l : lines) {
      EXPECT_EQ(l.find("\"event\":\"failure\""), std::string::npos) << name << ": " << l;
      EXPECT_EQ(l.find("\"event\":\"msgbox\""), std::string::npos) << name << ": " << l;
      if (l.find("\"state\":true") != std::string::npos && l.find("\"mode\":7,") != std::string::npos) cleared = true;
      // The folders differ from run to run and machine to machine.
      ReplaceAll(l, programDir, "<program>");
      // Comes after the program folder: if that lay inside the source folder, replacing this one
      // first would break up its path and it would no longer be found.
      ReplaceAll(l, qvtest::SourceDir(), "<source>");
      stream.push_back(ParseLine(l));
    }
    EXPECT_TRUE(cleared) << name << " never reached the clear sequence";
    fs::path golden = dir / (name + ".stream");
    if (update) {
      std::string text = GoldenText(stream, "# " + name + ".args through quorvelin-replay --state all --log; after the "
                                            "first state line, a state line holds only what changed\n");
      qvtest::WriteFile(golden.string(), text);
      // Reads the new text back and compares it with the run itself, so a stream that the
      // shortened form cannot express fails here and not in the next normal run.
      ASSERT_EQ(FirstDifference(ParseGolden(text), stream), "") << name << ": the stream does not read back";
      continue;
    }
    ASSERT_TRUE(fs::exists(golden)) << golden << " is missing";
    std::string difference = FirstDifference(ParseGolden(qvtest::ReadFile(golden.string())), stream);
    EXPECT_EQ(difference, "") << name << ": the run departs from " << golden.filename().string() << "\n" << difference;
  }
  if (found == 0) GTEST_SKIP() << "no recorded replays";
}

TEST(Replay, DropLoadsAGameOnTheTitleInItsTurn) {
  int status = -1;
  std::string game = qvtest::FixturesDir() + "/play_run.qvg";
  // The drop is set for turn 2, so the state of turn 1 must still show the title's caption.
  auto lines = qvtest::RunReplayTool({"--program-dir", qvtest::MakeTempDir(), "--turns", "2", "--drop", game + "@2", "--state",
                          "1", "--state", "2"},
                         &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"caption\":\"Quorvelin\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"caption\":\"Play Run\""), std::string::npos) << lines[1];
}

TEST(Replay, RefusesBadTurnsCountsAndRanges) {
  const std::vector<std::vector<std::string>> refused = {
      {"--hold", "Down@0-20"}, {"--hold", "Down@5-4"}, {"--tap", "X@0"},       {"--close", "0"},
      {"--inactive", "0-3"},   {"--inactive", "3-2"},  {"--drop", "a.qvg@0"}, {"--state", "0"},
      {"--shot", "0:a.png"},   {"--turns", "-1"},      {"--turns", "x"},       {"--turns", "99999999999999999999"},
      {"--seed", "-1"},        {"--tap", "F13@1"},     {"--hold", "256@1-2"},  {"--verify"},
      {"--turns"},             {"--turn-work", "slowly"},
  };
  for (const auto& options : refused) {
    std::vector<std::string> args = {"--program-dir", qvtest::MakeTempDir(), "--turns", "2"};
    // The tested option goes last, so that --verify and --turns without a value really have
    // nothing after them.
    args.insert(args.end(), options.begin(), options.end());
    std::string shown;
    for (const auto& o : options) shown += o + " ";
    int status = -1;
    auto lines = qvtest::RunReplayTool(args, &status);
    EXPECT_EQ(status, 2) << shown;
    EXPECT_TRUE(lines.empty()) << shown;
  }
  int status = -1;
  // Ranges include both ends, so 1-1 and 2-2 are the shortest valid ones, while 5-4 above is
  // refused.
  qvtest::RunReplayTool({"--program-dir", qvtest::MakeTempDir(), "--turns", "2", "--hold", "Down@1-1", "--inactive", "2-2"},
                        &status);
  EXPECT_EQ(status, 0) << "a range of one turn";
}

// Timing the turns tells their mean work on standard error and leaves the game as it was; paced,
// each turn's sleep is slept for real.
TEST(Replay, TimedTurnsTellTheirWorkAndPlayTheSameGame) {
  auto run = [](std::vector<std::string> extra) {
    std::vector<std::string> args = {"--program-dir", qvtest::MakeTempDir(), "--turns", "9", "--state", "all"};
    args.insert(args.end(), extra.begin(), extra.end());
    int status = -1;
    auto lines = qvtest::RunReplayTool(args, &status, true);
    EXPECT_EQ(status, 0);
    return lines;
  };
  const auto plain = run({});
  ASSERT_EQ(plain.size(), 9u);
  for (const std::string how : {"back-to-back", "paced"}) {
    const auto started = std::chrono::steady_clock::now();
    auto lines = run({"--turn-work", how});
    const auto spent = std::chrono::steady_clock::now() - started;
    // Nine state lines and the timing report, which comes last and is taken off before the
    // comparison with the plain run.
    ASSERT_EQ(lines.size(), 10u) << how;
    const std::string told = lines.back();
    lines.pop_back();
    EXPECT_EQ(lines, plain) << how;
    EXPECT_EQ(told.rfind("quorvelin-replay: a turn's own work ", 0), 0u) << told;
    // Nine turns are run, but the report counts eight.
    EXPECT_NE(told.find(" ms over 8 turns (" + std::string(how == std::string("paced") ? "paced" : "back to back") + ")"),
              std::string::npos)
        << told;
    if (how == std::string("paced")) {
      // At least 25 ms a turn, 225 ms for the nine. Only a lower bound is checked, since a busy
      // machine may take longer.
      EXPECT_GE(spent, std::chrono::milliseconds(9 * 25));
    }
  }
}

#ifndef _WIN32  // a pipe watched with poll() on a forked child
// A program reading the output sees each line when it is written, long before the run ends.
TEST(Replay, EachLineIsOutAsSoonAsItIsWritten) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  // Both strings are built before the fork, so the child has only plain system calls to make
  // before it becomes the tool.
  std::string tool = std::string(QV_BINARY_DIR) + "/quorvelin-replay", dir = qvtest::MakeTempDir();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    close(out[0]);
    // So many turns that the run does not end while the test waits: a line held back in a buffer
    // until exit would not arrive in time.
    execl(tool.c_str(), tool.c_str(), "--program-dir", dir.c_str(), "--turns", "100000000", "--state", "1",
          static_cast<char*>(nullptr));
    // Reached only if the tool could not be started. Unlike exit, this runs no exit handlers and
    // flushes no buffers copied from the test program.
    _exit(127);
  }
  // With the parent's write end still open, read would never report the end of the output if the
  // child died early.
  close(out[1]);
  pollfd ready{out[0], POLLIN, 0};
  std::string got;
  char buf[4096];
  // Each wait lasts at most 10 s. A read may bring only part of a line, so the pieces are gathered
  // until a newline is there.
  while (got.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  // The run would go on for long, so it is killed first; waiting for it then returns soon and
  // leaves no zombie process.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  EXPECT_NE(got.find("{\"turn\":1,\"state\":true"), std::string::npos) << got;
}
#endif

// The committed solutions are recorded sessions: each verifies against its own
// final state from the source folder, wherever that folder lies.
TEST(Replay, RecordedSampleGameSolutionsVerify) {
  const fs::path before = fs::current_path();
  // The working folder belongs to the whole test process, so it is put back at the end. The checks
  // in between are EXPECT, which do not leave the test before that.
  fs::current_path(qvtest::SourceDir());
  for (const char* name : {"meadow", "caverns", "skyfort"}) {
    int status = -1;
    qvtest::RunReplayTool(
        {"--program-dir", qvtest::MakeTempDir(), "--verify", std::string("tests/recordings/") + name + ".args"}, &status);
    EXPECT_EQ(status, 0) << name;
  }
  fs::current_path(before);
}
