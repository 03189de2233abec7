// The real program, started as a child process on SDL's offscreen video and
// dummy audio: it runs until asked to close, and a second copy leaves at once.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/version.h"
#include "platform/common/effects.h"
#include "sdl/child_program.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using qvtest::Capture;
using qvtest::Child;
using qvtest::ExitedNormally;
using qvtest::HaveTool;
using qvtest::VirtualDisplay;

using qvtest::kOffscreen;

// The program in a folder of its own, so the files it writes beside itself
// stay out of the build folder.
class SdlSmoke : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = qvtest::MakeTempDir();
    program = folder + "/quorvelin";
    std::error_code ec;
    fs::copy_file(QV_BINARY_DIR "/quorvelin", program, ec);
    ASSERT_FALSE(ec) << "cannot copy the program: " << ec.message();
  }
  std::string folder;
  std::string program;
};

TEST_F(SdlSmoke, RunsUntilAskedToCloseThenExitsCleanlyAndWritesItsConfiguration) {
  Child child({program}, kOffscreen);
  std::this_thread::sleep_for(milliseconds(1000));
  ASSERT_TRUE(child.running()) << "status " << child.status();
  EXPECT_FALSE(fs::exists(folder + "/system/config.dat"));

  child.Terminate();
  ASSERT_TRUE(child.WaitForExit(milliseconds(5000))) << "still running after SIGTERM";
  EXPECT_TRUE(ExitedNormally(child.status())) << "status " << child.status();
  EXPECT_TRUE(fs::is_regular_file(folder + "/system/config.dat"));
}

// Each instance's sound goes to a capture file of SDL's disk driver, which
// appears when the sound device opens.
std::vector<std::string> CapturedTo(const std::string& file) {
  return {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + file,
          "GSETTINGS_BACKEND=memory"};
}

TEST_F(SdlSmoke, SecondInstanceEndsAtOnceTouchingNothingAndLeavesTheFirstRunning) {
  const std::string firstCapture = folder + "/first.raw", secondCapture = folder + "/second.raw";
  Child first({program}, CapturedTo(firstCapture));
  for (int i = 0; i < 500 && !fs::exists(firstCapture); ++i) std::this_thread::sleep_for(milliseconds(10));
  ASSERT_TRUE(fs::exists(firstCapture)) << "the first instance opened no sound device";
  ASSERT_TRUE(first.running());

  Child second({program}, CapturedTo(secondCapture));
  ASSERT_TRUE(second.WaitForExit(milliseconds(3000))) << "the second instance kept running";
  EXPECT_TRUE(ExitedNormally(second.status())) << "status " << second.status();
  EXPECT_LT(second.lifetime().count(), 2500);  // start-up and shutdown only; a busy machine is slow
  EXPECT_FALSE(fs::exists(folder + "/system")) << "the second instance touched the program's files";
  EXPECT_FALSE(fs::exists(secondCapture)) << "the second instance opened the sound device";
  EXPECT_TRUE(first.running());

  first.Terminate();
  ASSERT_TRUE(first.WaitForExit(milliseconds(5000)));
  EXPECT_TRUE(ExitedNormally(first.status())) << "status " << first.status();
}

TEST(QuorvelinOptions, InformationOptionsAndBadOptionsEndAtOnce) {
  struct Case {
    std::string args;
    int status;
    std::string output;  // part of what it prints on standard output
  };
  const Case cases[] = {
      {"--version", 0, "Quorvelin " QV_VERSION "\n"},
      {"--help", 0, "--scale N"},
      {"-h", 0, "--scale N"},
      {"--help", 0, "/develop"},
      {"-x game.qvg", 2, ""},
      {"- game.qvg", 2, ""},
      {"--scale 0 game.qvg", 2, ""},
      {"--scale x", 2, ""},
      {"--scale", 2, ""},
      {"--no-such-option", 2, ""},
      // The commands that end at once come after other options too.
      {"--fullscreen --check " QV_SOURCE_DIR "/tests/fixtures/play_run.qvg", 0, ""},
      {"--scale 2 --check /no/such/game.qvg", 1, "error"},
      {"--fullscreen --check", 2, ""},
      {"--fullscreen --bind jump=00", 2, ""},
  };
  for (const Case& c : cases) {
    std::string command = "timeout 5 " QV_BINARY_DIR "/quorvelin " + c.args + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status)) << c.args;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
    EXPECT_NE(out.find(c.output), std::string::npos) << c.args << " printed: " << out;
  }
}

