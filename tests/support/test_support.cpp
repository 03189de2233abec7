/*
 * Gives the test programs their temp folders, file access, BMP bytes, quoting, and ways to run
 * work or programs in isolation. Paths are held as '/' strings, and Native turns them into what
 * the file system takes. Each folder from MakeTempDir is noted in one list, whose destructor
 * removes the folders when the program exits normally. RunLimited, RunReplayTool and Process each
 * have a Windows and a POSIX form with the same interface. Their failures come back as texts,
 * empty results or status numbers rather than as test failures.
 */
#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#include <psapi.h>

#include <chrono>
#include <future>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/values.h"

namespace fs = std::filesystem;

namespace qvtest {

namespace {
#ifdef _WIN32
// Names the program makes through "\\?\" paths ("con.sav", "title.") that the
// C run time's own calls would take for devices or trim: removed the same way.
void RemoveTree(const std::wstring& path) {
  WIN32_FIND_DATAW entry;
  HANDLE find = FindFirstFileW((path + L"\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      std::wstring name = entry.cFileName;
      if (name == L"." || name == L"..") continue;
      std::wstring inner = path + L"\\" + name;
      // A read-only file or folder would refuse deletion, so the attributes are reset first. The
      // tests below use the attributes read by the search, which still tell folders and links
      // apart.
      SetFileAttributesW(inner.c_str(), FILE_ATTRIBUTE_NORMAL);
      const DWORD a = entry.dwFileAttributes;
      if ((a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT)) RemoveTree(inner);
      else if (a & FILE_ATTRIBUTE_DIRECTORY) RemoveDirectoryW(inner.c_str());  // a link: not what it leads to
      else DeleteFileW(inner.c_str());
    } while (FindNextFileW(find, &entry));
    FindClose(find);
  }
  // Only an empty folder can be removed, so this comes after its contents are gone and the search
  // handle on it is closed.
  RemoveDirectoryW(path.c_str());
}
#endif

struct TempDirs {
  std::vector<std::string> dirs;
  ~TempDirs() {
#ifdef _WIN32
    for (auto& d : dirs) {
      // Windows does not normalise a path with the "\\?\" prefix, so each '/' must be a backslash
      // before the prefix is added.
      std::wstring wide = fs::path(d).make_preferred().wstring();
      RemoveTree(L"\\\\?\\" + wide);
    }
#else
    // The form with an error code does not throw for a folder that cannot be removed, which
    // matters inside a destructor.
    std::error_code ec;
    for (auto& d : dirs) fs::remove_all(d, ec);
#endif
  }
};
// A path in the program's form as the file system takes it: on Windows its
// UTF-8 (or, where it is none, code page 932) as wide characters.
fs::path Native(const std::string& path) {
#ifdef _WIN32
  for (UINT codePage : {UINT{CP_UTF8}, UINT{932}}) {
    DWORD flags = codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    int n = MultiByteToWideChar(codePage, flags, path.data(), static_cast<int>(path.size()), nullptr, 0);
    // Bytes that are not valid UTF-8 give 0 here and the loop goes on to 932. An empty path gives
    // 0 both times and leaves by the plain return below.
    if (n <= 0) continue;
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, path.data(), static_cast<int>(path.size()), wide.data(), n);
    return fs::path(wide);
  }
#endif
  return fs::path(path);
}

// Built at the first call and destroyed at normal exit, which is what removes the folders. The
// child in RunLimited leaves by _exit, so it does not delete the folders its parent still uses.
TempDirs& Temps() {
  static TempDirs t;
  return t;
}
}  // namespace

