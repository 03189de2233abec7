// quorvelin --record in a real window on a private X server, driven with
// xdotool: the script it writes replays to the same final state.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "sdl/child_program.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace qvtest;

// Status and standard error of quorvelin-replay with `args` (a shell word list).
std::pair<int, std::string> Replay(const std::string& args) {
  // The order of the redirections matters: standard error is pointed at the pipe first, and only
  // then does standard output go to /dev/null. The other way round both streams would be discarded
  // and the returned text would be empty.
  FILE* p = popen((std::string(QV_BINARY_DIR) + "/quorvelin-replay " + args + " 2>&1 >/dev/null").c_str(), "r");
  std::string out;
  char buf[4096];
  while (p && fgets(buf, sizeof buf, p)) out += buf;
  // pclose waits for the tool to end and gives its wait status. When popen failed, the -1 becomes
  // exit status 255 on Linux, which matches neither the 0 nor the 1 the tests expect.
  int rc = p ? pclose(p) : -1;
  return {WEXITSTATUS(rc), out};
}

class Record : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip or a fatal failure in SetUp keeps the test body from running, so the tests can rely
    // on the display and the copied files.
    for (const char* tool : {"Xvfb", "xdotool", "xev"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    folder = MakeTempDir();
    fs::copy_file(QV_BINARY_DIR "/quorvelin", folder + "/quorvelin");
    // A small game whose goal is seven cells to the right of its start.
    for (const char* f : {"play_run.qvg", "play_tiles.bmp"}) fs::copy_file(FixturesDir() + "/" + f, folder + "/" + f);
    script = folder + "/session.args";
  }

  // Plays through the recorder: `steps` are xdotool command lines, "FOCUS-AWAY"
  // and "FOCUS-BACK" move the keyboard to another window and back.
  std::vector<std::string> Environment() const {
    return {"DISPLAY=" + display->name(), "GSETTINGS_BACKEND=memory", "SDL_AUDIODRIVER=dummy"};
  }

  // Starts the recording program and gives its window the keyboard.
  void StartRecording(std::string& window) {
    child = std::make_unique<Child>(
        std::vector<std::string>{folder + "/quorvelin", "--record", script, "--scale", "1", folder + "/play_run.qvg"},
        Environment());
    window = display->Run("xdotool search --sync --pid " + std::to_string(child->pid()));
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << "no window appeared";
    display->Run("xdotool windowfocus --sync " + window);
  }

  void RecordSession(const std::vector<std::string>& steps) {
    const std::vector<std::string> env = Environment();
    std::string window;
    ASSERT_NO_FATAL_FAILURE(StartRecording(window));
    std::unique_ptr<Child> other;
    std::string otherWindow;
    for (const std::string& step : steps) {
      if (step == "FOCUS-AWAY") {
        // Without a window manager another client's window takes the keyboard only when told to.
        other = std::make_unique<Child>(
            std::vector<std::string>{"/bin/sh", "-c", "exec xev -name qv-other-window >/dev/null"}, env);
        otherWindow = display->Run("xdotool search --sync --name qv-other-window");
        otherWindow = otherWindow.substr(0, otherWindow.find('\n'));
        ASSERT_FALSE(otherWindow.empty()) << "the other window did not appear";
        display->Run("xdotool windowfocus --sync " + otherWindow);
      } else if (step == "FOCUS-BACK") {
        display->Run("xdotool windowfocus --sync " + window);
      } else {
        display->Run("xdotool " + step, 10);
      }
    }
    child->Terminate();
    ASSERT_TRUE(child->WaitForExit(milliseconds(5000))) << "still running after SIGTERM";
    EXPECT_TRUE(ExitedNormally(child->status())) << "status " << child->status();
    ASSERT_TRUE(fs::exists(script)) << "no session was written";
  }

  // Members are destroyed in reverse order, so the child goes before the X server it is connected
  // to.
  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<Child> child;
  std::string folder, script;
};

// Each of these is one chained xdotool command: a key goes down, stays down for the sleep, comes
// up, and the last sleep passes before the next step starts.
const char* const kStart = "keydown space sleep 0.1 keyup space sleep 0.3";
// Space is pressed and released while Right stays down, so the recording has to keep two
// overlapping holds apart.
const char* const kRunAndJump = "keydown Right sleep 0.3 keydown space sleep 0.1 keyup space sleep 0.1 keyup Right";
const char* const kPauseAndResume = "keydown q sleep 0.1 keyup q sleep 0.4 keydown q sleep 0.1 keyup q sleep 0.4";
const char* const kQuickSave = "keydown r sleep 0.1 keyup r sleep 0.1";
const char* const kRunToTheGoal = "keydown Right sleep 1.2 keyup Right sleep 1.5";

