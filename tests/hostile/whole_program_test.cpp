// The whole program, as the replay tool runs it, in one gigabyte of address
// space, meets each hostile file: it shows the file's message (or reports it
// under /develop), runs on to the end of its turns and exits normally, its
// configuration written. The player's own check meets the hostile games the same way.
#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/windows/win32_api.h"
#include <psapi.h>
#else
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "archive/hostile_archives.h"
#include "hostile/hostile_makers.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kAddressSpace = size_t{1} << 30;  // for the whole run; each stays far below it
constexpr int kSeconds = 30;                        // after which a run is ended
// Compared byte for byte, closing CR LF included, so a changed field order or quoting fails each
// case that expects a default configuration.
constexpr const char* kDefaultConfig = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n";

struct Outcome {
  int status = -1;     // the exit status, or -1 when the run was ended otherwise
  int signal = 0;      // what ended it otherwise: a signal, or on Windows the exception's code
  long peakKb = 0;     // the most memory it held
  std::string output;  // standard output and error together
};

// The built programs: the replay tool and the player.
constexpr const char* kReplayTool = "quorvelin-replay";
constexpr const char* kPlayer = "quorvelin";

#ifdef _WIN32
// `s` as one argument of a command line, as the C run time splits it.
std::wstring Argument(const std::string& s) {
  std::wstring out = L"\"";
  size_t backslashes = 0;
  for (char c : s) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += static_cast<wchar_t>(static_cast<unsigned char>(c));  // the tests' own paths are ASCII
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

// The program with `args`, in a job that holds its memory (where the
// system enforces a job's limit: Wine does not) and ends it after kSeconds.
// Its peak is read while it runs: the system keeps the running maximum, so
// only its last moments escape.
Outcome RunProgram(const char* program, const std::vector<std::string>& args) {
  Outcome run;
  const std::string outPath = qvtest::MakeTempDir() + "/output.txt";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const std::wstring wideOut(outPath.begin(), outPath.end());
  HANDLE out = CreateFileW(wideOut.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) return run;
  std::wstring command = Argument(std::string(QV_BINARY_DIR) + "/" + program + ".exe");
  for (const std::string& a : args) command += L" " + Argument(a);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = INVALID_HANDLE_VALUE;
  start.hStdOutput = start.hStdError = out;
  PROCESS_INFORMATION child{};
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
  limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  limit.ProcessMemoryLimit = kAddressSpace;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit);
  const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | CREATE_NO_WINDOW,
                                      nullptr, nullptr, &start, &child);
  CloseHandle(out);
  if (started) {
    AssignProcessToJobObject(job, child.hProcess);
    ResumeThread(child.hThread);
    size_t peak = 0;
    const ULONGLONG end = GetTickCount64() + kSeconds * 1000ull;
    while (WaitForSingleObject(child.hProcess, 10) == WAIT_TIMEOUT) {
      PROCESS_MEMORY_COUNTERS counters{};
      if (GetProcessMemoryInfo(child.hProcess, &counters, sizeof counters)) peak = std::max(peak, counters.PeakWorkingSetSize);
      if (GetTickCount64() > end) TerminateJobObject(job, 0xC000013A);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.hProcess, &code);
    if (code >= 0xC0000000u) run.signal = static_cast<int>(code);
    else run.status = static_cast<int>(code);
    run.peakKb = static_cast<long>(peak >> 10);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
  }
  CloseHandle(job);
  run.output = qvtest::ReadFile(outPath);
  return run;
}
#else
// The program with `args`, in a child whose address space is limited
// (where no sanitizer owns it) and which is killed after kSeconds.
Outcome RunProgram(const char* program, const std::vector<std::string>& args) {
  int out[2];
  if (::pipe(out) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    if (qvtest::MemoryCanBeLimited()) {
      rlimit limit{kAddressSpace, kAddressSpace};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    ::alarm(kSeconds);  // kept across the exec
    std::string tool = std::string(QV_BINARY_DIR) + "/" + program;
    std::vector<char*> argv{tool.data()};
    std::vector<std::string> copies(args);
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(tool.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  Outcome run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) run.output.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  run.peakKb = usage.ru_maxrss;
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  return run;
}
#endif

using hostile::Header;

std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

struct Case {
  const char* what;
  std::vector<std::string> args;  // after the program folder
  std::string shown;              // a text the run prints: its message, or its report
  std::function<void(const std::string& system)> setUp = nullptr;  // the program's system folder
  bool configReplaced = true;     // the configuration at exit is the default one, as a file
  long overPlainKb = 0;           // when set, the most memory it may hold beyond a run of a plain game
  std::string configKept = {};    // when not replaced: the bytes it keeps; empty when it is no file
};

#ifdef _WIN32
std::vector<std::unique_ptr<hostile::HeldFile>> held;  // what a case holds while the program runs
#endif

std::string ProgramDir() {
  const std::string program = qvtest::MakeTempDir();
  fs::create_directories(program + "/system");
  return program;
}

// Runs each case as the whole program meets it: no signal, a normal exit,
// a bounded peak, its message, and its configuration written or kept.
void RunCases(const Case* begin, const Case* end, long plainKb) {
  for (const Case* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->what);
    const std::string program = ProgramDir();
    if (c->setUp) c->setUp(program + "/system");
    std::vector<std::string> args{"--program-dir", program, "--turns", "40", "--log"};
    args.insert(args.end(), c->args.begin(), c->args.end());
    Outcome run = RunProgram(kReplayTool, args);
#ifdef _WIN32
    held.clear();
#endif
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_LT(run.peakKb, 256 * 1024);
    if (c->overPlainKb) {
      EXPECT_LT(run.peakKb, plainKb + c->overPlainKb) << "a plain game's run: " << plainKb << " KB";
    }
    EXPECT_NE(run.output.find(c->shown), std::string::npos) << run.output;
    const std::string config = program + "/system/config.dat";
    const bool written = run.output.find("\"op\":\"write\",\"path\":\"" + config + "\"") != std::string::npos;
    // What stands as the configuration and may not be replaced is not swapped for a file at exit.
    EXPECT_EQ(written, c->configReplaced) << run.output;
    if (c->configReplaced) {
      EXPECT_EQ(qvtest::ReadFile(config), kDefaultConfig);
    } else if (c->configKept.empty()) {
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(config)));
    } else {
      EXPECT_EQ(qvtest::ReadFile(config), c->configKept);
    }
  }
}

