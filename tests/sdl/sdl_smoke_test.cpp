// The real program, started as a child process on SDL's offscreen video and
// dummy audio: it runs until asked to close, and a second copy leaves at once.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The child's environment: ours without any display or SDL driver choice,
// then `extra` ("NAME=value").
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  const char* dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="};
  for (char** e = environ; *e; ++e) {
    bool drop = false;
    for (const char* prefix : dropped) drop = drop || std::strncmp(*e, prefix, std::strlen(prefix)) == 0;
    if (!drop) env.emplace_back(*e);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

const std::vector<std::string> kOffscreen = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                             "GSETTINGS_BACKEND=memory"};

class Child {
 public:
  Child(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
    std::vector<std::string> env = ChildEnvironment(extraEnv);
    std::vector<char*> envp, argv;
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    for (std::string& s : args) argv.push_back(s.data());
    argv.push_back(nullptr);
    started_ = Clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
  }
  ~Child() {
    if (running()) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool running() {
    if (pid_ <= 0 || exited_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) Finish(status);
    return !exited_;
  }
  // Waits at most `limit` for the child to end; false when it is still running.
  bool WaitForExit(milliseconds limit) {
    auto deadline = Clock::now() + limit;
    while (running()) {
      if (Clock::now() >= deadline) return false;
      std::this_thread::sleep_for(milliseconds(10));
    }
    return exited_;
  }
  void Terminate() { kill(pid_, SIGTERM); }
  pid_t pid() const { return pid_; }
  int status() const { return status_; }
  milliseconds lifetime() const { return std::chrono::duration_cast<milliseconds>(ended_ - started_); }

 private:
  void Finish(int status) {
    exited_ = true;
    status_ = status;
    ended_ = Clock::now();
  }
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  Clock::time_point started_, ended_;
};

bool ExitedNormally(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Standard output of a shell command, at most `seconds` long.
std::string Capture(const std::string& command, int seconds = 5) {
  std::string full = "timeout " + std::to_string(seconds) + " " + command + " 2>/dev/null";
  std::FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// A private X server on a free display, for as long as the test runs.
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      if (fds[1] != 3) {
        dup2(fds[1], 3);
        close(fds[1]);
      }
      execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    pollfd p{fds[0], POLLIN, 0};
    std::string number;
    char c;
    while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& name() const { return name_; }  // empty when it did not start

 private:
  pid_t pid_ = -1;
  std::string name_;
};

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

TEST_F(SdlSmoke, SecondInstanceEndsAtOnceAndLeavesTheFirstRunning) {
  Child first({program}, kOffscreen);
  std::this_thread::sleep_for(milliseconds(700));
  ASSERT_TRUE(first.running());

  Child second({program}, kOffscreen);
  ASSERT_TRUE(second.WaitForExit(milliseconds(3000))) << "the second instance kept running";
  EXPECT_TRUE(ExitedNormally(second.status())) << "status " << second.status();
  EXPECT_LT(second.lifetime().count(), 1000);
  EXPECT_FALSE(fs::exists(folder + "/system")) << "the second instance touched the program's files";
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
      {"--version", 0, "Quorvelin 1.6.11\n"},
      {"--help", 0, "--scale N"},
      {"--scale 0 game.qvg", 2, ""},
      {"--scale x", 2, ""},
      {"--scale", 2, ""},
      {"--no-such-option", 2, ""},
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

// Under a real X server: the window shows with its caption and size, takes
// keys from the X keyboard, and "Exit" on the title menu ends the program.
TEST_F(SdlSmoke, WindowUnderXTakesKeysAndExitsFromTheTitleMenu) {
  for (const char* tool : {"Xvfb", "xdotool", "xprop", "xwininfo"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
  }
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  const std::string x = "env DISPLAY=" + display.name() + " ";
  Child child({program, "--scale", "1"}, {"DISPLAY=" + display.name(), "SDL_AUDIODRIVER=dummy",
                                          "GSETTINGS_BACKEND=memory"});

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
}

}  // namespace
