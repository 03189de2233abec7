// The real program against what ends or hinders it from outside: a hang-up,
// a display that goes away, a second copy however the first one's files are
// tampered with, a program folder it may not write, a huge caption.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/rules.h"
#include "platform/posix/instance_lock.h"
#include "platform/sdl/sdl_platform.h"
#include "sdl/child_program.h"
#include "sdl/x11_client.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using qvtest::Child;
using qvtest::ExitedNormally;
using qvtest::HaveTool;
using qvtest::VirtualDisplay;

using qvtest::kOffscreen;

// A copy of the program in a fresh folder of its own.
std::string CopyOfProgram(const std::string& folder, const std::string& name = "quorvelin") {
  std::string program = folder + "/" + name;
  fs::copy_file(QV_BINARY_DIR "/quorvelin", program);
  return program;
}

void ExpectEndsSoon(Child& child, const char* why) {
  ASSERT_TRUE(child.WaitForExit(milliseconds(5000))) << "still running after " << why;
  EXPECT_TRUE(ExitedNormally(child.status())) << why << ": status " << child.status();
}

TEST(SdlLifetime, HangUpClosesTheProgramWithItsConfigurationWritten) {
  std::string folder = qvtest::MakeTempDir();
  Child child({CopyOfProgram(folder)}, kOffscreen);
  std::this_thread::sleep_for(milliseconds(800));
  ASSERT_TRUE(child.running()) << "status " << child.status();
  kill(child.pid(), SIGHUP);
  ExpectEndsSoon(child, "SIGHUP");
  EXPECT_TRUE(fs::is_regular_file(folder + "/system/config.dat"));
}

// SIGTERM closes the editor as a close request, asked about only when there are
// unsaved edits (here none); a hang-up ends it without asking; neither kills it.
TEST(SdlLifetime, HangUpAndTerminateCloseTheEditorAsRequests) {
  for (int signal : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(signal == SIGHUP ? "SIGHUP" : "SIGTERM");
    std::string folder = qvtest::MakeTempDir();
    fs::copy_file(qvtest::SourceDir() + "/tests/fixtures/play_edge.qvg", folder + "/edge.qvg");
    fs::copy_file(qvtest::SourceDir() + "/tests/fixtures/play_tiles.bmp", folder + "/play_tiles.bmp");
    Child child({CopyOfProgram(folder), "--edit", folder + "/edge.qvg"}, kOffscreen);
    std::this_thread::sleep_for(milliseconds(1000));
    ASSERT_TRUE(child.running()) << "status " << child.status();
    kill(child.pid(), signal);
    ExpectEndsSoon(child, "the signal");
  }
}

