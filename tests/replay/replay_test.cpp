/*
 * Runs the built replay tool as a child process and judges it by its exit status and the lines it
 * prints, never by calling into the game. Most tests go through one helper that quotes the
 * arguments for a shell, waits for the tool to end and hands back its whole output. The recorded
 * solutions add a hash of their last state line, compared with a digest file beside the recording.
 * The final test starts the tool itself, since it must read output while the tool is still
 * running.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Makes one shell word of any text. Inside single quotes only the quote itself is special, so it
// closes the word, adds an escaped quote and reopens: a'b becomes 'a'\''b'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs the replay tool and returns its output lines and exit status.
std::vector<std::string> RunReplay(const std::vector<std::string>& args, int* status) {
  std::string cmd = Quote(std::string(QV_BINARY_DIR) + "/quorvelin-replay");
  for (const auto& a : args) cmd += " " + Quote(a);
  FILE* p = popen(cmd.c_str(), "r");
  std::vector<std::string> lines;
  if (!p) return lines;
  std::string line;
  char buf[65536];
  // A line longer than the buffer arrives in pieces, so pieces are joined until one ends in a
  // newline. Only then is the line kept, without its newline.
  while (fgets(buf, sizeof buf, p)) {
    line += buf;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  int rc = pclose(p);
  if (status) *status = WEXITSTATUS(rc);
  return lines;
}

// The recorded digests depend on both constants and on the xor coming before the multiply;
// changing any of them changes the digests. The product wraps modulo 2^64, and unsigned char keeps
// bytes above 127 from being sign-extended.
uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Pads to 16 lowercase digits, so 255 gives 00000000000000ff; the 17th byte holds the terminator.
std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

TEST(Replay, PrintsOneStateLinePerTurn) {
  int status = -1;
  auto lines = RunReplay({"--program-dir", qvtest::MakeTempDir(), "--turns", "3", "--state", "all"}, &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(lines[i].find("\"turn\":" + std::to_string(i + 1) + ",\"state\":true"), std::string::npos) << lines[i];
    // The comma after the number is part of the search, so frame 1 cannot be mistaken for 10.
    EXPECT_NE(lines[i].find("\"frameCount\":" + std::to_string(i + 1) + ","), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("\"mode\":1,"), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("\"caption\":\"Quorvelin\""), std::string::npos) << lines[i];
  }
}

// Each tests/replays/NAME.args (one argument a line, the game path relative to
// the repository) must reach the clear sequence without a failure, and its final
// state must match the digest recorded in NAME.digest.
TEST(Replay, RecordedSampleGameSolutions) {
  fs::path dir = fs::path(qvtest::SourceDir()) / "tests" / "replays";
  int found = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".args") continue;
    ++found;
    std::vector<std::string> args = {"--program-dir", qvtest::MakeTempDir(), "--state", "all", "--log"};
    std::ifstream in(entry.path());
    std::string word;
    std::vector<std::string> commandLine;
    while (std::getline(in, word)) {
      if (word.empty() || word[0] == '#') continue;
      // An option line is split at its first space only, so a value may itself contain spaces:
      // "--drop my game.qvg@2" gives "--drop" and "my game.qvg@2". An option without a space is
      // passed as a single argument.
      if (word.rfind("--", 0) == 0) {
        auto space = word.find(' ');
        args.push_back(word.substr(0, space));
        if (space != std::string::npos) args.push_back(word.substr(space + 1));
      } else {
        commandLine.push_back((fs::path(qvtest::SourceDir()) / word).string());
      }
    }
    args.push_back("--");
    args.insert(args.end(), commandLine.begin(), commandLine.end());
    int status = -1;
    auto lines = RunReplay(args, &status);
    std::string name = entry.path().stem().string();
    EXPECT_EQ(status, 0) << name;
    bool cleared = false;
    std::string last;
    for (const auto& l : lines) {
      EXPECT_EQ(l.find("\"event\":\"failure\""), std::string::npos) << name << ": " << l;
      EXPECT_EQ(l.find("\"event\":\"msgbox\""), std::string::npos) << name << ": " << l;
      // Event lines stop here, so last ends up as the final state line even if events are printed
      // after it.
      if (l.find("\"state\":true") == std::string::npos) continue;
      if (l.find("\"mode\":7,") != std::string::npos) cleared = true;
      last = l;
    }
    EXPECT_TRUE(cleared) << name << " never reached the clear sequence";
    std::string digest = qvtest::ReadFile((dir / (name + ".digest")).string());
    while (!digest.empty() && (digest.back() == '\n' || digest.back() == '\r')) digest.pop_back();
    // The program folder is a fresh temp folder each run; the digest leaves it out.
    auto folder = last.find("\"gameFolder\":");
    // Cuts from the member's name up to the next comma. The commas on both sides stay, and the
    // digest is taken over the text in that form.
    std::string stable = last.substr(0, folder) + last.substr(last.find(',', folder + 1));
    EXPECT_EQ(Hex(Fnv1a(stable)), digest) << name << " final state changed:\n" << stable;
  }
  // A folder without recordings is reported as skipped, so it does not look like a pass.
  if (found == 0) GTEST_SKIP() << "no recorded replays";
}

TEST(Replay, DropLoadsAGameOnTheTitleInItsTurn) {
  int status = -1;
  std::string game = qvtest::FixturesDir() + "/play_run.qvg";
  auto lines = RunReplay({"--program-dir", qvtest::MakeTempDir(), "--turns", "2", "--drop", game + "@2", "--state",
                          "1", "--state", "2"},
                         &status);
  EXPECT_EQ(status, 0);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("\"caption\":\"Quorvelin\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("\"caption\":\"Play Run\""), std::string::npos) << lines[1];
}

TEST(Replay, RefusesTurnsBelowOneAndBackwardRanges) {
  // Turns count from 1, so a 0 in any option is refused, as is a range whose end lies before its
  // start.
  const std::vector<std::vector<std::string>> refused = {
      {"--hold", "Down@0-20"}, {"--hold", "Down@5-4"}, {"--tap", "X@0"},       {"--close", "0"},
      {"--inactive", "0-3"},   {"--inactive", "3-2"},  {"--drop", "a.qvg@0"}, {"--state", "0"},
      {"--shot", "0:a.png"},
  };
  for (const auto& options : refused) {
    std::vector<std::string> args = {"--program-dir", qvtest::MakeTempDir(), "--turns", "2"};
    args.insert(args.end(), options.begin(), options.end());
    int status = -1;
    auto lines = RunReplay(args, &status);
    EXPECT_EQ(status, 2) << options[0] << " " << options[1];
    // No state line may appear: the refusal has to come before the first turn is played.
    EXPECT_TRUE(lines.empty()) << options[0] << " " << options[1];
  }
  int status = -1;
  // The counterpart: equal ends form a valid range, so the check must refuse only an end below the
  // start.
  RunReplay({"--program-dir", qvtest::MakeTempDir(), "--turns", "2", "--hold", "Down@1-1", "--inactive", "2-2"},
            &status);
  EXPECT_EQ(status, 0) << "a range of one turn";
}

// A program reading the output sees each line when it is written, long before the run ends.
TEST(Replay, EachLineIsOutAsSoonAsItIsWritten) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  std::string tool = std::string(QV_BINARY_DIR) + "/quorvelin-replay", dir = qvtest::MakeTempDir();
  pid_t pid = fork();
  if (pid == 0) {
    // Standard output becomes a pipe, which the C library buffers in full by default, so a line
    // that is not flushed would stay inside the tool.
    dup2(out[1], 1);
    close(out[0]);
    // Only turn 1 prints a state, and the turn count is far too large to finish during the wait.
    // No later output or normal exit can push the line out.
    execl(tool.c_str(), tool.c_str(), "--program-dir", dir.c_str(), "--turns", "100000000", "--state", "1",
          static_cast<char*>(nullptr));
    // Reached only if execl fails; _exit keeps the child from running on as a second copy of the
    // test program.
    _exit(127);
  }
  // With the parent's copy of the write end closed, read returns 0 once the child is gone.
  close(out[1]);
  pollfd ready{out[0], POLLIN, 0};
  std::string got;
  char buf[4096];
  // Ends at the first newline, at the end of the output, or when 10 seconds pass without new data.
  while (got.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  EXPECT_NE(got.find("{\"turn\":1,\"state\":true"), std::string::npos) << got;
}