std::string GoodGame() { return Header("Good", "tiles.bmp", "1", "1") + "01\r\n"; }

}  // namespace

TEST(WholeProgram, EveryHostileFileInOneGigabyte) {
  const std::string dir = qvtest::MakeTempDir();
  fs::copy_file(qvtest::FixturesDir() + "/play_tiles.bmp", dir + "/tiles.bmp");
  auto game = [&](const std::string& name, const std::string& text) {
    qvtest::WriteFile(dir + "/" + name, text);
    return dir + "/" + name;
  };
  const std::string good = game("good.qvg", GoodGame());
  const std::string claim32 = game("claim32.qvg", hostile::ClaimingGame(16000000));
  const std::string claim2 = game("claim2.qvg", hostile::ClaimingGame(1000000));
  hostile::MakeHugeGame(dir + "/huge.qvg");
  qvtest::WriteFile(dir + "/big.bmp", hostile::HugeBmp());
  qvtest::WriteFile(dir + "/big.png", hostile::HugePng());
  qvtest::WriteFile(dir + "/big.svg", hostile::HugeSvg());
  const std::string bmpGame = game("bmp.qvg", Header("T", "big.bmp", "1", "1") + "01\r\n");
  const std::string pngGame = game("png.qvg", Header("T", "big.png", "1", "1") + "01\r\n");
  const std::string svgGame = game("svg.qvg", Header("T", "big.svg", "1", "1") + "01\r\n");
  const std::string pipe = hostile::MakePipe(dir + "/pipe.qvg");
  const std::string device = hostile::Devices().front();
  fs::create_directory(dir + "/folder.qvg");
  fs::create_directory(dir + "/folder.bmp");
  const std::string folderTiles = game("ft.qvg", Header("T", "folder.bmp", "1", "1") + "01\r\n");
  // 40 MB of effect, a minute of it at 8000 Hz would be 960 KB, and a tune that is a named pipe.
  hostile::MakeFortyMegabyteWav(dir + "/big.wav");
  // A game names its tune in its folder, where Windows has no pipe: there the effect alone is hostile.
  if (hostile::kPipesInFolders) hostile::MakePipe(dir + "/tune.mid");
  const std::string palette = "255,255,255\r\n0,0,0\r\n255,255,255\r\n128,128,128\r\n255,0,0\r\n0,0,255\r\n100,100,100\r\n";
  const std::string sounds = game("sounds.qvg", Header("S", "tiles.bmp", "1", "1", "big.wav", "tune.mid") + "01\r\n16\r\n1,0\r\n" +
                                                    palette + "4,10,15,10\r\n\"big.wav\",\"big.wav\"\r\n");
  // One member 32,760 folders deep in 131 KB; a game behind 150 MB of other members, which stay on disk.
  qvtest::WriteFile(dir + "/deep.zip", archivetest::DeepZip());
  ASSERT_TRUE(archivetest::WriteGameBehindPadding(dir + "/big.zip", Header("Packed", "tiles.bmp", "1", "1") + "01\r\n",
                                                  qvtest::ReadFile(dir + "/tiles.bmp")));
  const std::string kOver = " pixels, over the limit of 8192 a side and 16777216 in all)";
  const std::string pipeMessage = "75 ： Path/File access error (" + FileName(pipe) + " is a named pipe, not a file)";
  const Case kCases[] = {
      {"16000000 x 1023 cells claimed over 32 MB", {"--", claim32},
       "7 ： Out of memory (claim32.qvg, line 1: 16000000 x 1023 cells, over the limit of 16777216)"},
      {"1000000 x 1023 cells claimed over 2 MB", {"--", claim2},
       "7 ： Out of memory (claim2.qvg, line 1: 1000000 x 1023 cells, over the limit of 16777216)"},
      {"a game file of 40 GB", {"--", dir + "/huge.qvg"},
       "7 ： Out of memory (huge.qvg is over 64 MB, the limit for a game file)"},
      {"a bitmap of 1 KB claiming 30000 x 30000", {"--", bmpGame}, "481 ： Invalid picture (big.bmp is 30000 x 30000" + kOver},
      {"a PNG claiming 30000 x 30000", {"--", pngGame}, "481 ： Invalid picture (big.png is 30000 x 30000" + kOver},
      {"an SVG of 30000 x 30000", {"--", svgGame}, "481 ： Invalid picture (big.svg)"},
      {"a game file that is a named pipe, on the command line", {"--", pipe}, pipeMessage},
      {"a named pipe dropped on the window", {"--drop", pipe + "@3"}, pipeMessage},
      {"a named pipe chosen in the dialog", {"--open", pipe, "--tap", "Down@3", "--tap", "Space@5"}, pipeMessage},
      {"a device as the game file", {"--", device},
       "75 ： Path/File access error (" + FileName(device) + " is a device, not a file)"},
      {"a folder as the game file", {"--", dir + "/folder.qvg"},
       "75 ： Path/File access error (folder.qvg is a folder, not a file)"},
      {"a folder as the tileset", {"--", folderTiles},
       "75 ： Path/File access error (folder.bmp is a folder, not a file)"},
#ifdef _WIN32
      {"a configuration another program holds", {"--", good}, "config.dat cannot be read (70 Permission denied)",
       [](const std::string& system) {
         qvtest::WriteFile(system + "/config.dat", "#FALSE#,#FALSE#");
         held.push_back(std::make_unique<hostile::HeldFile>(system + "/config.dat"));
       },
       false, 0, "#FALSE#,#FALSE#"},
      {"a read-only configuration", {"--", good}, "\"caption\",\"text\":\"Good\"",
       [](const std::string& system) {
         qvtest::WriteFile(system + "/config.dat", "#FALSE#,#FALSE#");
         fs::permissions(system + "/config.dat", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       false, 0, "#FALSE#,#FALSE#"},
#else
      {"a configuration that is a named pipe", {"--", good}, "config.dat is a named pipe, not a file",
       [](const std::string& system) { hostile::MakePipe(system + "/config.dat"); }, false},
#endif
      {"a save of 20 GB, loaded", {"--tap", "Down@3", "--tap", "Space@5", "--", good},
       "Good.sav is over 64 KB, the limit for a save file; it is not loaded",
       [](const std::string& system) { hostile::MakeSparse(system + "/Good.sav", "", uint64_t{20} << 30); }},
      {"an effect of 40 MB, under /develop", {"--drop", sounds + "@3", "--tap", "Down@20", "--", "/develop"},
       "big.wav (over 16 MB, the limit for an effect)"},
#ifndef _WIN32
      {"a tune that is a named pipe, under /develop", {"--drop", sounds + "@3", "--", "/develop"},
       "tune.mid (is a named pipe, not a file)"},
#endif
      {"a ZIP with a member 32760 folders deep", {"--", dir + "/deep.zip"}, "lies more than 128 folders deep"},
      {"a game behind 150 MB in its ZIP", {"--", dir + "/big.zip"}, "\"caption\",\"text\":\"Packed\"", nullptr, true,
       32 * 1024},
  };
  const long plainKb = RunProgram(kReplayTool, {"--program-dir", ProgramDir(), "--turns", "40", "--", good}).peakKb;
  RunCases(std::begin(kCases), std::end(kCases), plainKb);
}

// Links in a loop as the game, and a configuration that is a link to a device.
TEST(WholeProgram, SymbolicLinks) {
  const std::string dir = qvtest::MakeTempDir();
  fs::copy_file(qvtest::FixturesDir() + "/play_tiles.bmp", dir + "/tiles.bmp");
  qvtest::WriteFile(dir + "/good.qvg", GoodGame());
  if (std::string why = hostile::MakeLoop(dir + "/loop.qvg"); !why.empty()) GTEST_SKIP() << why;
  const Case kCases[] = {
      {"links in a loop as the game file", {"--", dir + "/loop.qvg"},
       "75 ： Path/File access error (loop.qvg is a loop of symbolic links, not a file)"},
      {"a configuration that is a link to a device", {"--", dir + "/good.qvg"}, "config.dat is a device, not a file",
       [](const std::string& system) { ASSERT_EQ(hostile::MakeDeviceLink(system + "/config.dat"), ""); }, false},
  };
  RunCases(std::begin(kCases), std::end(kCases), 0);
}

// The player itself checks each hostile game in the same gigabyte: it tells
// the file's error and ends with the status of an error, never by a signal.
TEST(WholeProgram, ThePlayersCheckOfEachHostileGame) {
  const std::string dir = qvtest::MakeTempDir();
  fs::copy_file(qvtest::FixturesDir() + "/play_tiles.bmp", dir + "/tiles.bmp");
  auto game = [&](const std::string& name, const std::string& text) {
    qvtest::WriteFile(dir + "/" + name, text);
    return dir + "/" + name;
  };
  const std::string claim32 = game("claim32.qvg", hostile::ClaimingGame(16000000));
  hostile::MakeHugeGame(dir + "/huge.qvg");
  qvtest::WriteFile(dir + "/big.bmp", hostile::HugeBmp());
  const std::string bmpGame = game("bmp.qvg", Header("T", "big.bmp", "1", "1") + "01\r\n");
  const std::string pipe = hostile::MakePipe(dir + "/pipe.qvg");
  const std::string device = hostile::Devices().front();
  fs::create_directory(dir + "/folder.qvg");
  struct Check {
    const char* what;
    std::string game, told;
  };
  const Check kChecks[] = {
      {"16000000 x 1023 cells claimed over 32 MB", claim32,
       "7 ： Out of memory (claim32.qvg, line 1: 16000000 x 1023 cells, over the limit of 16777216)"},
      {"a game file of 40 GB", dir + "/huge.qvg", "7 ： Out of memory (huge.qvg is over 64 MB, the limit for a game file)"},
      {"a bitmap of 1 KB claiming 30000 x 30000", bmpGame, "481 ： Invalid picture (big.bmp is 30000 x 30000"},
      {"a named pipe", pipe, "75 ： Path/File access error (" + FileName(pipe) + " is a named pipe, not a file)"},
      {"a device", device, "75 ： Path/File access error (" + FileName(device) + " is a device, not a file)"},
      {"a folder", dir + "/folder.qvg", "75 ： Path/File access error (folder.qvg is a folder, not a file)"},
  };
  for (const Check& c : kChecks) {
    SCOPED_TRACE(c.what);
    Outcome run = RunProgram(kPlayer, {"--check", c.game});
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_LT(run.peakKb, 256 * 1024);
    EXPECT_NE(run.output.find(c.told), std::string::npos) << run.output;
  }
}