TEST_F(Record, ASessionPlayedToTheClearVerifies) {
  ASSERT_NO_FATAL_FAILURE(RecordSession({kStart, kRunAndJump, kPauseAndResume, kQuickSave, kRunToTheGoal}));
  std::string text = ReadFile(script);
  EXPECT_NE(text.find("--hold R@"), std::string::npos) << "the quick save key is missing:\n" << text;
  EXPECT_NE(text.find("--hold Q@"), std::string::npos) << text;
  // The newlines on both sides require the option to stand on a line of its own.
  EXPECT_TRUE(std::regex_search(text, std::regex("\n--seed [0-9]+\n"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\n--close [0-9]+\n"))) << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("\n# final \\{\"turn\":[0-9]+,\"state\":true,\"mode\":7,"))) << text;

  // The replay gets a new folder as its program folder instead of the one played in, so files left
  // there by the recording cannot influence it.
  auto [status, err] = Replay("--program-dir " + MakeTempDir() + " --verify " + script);
  EXPECT_EQ(status, 0) << err << text;

  // An edited final state is caught, by the field's name.
  std::string edited = std::regex_replace(text, std::regex("\"playerX\":([0-9]+)"), "\"playerX\":9999");
  // If the pattern matched nothing, the text would be unchanged and the check below would be
  // testing an unedited script.
  ASSERT_NE(edited, text);
  WriteFile(folder + "/edited.args", edited);
  auto [editedStatus, editedErr] = Replay("--program-dir " + MakeTempDir() + " --verify " + folder + "/edited.args");
  EXPECT_EQ(editedStatus, 1);
  EXPECT_NE(editedErr.find("playerX: recorded 9999, replayed "), std::string::npos) << editedErr;
}

TEST_F(Record, ASessionThatLosesTheFocusMidwayVerifies) {
  // Right goes down in the game's window but comes up while the other window has the keyboard, so
  // that key release is not delivered to the game's window.
  ASSERT_NO_FATAL_FAILURE(RecordSession({kStart, "keydown Right sleep 0.3", "FOCUS-AWAY", "sleep 0.3 keyup Right",
                                         "sleep 0.2", "FOCUS-BACK", "sleep 0.3", kPauseAndResume, kRunToTheGoal}));
  std::string text = ReadFile(script);
  EXPECT_TRUE(std::regex_search(text, std::regex("\n--inactive [0-9]+-[0-9]+\n"))) << text;
  auto [status, err] = Replay("--program-dir " + MakeTempDir() + " --verify " + script);
  EXPECT_EQ(status, 0) << err << text;
}

// A display that goes away under the session: the configuration and the
// recording are written as at a close, and the status says it was cut short.
TEST_F(Record, ASessionWhoseDisplayIsLostIsWrittenAndVerifies) {
  std::string window;
  ASSERT_NO_FATAL_FAILURE(StartRecording(window));
  display->Run(std::string("xdotool ") + kStart);
  display->Run("xdotool keydown Right sleep 0.4 keyup Right sleep 0.2", 10);
  display.reset();
  ASSERT_TRUE(child->WaitForExit(milliseconds(5000))) << "still running without its display";
  EXPECT_TRUE(WIFEXITED(child->status()) && WEXITSTATUS(child->status()) == 1) << "status " << child->status();
  EXPECT_TRUE(fs::exists(folder + "/system/config.dat"));
  ASSERT_TRUE(fs::exists(script)) << "no session was written";
  const std::string text = ReadFile(script);
  EXPECT_NE(text.find("--hold Right@"), std::string::npos) << text;
  auto [status, err] = Replay("--verify " + script);
  EXPECT_EQ(status, 0) << err << text;
}

// A recording that could not be written is known at the start, not after the session.
TEST_F(Record, AnUnwritableTargetIsRefusedBeforeTheSessionStarts) {
  for (const std::string& target : {folder + "/no/such/folder/s.args", folder}) {
    Child run({folder + "/quorvelin", "--record", target, folder + "/play_run.qvg"}, Environment());
    ASSERT_TRUE(run.WaitForExit(milliseconds(5000))) << target << ": the session started";
    EXPECT_TRUE(WIFEXITED(run.status()) && WEXITSTATUS(run.status()) == 1) << target << ": status " << run.status();
  }
}

}  // namespace
