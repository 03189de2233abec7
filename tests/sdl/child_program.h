// The real program started as a child process, and a private X server to
// show it on, for the tests that run the whole program from outside.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace qvtest {

// Our environment without any display or SDL driver choice, then `extra`
// ("NAME=value"), which replaces what we have under the same names.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra);

// The environment of a program run without a screen or a sound device.
inline const std::vector<std::string> kOffscreen = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                                    "GSETTINGS_BACKEND=memory"};

class Child {
 public:
  Child(std::vector<std::string> args, const std::vector<std::string>& extraEnv);
  ~Child();  // kills a child still running
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool running();
  // Waits at most `limit` for the child to end; false when it is still running.
  bool WaitForExit(std::chrono::milliseconds limit);
  void Terminate();  // SIGTERM: what a desktop sends on log-out
  pid_t pid() const { return pid_; }
  int status() const { return status_; }
  std::chrono::milliseconds lifetime() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Finish(int status);
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  Clock::time_point started_, ended_;
};

bool ExitedNormally(int status);
bool HaveTool(const std::string& name);
// Standard output of a shell command, at most `seconds` long.
std::string Capture(const std::string& command, int seconds = 5);

// A private X server on a free display, for as long as the object lives.
class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  const std::string& name() const { return name_; }  // ":N"; empty when it did not start
  // `command` (a shell command line) run against this display.
  std::string Run(const std::string& command, int seconds = 5) const;

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace qvtest
