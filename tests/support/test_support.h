// Helpers shared by the test programs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/surface.h"

namespace qvtest {

// A fresh folder under the system temp folder, removed at exit of the test program.
std::string MakeTempDir();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::string SourceDir();   // the repository
std::string FixturesDir(); // tests/fixtures
// The bytes of a 24-bit bottom-up BMP file of the picture.
std::string BmpBytes(const qv::Surface& picture);

// Runs `work` in a child process that may take at most `memoryBytes` of
// address space beyond what it holds when it starts (where no sanitizer owns
// the address space) and is killed after `seconds`. Returns the text `work`
// returned, or what ended the child instead ("killed by signal 9", ...).
std::string RunLimited(const std::function<std::string()>& work, size_t memoryBytes, int seconds = 20);
// Whether RunLimited can limit memory in this build.
bool MemoryCanBeLimited();

// The number of the RuntimeFailure that `f` raises; 0 when it raises none.
int FailureOf(const std::function<void()>& f);
// `value` as `bytes` bytes, least significant first, as the file formats store numbers.
std::string LittleEndian(uint32_t value, int bytes);

// `s` in single quotes for the shell.
std::string ShellQuote(const std::string& s);
// Runs the built replay tool with `args` and returns what it printed, a line
// an element; its exit status goes to `status` when given. Standard error is
// among the lines when `withErrors` is true.
std::vector<std::string> RunReplayTool(const std::vector<std::string>& args, int* status = nullptr,
                                       bool withErrors = false);

// A program of this build (`name`, without ".exe") started with `args`, its
// output going nowhere; it is waited for, or killed at once, as a power cut
// would stop it (SIGKILL, TerminateProcess). A running one is killed at the end.
class Process {
 public:
  static constexpr int kKilled = -1;
  Process(const std::string& name, const std::vector<std::string>& args);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  void Kill();
  // Its exit status once it has ended: kKilled when Kill() ended it, -2 when it never started.
  int Wait();

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int pid_ = -1;
#endif
  bool waited_ = false;
  int status_ = -2;
};

}  // namespace qvtest