TEST(SdlLifetime, LostDisplayEndsTheProgramWithItsConfigurationWritten) {
  if (!HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  std::string folder = qvtest::MakeTempDir();
  std::optional<VirtualDisplay> display(std::in_place);
  ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
  Child child({CopyOfProgram(folder), "--scale", "1"},
              {"DISPLAY=" + display->name(), "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"});
  std::this_thread::sleep_for(milliseconds(1000));
  ASSERT_TRUE(child.running()) << "status " << child.status();
  ASSERT_FALSE(fs::exists(folder + "/system/config.dat"));
  display.reset();  // the X server goes away under the program
  ExpectEndsSoon(child, "the display went away");
  EXPECT_TRUE(fs::is_regular_file(folder + "/system/config.dat"));
}

// One program folder, one running copy, whatever happens to the first copy's
// program file; another folder is another program.
TEST(SdlLifetime, OneInstancePerProgramFolderWhateverHappensToItsFiles) {
  std::string folder = qvtest::MakeTempDir();
  std::string program = CopyOfProgram(folder);
  Child first({program}, kOffscreen);
  std::this_thread::sleep_for(milliseconds(700));
  ASSERT_TRUE(first.running());

  struct Case {
    const char* what;
    void (*tamper)(const std::string& program);
  };
  const Case kCases[] = {
      {"nothing done", [](const std::string&) {}},
      {"program file unreadable", [](const std::string& p) { chmod(p.c_str(), 0); }},
      {"program file removed", [](const std::string& p) { fs::remove(p); }},
      {"program file replaced", [](const std::string& p) { fs::copy_file(QV_BINARY_DIR "/quorvelin", p); }},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    c.tamper(program);
    Child second({CopyOfProgram(folder, "copy-" + std::to_string(n++))}, kOffscreen);
    ASSERT_TRUE(second.WaitForExit(milliseconds(3000))) << "a second copy runs beside the first";
    EXPECT_TRUE(ExitedNormally(second.status())) << "status " << second.status();
  }
  EXPECT_FALSE(fs::exists(folder + "/system")) << "a second copy touched the program's files";

  std::string other = qvtest::MakeTempDir();
  Child beside({CopyOfProgram(other)}, kOffscreen);
  std::this_thread::sleep_for(milliseconds(700));
  EXPECT_TRUE(beside.running()) << "a program in another folder was kept out, status " << beside.status();
  EXPECT_TRUE(first.running());
  for (Child* child : {&beside, &first}) {
    child->Terminate();
    ExpectEndsSoon(*child, "SIGTERM");
  }
}

std::vector<std::string> WithRuntime(std::vector<std::string> env, const std::string& runtime) {
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  return env;
}

// The lock is the user's own: a copy in another network namespace is kept out
// as any other, and a lock in a folder others may enter is not trusted.
TEST(SdlInstance, TheLockHoldsAcrossNetworkNamespacesAndOnlyInAPrivateFolder) {
  const std::string runtime = qvtest::MakeTempDir();
  {
    std::string folder = qvtest::MakeTempDir();
    Child first({CopyOfProgram(folder)}, WithRuntime(kOffscreen, runtime));
    std::this_thread::sleep_for(milliseconds(700));
    ASSERT_TRUE(first.running());
    if (HaveTool("unshare") && std::system("unshare -rn true 2>/dev/null") == 0) {
      Child second({"/bin/sh", "-c", "exec unshare -rn '" + CopyOfProgram(folder, "copy") + "'"},
                   WithRuntime(kOffscreen, runtime));
      ASSERT_TRUE(second.WaitForExit(milliseconds(3000))) << "a second copy runs in another network namespace";
      EXPECT_TRUE(ExitedNormally(second.status())) << "status " << second.status();
    }
    first.Terminate();
    ExpectEndsSoon(first, "SIGTERM");
  }
  // Someone holds the lock file of a program folder in a folder open to all: it does not keep the program out.
  const std::string open = qvtest::MakeTempDir();
  ASSERT_EQ(mkdir((open + "/quorvelin").c_str(), 0700), 0);
  chmod((open + "/quorvelin").c_str(), 0777);
  std::string folder = qvtest::MakeTempDir();
  std::string program = CopyOfProgram(folder);
  std::string lockFile = open + "/quorvelin/" + qv::InstanceName(folder) + ".lock";
  int held = ::open(lockFile.c_str(), O_RDWR | O_CREAT, 0666);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  Child child({program}, WithRuntime(kOffscreen, open));
  std::this_thread::sleep_for(milliseconds(700));
  EXPECT_TRUE(child.running()) << "a lock others could take kept the program out, status " << child.status();
  child.Terminate();
  ExpectEndsSoon(child, "SIGTERM");
  close(held);
}

// A second start with a game (a double click in the file manager) hands the
// game to the copy that runs: it loads it as a dropped file, and the second ends.
TEST(SdlInstance, ASecondStartHandsItsGameToTheRunningCopy) {
  if (!HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  qvtest::XClient x(display.name());
  ASSERT_TRUE(x.connected());
  const std::string folder = qvtest::MakeTempDir(), games = qvtest::MakeTempDir();
  for (const char* file : {"play_edge.qvg", "play_tiles.bmp"})
    fs::copy_file(qvtest::SourceDir() + "/tests/fixtures/" + file, games + "/" + file);
  const std::string program = CopyOfProgram(folder);
  const std::vector<std::string> env = WithRuntime(
      {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"}, qvtest::MakeTempDir());
  Child first({program, "--scale", "1"}, env);
  ASSERT_NE(x.WaitForWindow(first.pid(), "Quorvelin", milliseconds(10000)), 0u) << "no window appeared";
  // Named from the second's own current folder.
  Child second({"/bin/sh", "-c", "cd '" + games + "' && exec '" + program + "' play_edge.qvg"}, env);
  ASSERT_TRUE(second.WaitForExit(milliseconds(5000))) << "the second copy did not end";
  EXPECT_TRUE(ExitedNormally(second.status())) << "status " << second.status();
  EXPECT_NE(x.WaitForWindow(first.pid(), "Play Edge", milliseconds(5000)), 0u) << "the running copy did not load it";
  EXPECT_TRUE(first.running());
  first.Terminate();
  ExpectEndsSoon(first, "SIGTERM");
}

// The desktop entry's Edit action starts the editor without a file: it asks for one.
TEST(SdlInstance, TheEditorWithoutAFileAsksForOne) {
  if (!HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  qvtest::XClient x(display.name());
  ASSERT_TRUE(x.connected());
  Child editor({CopyOfProgram(qvtest::MakeTempDir()), "--edit"},
               {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"});
  qvtest::XClient::Window dialog = x.WaitForWindow(editor.pid(), "Open a Game to Edit", milliseconds(10000));
  ASSERT_NE(dialog, 0u) << "no Open dialog appeared; status " << editor.status();
  x.SendCloseRequest(dialog);  // cancelled: nothing to edit
  ExpectEndsSoon(editor, "the dialog was cancelled");
}

// A program folder its user may not write: the program keeps its files in the
// user's data folder and starts from the configuration beside it until it has
// one of its own there.
TEST(SdlLifetime, ReadOnlyProgramFolderStartsFromTheConfigurationBesideIt) {
  if (geteuid() != 0 || !HaveTool("setpriv")) GTEST_SKIP() << "needs root to run the program as another user";
  std::string folder = qvtest::MakeTempDir(), home = qvtest::MakeTempDir();
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  ASSERT_EQ(chown(home.c_str(), 65534, 65534), 0);
  std::string program = CopyOfProgram(folder);
  const std::string beside = "#FALSE#,#TRUE#,90,88,37,39,40,38,81,82,\"\"\r\n";
  qvtest::WriteFile(folder + "/system/config.dat", beside);
  ASSERT_EQ(chmod((folder + "/system").c_str(), 0755), 0);
  const std::string own = home + "/.local/share/quorvelin/system/config.dat";
  auto run = [&] {
    std::vector<std::string> env = kOffscreen;
    env.push_back("HOME=" + home);
    env.push_back("XDG_DATA_HOME=");
    Child child({"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", program}, env);
    std::this_thread::sleep_for(milliseconds(800));
    ASSERT_TRUE(child.running()) << "status " << child.status();
    child.Terminate();
    ExpectEndsSoon(child, "SIGTERM");
  };
  run();
  EXPECT_EQ(qvtest::ReadFile(own), beside);  // read from beside the program, written to the user's folder
  EXPECT_EQ(qvtest::ReadFile(folder + "/system/config.dat"), beside);

  // From now on the user's own configuration counts.
  qvtest::WriteFile(folder + "/system/config.dat", "#TRUE#,#TRUE#,65,88,37,39,40,38,81,82,\"\"\r\n");
  run();
  EXPECT_EQ(qvtest::ReadFile(own), beside);
}

TEST(WindowCaption, LongCaptionsAreCutBetweenCharacters) {
  const std::string ellipsis = "\u2026";
  struct Case {
    std::string title;
    std::string caption;
  };
  const std::string a252(252, 'a');
  const Case kCases[] = {
      {"", ""},
      {std::string(255, 'a'), std::string(255, 'a')},                  // fits as it is
      {std::string(256, 'a'), a252 + ellipsis},
      {std::string(251, 'a') + "\u3042\u3042", std::string(251, 'a') + ellipsis},  // not inside a character
      {a252 + "\u3042\u3042", a252 + ellipsis},
  };
  for (const Case& c : kCases) {
    std::string caption = qv::WindowCaption(c.title);
    EXPECT_EQ(caption, c.caption) << c.title.size();
    EXPECT_LE(caption.size(), qv::kMaxCaptionBytes);
  }
}

// X refuses a caption of this size; the window gets the cut one and the program goes on.
TEST(WindowCaption, HugeCaptionUnderX) {
  if (!HaveTool("Xvfb")) GTEST_SKIP() << "Xvfb is not installed";
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  setenv("DISPLAY", display.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  {
    qv::SdlPlatformOptions options;
    options.window.scale = 1;
    qv::SdlPlatform platform(options);
    platform.window().ShowWindow();
    std::string title(16 * 1024 * 1024, 'x');
    platform.window().SetCaption(title);
    qv::Surface frame(qv::kViewSize, qv::kViewSize);
    for (int i = 0; i < 10; ++i) {
      platform.window().PumpEvents();
      platform.window().Present(frame);
      platform.host().Sleep(10);
    }
    std::string tree = display.Run("xwininfo -root -tree");
    EXPECT_NE(tree.find(std::string(252, 'x')), std::string::npos) << "no window with the cut caption";
    EXPECT_EQ(tree.find(std::string(253, 'x')), std::string::npos) << "a caption longer than the cut one";
  }
  unsetenv("DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