// Without any display the program would run unseen: it says so and ends.
TEST_F(SdlSmoke, WithoutADisplayItSaysSoAndEndsAtOnce) {
  for (const char* display : {"", "DISPLAY= WAYLAND_DISPLAY="}) {
    std::string command = std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ") + display +
                          " SDL_AUDIODRIVER=dummy timeout 5 " + program + " 2>&1 >/dev/null";
    auto started = std::chrono::steady_clock::now();
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string err;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) err.append(buffer, n);
    int status = pclose(pipe);
    auto took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - started);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << display << ": status " << status;
    EXPECT_LT(took.count(), 1000) << display;
    EXPECT_NE(err.find("quorvelin: no display"), std::string::npos) << display << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << display << ": " << err;
  }
  EXPECT_FALSE(fs::exists(folder + "/system"));
}

// Under a real X server: the window shows with its caption and size, takes
// keys from the X keyboard, and "Exit" on the title menu ends the program.
TEST_F(SdlSmoke, WindowUnderXTakesKeysAndExitsFromTheTitleMenu) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const std::string x = "env DISPLAY=" + display.name() + " ";
  const std::string capture = folder + "/sound.raw";
  fs::create_directory(folder + "/system");
  fs::copy_file(QV_SOURCE_DIR "/system/select.wav", folder + "/system/select.wav");  // the menus' sound
  Child child({program, "--scale", "1"}, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=disk",
                                          "SDL_DISKAUDIOFILE=" + capture, "GSETTINGS_BACKEND=memory"});

  std::string window = Capture(x + "xdotool search --sync --pid " + std::to_string(child.pid()));
  window = window.substr(0, window.find('\n'));
  ASSERT_FALSE(window.empty()) << "no window appeared";
  EXPECT_NE(Capture(x + "xprop -id " + window + " _NET_WM_NAME").find("\"Quorvelin\""), std::string::npos);
  std::string geometry = Capture(x + "xwininfo -id " + window);
  EXPECT_NE(geometry.find("Width: 224"), std::string::npos) << geometry;
  EXPECT_NE(geometry.find("Height: 224"), std::string::npos) << geometry;

  // Past the first frames, in which the key locks still hold every key.
  std::this_thread::sleep_for(milliseconds(800));
  ASSERT_TRUE(child.running());
  Capture(x + "xdotool windowfocus --sync " + window);
  for (const char* key : {"Up", "space"}) {  // up from "Start" wraps to "Exit"
    Capture(x + "xdotool keydown " + key + " sleep 0.1 keyup " + key + " sleep 0.2");
  }
  ASSERT_TRUE(child.WaitForExit(milliseconds(5000))) << "Exit on the title menu did not end the program";
  EXPECT_TRUE(ExitedNormally(child.status())) << "status " << child.status();
  EXPECT_TRUE(fs::is_regular_file(folder + "/system/config.dat"));

  // The confirm sound of "Exit" is heard whole before the window goes.
  std::string why;
  std::shared_ptr<const qv::EffectClip> confirm =
      qv::DecodeEffect(qvtest::ReadFile(folder + "/system/select.wav"), 44100, why);
  ASSERT_TRUE(confirm) << why;
  const std::string sound = qvtest::ReadFile(capture);
  std::vector<float> samples(sound.size() / sizeof(float));
  std::memcpy(samples.data(), sound.data(), samples.size() * sizeof(float));
  // The last stretch of sound, back to a silence of 256 frames (the sound's own quiet frames are fewer).
  size_t end = samples.size() / 2;
  while (end > 0 && samples[2 * (end - 1)] == 0) --end;
  size_t begin = end, zeros = 0;
  for (size_t f = end; f > 0 && zeros < 256; --f) {
    if (samples[2 * (f - 1)] == 0) ++zeros;
    else zeros = 0, begin = f - 1;
  }
  EXPECT_NEAR(static_cast<double>(end - begin), static_cast<double>(confirm->size() / 2), 64)
      << "the last sound heard lasts " << end - begin << " frames";
}

}  // namespace
