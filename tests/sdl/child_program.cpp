/*
 * Runs other programs for tests and collects how they ended, what they printed or, for an X
 * server, which display it took. Both classes fork and exec, and their destructors stop and reap
 * what is left. A child's end is noticed only when it is polled, and the first poll that reaps it
 * records status and time for later calls.
 */
#include "sdl/child_program.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace qvtest {

using std::chrono::milliseconds;

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> dropped = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "SDL_AUDIODRIVER="};
  // "HOME=/x" gives the prefix "HOME=", whose equals sign keeps HOMEPAGE from matching. Each entry
  // needs one: without it npos + 1 wraps to 0, and the empty prefix drops every inherited
  // variable.
  for (const std::string& e : extra) dropped.push_back(e.substr(0, e.find('=') + 1));  // the first of a name wins
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool drop = false;
    for (const std::string& prefix : dropped) drop = drop || std::strncmp(*e, prefix.c_str(), prefix.size()) == 0;
    if (drop) continue;
    env.emplace_back(*e);
    // The whole program links GTK, D-Bus and fontconfig, whose lifetime allocations the
    // leak checker cannot always trace through their frames; our own code's leaks are
    // checked by the in-process tests.
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0) env.back() += ":detect_leaks=0";
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

Child::Child(std::vector<std::string> args, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> env = ChildEnvironment(extraEnv);
  // The pointers lead into `env` and `args`, which must not change before the exec. All is built
  // before fork, since the child of a threaded process should not allocate.
  std::vector<char*> envp, argv;
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  for (std::string& s : args) argv.push_back(s.data());
  argv.push_back(nullptr);
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ == 0) {
    execve(argv[0], argv.data(), envp.data());
    // _exit leaves the parent's copied stdio buffers and exit handlers alone.
    _exit(127);
  }
}

Child::~Child() {
  if (running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Child::running() {
  if (pid_ <= 0 || exited_) return false;
  int status = 0;
  // WNOHANG yields 0 while the child runs and its pid just once, so exited_ must bar another wait.
  if (waitpid(pid_, &status, WNOHANG) == pid_) Finish(status);
  return !exited_;
}

bool Child::WaitForExit(milliseconds limit) {
  auto deadline = Clock::now() + limit;
  while (running()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  // Still false if fork failed.
  return exited_;
}

void Child::Terminate() { kill(pid_, SIGTERM); }

// Meaningful only once the exit has been noticed.
milliseconds Child::lifetime() const { return std::chrono::duration_cast<milliseconds>(ended_ - started_); }

void Child::Finish(int status) {
  exited_ = true;
  status_ = status;
  ended_ = Clock::now();
}

bool ExitedNormally(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Capture(const std::string& command, int seconds) {
  std::string full = "timeout " + std::to_string(seconds) + " " + command + " 2>/dev/null";
  std::FILE* pipe = popen(full.c_str(), "r");
  if (!pipe) return {};
  std::string out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// The server picks a free display itself and tells its number on a pipe.
VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(fds[0]);
    // If the pipe already sits on 3, dup2 would do nothing and close would lose it.
    if (fds[1] != 3) {
      dup2(fds[1], 3);
      close(fds[1]);
    }
    execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  // With this copy open, a server that dies early would never give end of file.
  close(fds[1]);
  // The 5000 ms limit applies to each byte; "99\n" becomes ":99".
  pollfd p{fds[0], POLLIN, 0};
  std::string number;
  char c;
  while (poll(&p, 1, 5000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

std::string VirtualDisplay::Run(const std::string& command, int seconds) const {
  // timeout executes its first argument, so the assignment needs env.
  return Capture("env DISPLAY=" + name_ + " " + command, seconds);
}

}  // namespace qvtest