#ifdef _WIN32
// In the program's form of paths ('/'), as the Windows platform gives them.
std::string MakeTempDir() {
  static unsigned counter = 0;
  for (;;) {
    // The process id keeps test programs running side by side apart, the counter the calls within
    // one. A name left over from an earlier process with the same id is passed over for the next
    // number.
    fs::path dir = fs::temp_directory_path() /
                   ("qvtest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter));
    std::error_code ec;
    if (!fs::create_directory(dir, ec)) continue;
    std::string made = dir.string();
    std::replace(made.begin(), made.end(), '\\', '/');
    Temps().dirs.push_back(made);
    return made;
  }
}
#else
std::string MakeTempDir() {
  std::string pattern = (fs::temp_directory_path() / "qvtest-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so it needs a writable buffer with its
  // own end mark.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  if (!made) std::abort();
  Temps().dirs.push_back(made);
  return made;
}
#endif

void WriteFile(const std::string& path, const std::string& bytes) {
  // Missing parent folders are made first, since opening a stream does not create them.
  fs::create_directories(Native(path).parent_path());
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so ask FileExists where the difference
// matters.
std::string ReadFile(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool FileExists(const std::string& path) { return fs::exists(Native(path)); }

std::string SourceDir() { return QV_SOURCE_DIR; }
std::string FixturesDir() { return std::string(QV_SOURCE_DIR) + "/tests/fixtures"; }

std::string BmpBytes(const qv::Surface& picture) {
  // BMP rows are padded to a multiple of four bytes: width 2 gives 6 + 3 = 9, cut to 8, and width
  // 3 gives 12.
  const int rowBytes = (picture.width * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * picture.height;
  // The headers take 14 + 40 = 54 bytes. Starting from zeros leaves the padding and the header
  // fields not set below at 0.
  std::string out(54 + dataSize, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  out[0] = 'B';
  out[1] = 'M';
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(picture.width));
  put32(22, static_cast<uint32_t>(picture.height));
  out[26] = 1;
  out[28] = 24;
  put32(34, dataSize);
  for (int y = 0; y < picture.height; ++y) {
    // Rows are stored from the bottom up: in a picture of height 2, y = 0 goes to the second
    // stored row.
    size_t row = 54 + static_cast<size_t>(picture.height - 1 - y) * rowBytes;
    for (int x = 0; x < picture.width; ++x) {
      uint32_t c = picture.At(x, y);
      // The file wants blue, green, red, while the surface's colour has red in its lowest byte,
      // hence the shifts of 16, 8 and 0.
      out[row + 3 * x + 0] = static_cast<char>((c >> 16) & 0xFF);
      out[row + 3 * x + 1] = static_cast<char>((c >> 8) & 0xFF);
      out[row + 3 * x + 2] = static_cast<char>(c & 0xFF);
    }
  }
  return out;
}

// Sanitizers reserve a huge address range for themselves, which a limit on address space would
// collide with. GCC announces the address sanitizer by a macro, Clang through __has_feature, so
// both are asked.
bool MemoryCanBeLimited() {
#if defined(_WIN32)
  return false;
#elif defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

#ifndef _WIN32
namespace {
size_t AddressSpaceNow() {
  std::ifstream in("/proc/self/status");
  std::string line;
  // The line gives the size in kB after some blanks; stoull skips the blanks and stops at the
  // unit.
  while (std::getline(in, line))
    if (line.rfind("VmSize:", 0) == 0) return std::stoull(line.substr(7)) * 1024;
  return 0;
}
}  // namespace
#endif

#ifdef _WIN32
// No fork: the work runs on a thread of this process, its memory not limited
// (MemoryCanBeLimited says so) but its peak checked afterwards; a work that
// does not end in time ends the test program, as a hang must not pass.
std::string RunLimited(const std::function<std::string()>& work, size_t memoryBytes, int seconds) {
  PROCESS_MEMORY_COUNTERS before{};
  GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof before);
  auto running = std::async(std::launch::async, [&work]() -> std::string {
    try {
      return work();
    } catch (const std::exception& e) {
      return std::string("exception: ") + e.what();
    }
  });
  if (running.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    std::fprintf(stderr, "a limited run did not end within %d s\n", seconds);
    std::fflush(stderr);
    // Returning instead would hang as well, because the destructor of a future from std::async
    // waits for its thread.
    TerminateProcess(GetCurrentProcess(), 124);
  }
  std::string result = running.get();
  PROCESS_MEMORY_COUNTERS after{};
  GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof after);
  // The peak only grows: one above both the earlier peak and the limit was this work's.
  const size_t allowed = std::max<size_t>(before.PeakWorkingSetSize, before.WorkingSetSize + memoryBytes);
  // For example, with an earlier peak of 80 MB, 50 MB held at the start and a limit of 20 MB,
  // allowed is max(80, 70) = 80 MB.
  if (after.PeakWorkingSetSize > allowed)
    return "held " + std::to_string(after.PeakWorkingSetSize >> 20) + " MB, over its limit of " +
           std::to_string(allowed >> 20) + " MB";
  return result;
}
#else
std::string RunLimited(const std::function<std::string()>& work, size_t memoryBytes, int seconds) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(pipeEnds[0]);
    if (MemoryCanBeLimited()) {
      rlimit limit{};
      // The limit counts the whole address space, so what the child already holds is added: 200 MB
      // held and 64 MB granted make 264 MB. An allocation beyond it fails, and a std::bad_alloc
      // from that comes back as an "exception: " text.
      limit.rlim_cur = limit.rlim_max = AddressSpaceNow() + memoryBytes;
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::alarm(static_cast<unsigned>(seconds));
    std::string result;
    try {
      result = work();
    } catch (const std::exception& e) {
      result = std::string("exception: ") + e.what();
    }
    // A pipe may take only part of a long text at once, so the rest is offered again.
    for (size_t done = 0; done < result.size();) {
      ssize_t n = ::write(pipeEnds[1], result.data() + done, result.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string result;
  char buffer[4096];
  // Reads to the end before waiting: a child with more text than the pipe holds would block in
  // write while the parent blocked in waitpid. The end is only seen because the parent has closed
  // its own copy of the write end.
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) result.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // Running out of time shows here, as SIGALRM from the child's alarm.
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "exit " + std::to_string(WEXITSTATUS(status));
  return result;
}
#endif

// Other exception types are not caught and pass on to the caller.
int FailureOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const qv::RuntimeFailure& e) {
    return e.number;
  }
  return 0;
}

// For example, 300 in 2 bytes gives 2C 01 in hex. Keep bytes at 4 or below, as the value has 32
// bits to shift.
std::string LittleEndian(uint32_t value, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return s;
}

std::string ShellQuote(const std::string& s) {
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so the text is closed, an escaped quote
  // added and the text opened again: it's becomes 'it'\''s'.
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

#ifdef _WIN32
namespace {
// An argument as the C run time splits the command line again.
std::string CommandQuote(const std::string& s) {
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote. One backslash and a quote become three
    // backslashes and the quote; elsewhere the backslashes go through unchanged.
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  // Trailing backslashes stand before the closing quote, so they are doubled or they would escape
  // it.
  out.append(backslashes * 2, '\\');
  return out + "\"";
}
}  // namespace
#endif

std::vector<std::string> RunReplayTool(const std::vector<std::string>& args, int* status, bool withErrors) {
#ifdef _WIN32
  // cmd.exe takes the whole line in one more pair of quotes.
  std::string cmd = "\"" + CommandQuote(std::string(QV_BINARY_DIR) + "/quorvelin-replay.exe");
  for (const auto& a : args) cmd += " " + CommandQuote(a);
  if (withErrors) cmd += " 2>&1";
  cmd += "\"";
  // Wide, so that cmd.exe passes on every character, not only the ANSI code page's.
  FILE* p = _wpopen(Native(cmd).wstring().c_str(), L"rb");
#else
  // QV_REPLAY_TOOL runs another build of the tool through the same checks (e.g. the one for Node).
  const char* other = std::getenv("QV_REPLAY_TOOL");
  // The variable's text is not quoted, so the shell splits it and it can hold a command with
  // arguments of its own.
  std::string cmd = other ? other : ShellQuote(std::string(QV_BINARY_DIR) + "/quorvelin-replay");
  for (const auto& a : args) cmd += " " + ShellQuote(a);
  if (withErrors) cmd += " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
#endif
  std::vector<std::string> lines;
  // When the pipe cannot be opened, the result is empty and status is left untouched.
  if (!p) return lines;
  std::string line;
  char buf[1 << 16];
  while (fgets(buf, sizeof buf, p)) {
    // A line longer than the buffer arrives in pieces, which are joined until one ends in a
    // newline.
    line += buf;
    if (line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  // Keeps a last line that was printed without a newline.
  if (!line.empty()) lines.push_back(line);
#ifdef _WIN32
  int rc = _pclose(p);
  if (status) *status = rc;
#else
  int rc = pclose(p);
  if (status) *status = WEXITSTATUS(rc);
#endif
  return lines;
}

#ifdef _WIN32
namespace {
// What TerminateProcess gives as the exit code: 128 + 9, as a shell shows a SIGKILL.
constexpr UINT kKilledCode = 137;
}  // namespace

Process::Process(const std::string& name, const std::vector<std::string>& args) {
  std::string program = std::string(QV_BINARY_DIR) + "/" + name + ".exe";
  std::replace(program.begin(), program.end(), '/', '\\');
  std::string line = CommandQuote(program);
  for (const auto& a : args) line += " " + CommandQuote(a);
  std::wstring command = Native(line).wstring();
  // The TRUE makes the handle inheritable; together with the TRUE given to CreateProcessW it lets
  // the child use it as its standard handles.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE nowhere = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = start.hStdOutput = start.hStdError = nowhere;
  PROCESS_INFORMATION made{};
  // On failure handle_ stays null, so Kill does nothing and Wait returns the initial -2.
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &start, &made)) {
    CloseHandle(made.hThread);
    handle_ = made.hProcess;
  }
  if (nowhere != INVALID_HANDLE_VALUE) CloseHandle(nowhere);
}

Process::~Process() {
  if (!handle_) return;
  // Waiting after the kill matters because TerminateProcess returns before the process is fully
  // gone, and its files may still be held until then.
  if (!waited_) {
    Kill();
    Wait();
  }
  CloseHandle(handle_);
}

void Process::Kill() {
  if (handle_) TerminateProcess(handle_, kKilledCode);
}

int Process::Wait() {
  if (!handle_ || waited_) return status_;
  WaitForSingleObject(handle_, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(handle_, &code);
  waited_ = true;
  // Windows has no signal to ask about, so the exit code given by Kill is itself the sign of a
  // kill.
  status_ = code == kKilledCode ? kKilled : static_cast<int>(code);
  return status_;
}
#else
Process::Process(const std::string& name, const std::vector<std::string>& args) {
  std::vector<std::string> all = {std::string(QV_BINARY_DIR) + "/" + name};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of all, so all must not change from here until execv has taken
  // them.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);  // or the child writes our buffered output a second time
  // Only a failed fork leaves Wait at -2. A program that cannot be executed ends the child with
  // 127, and Wait returns that.
  pid_ = ::fork();
  if (pid_ == 0) {
    std::freopen("/dev/null", "r", stdin);
    std::freopen("/dev/null", "w", stdout);
    std::freopen("/dev/null", "w", stderr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
}

Process::~Process() {
  if (pid_ <= 0 || waited_) return;
  Kill();
  Wait();
}

void Process::Kill() {
  // Once waited for, the process id may be given to another process, so no signal is sent to it
  // any more.
  if (pid_ > 0 && !waited_) ::kill(pid_, SIGKILL);
}

int Process::Wait() {
  if (pid_ <= 0 || waited_) return status_;
  int status = 0;
  ::waitpid(pid_, &status, 0);
  waited_ = true;
  // An end by any signal, a crash included, is reported as kKilled, not just one by Kill.
  status_ = WIFSIGNALED(status) ? kKilled : WEXITSTATUS(status);
  return status_;
}
#endif

}  // namespace qvtest
