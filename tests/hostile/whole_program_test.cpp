// The whole program, as the replay tool runs it, in one gigabyte of address
// space, meets each hostile file: it shows the file's message (or reports it
// under /develop), runs on to the end of its turns and exits normally, its
// configuration written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "archive/hostile_archives.h"
#include "hostile/hostile_makers.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr rlim_t kAddressSpace = rlim_t{1} << 30;  // for the whole run; each stays far below it
constexpr const char* kDefaultConfig = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n";

struct Outcome {
  int status = -1;     // the exit status, or -1 after a signal
  int signal = 0;
  long peakKb = 0;     // the most memory it held
  std::string output;  // standard output and error together
};

// The replay tool with `args`, in a child whose address space is limited
// (where no sanitizer owns it) and which is killed after 30 seconds.
Outcome RunReplay(const std::vector<std::string>& args) {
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
    ::alarm(30);  // kept across the exec
    std::string tool = std::string(QV_BINARY_DIR) + "/quorvelin-replay";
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

using hostile::Header;

struct Case {
  const char* what;
  std::vector<std::string> args;  // after the program folder
  std::string shown;              // a text the run prints: its message, or its report
  std::function<void(const std::string& system)> setUp = nullptr;  // the program's system folder
  bool configReplaced = true;     // the configuration at exit is the default one, as a file
  long overPlainKb = 0;           // when set, the most memory it may hold beyond a run of a plain game
};

}  // namespace

TEST(WholeProgram, EveryHostileFileInOneGigabyte) {
  const std::string dir = qvtest::MakeTempDir();
  fs::copy_file(qvtest::FixturesDir() + "/play_tiles.bmp", dir + "/tiles.bmp");
  auto game = [&](const std::string& name, const std::string& text) {
    qvtest::WriteFile(dir + "/" + name, text);
    return dir + "/" + name;
  };
  const std::string good = game("good.qvg", Header("Good", "tiles.bmp", "1", "1") + "01\r\n");
  const std::string claim32 = game("claim32.qvg", hostile::ClaimingGame(16000000));
  const std::string claim2 = game("claim2.qvg", hostile::ClaimingGame(1000000));
  hostile::MakeHugeGame(dir + "/huge.qvg");
  qvtest::WriteFile(dir + "/big.bmp", hostile::HugeBmp());
  qvtest::WriteFile(dir + "/big.png", hostile::HugePng());
  qvtest::WriteFile(dir + "/big.svg", hostile::HugeSvg());
  const std::string bmpGame = game("bmp.qvg", Header("T", "big.bmp", "1", "1") + "01\r\n");
  const std::string pngGame = game("png.qvg", Header("T", "big.png", "1", "1") + "01\r\n");
  const std::string svgGame = game("svg.qvg", Header("T", "big.svg", "1", "1") + "01\r\n");
  ASSERT_EQ(::mkfifo((dir + "/pipe.qvg").c_str(), 0644), 0);
  fs::create_directory(dir + "/folder.qvg");
  fs::create_directory(dir + "/folder.bmp");
  const std::string folderTiles = game("ft.qvg", Header("T", "folder.bmp", "1", "1") + "01\r\n");
  fs::create_symlink("loop2.qvg", dir + "/loop.qvg");
  fs::create_symlink("loop.qvg", dir + "/loop2.qvg");
  // 40 MB of effect, a minute of it at 8000 Hz would be 960 KB, and a tune that is a named pipe.
  hostile::MakeFortyMegabyteWav(dir + "/big.wav");
  ASSERT_EQ(::mkfifo((dir + "/tune.mid").c_str(), 0644), 0);
  const std::string palette = "255,255,255\r\n0,0,0\r\n255,255,255\r\n128,128,128\r\n255,0,0\r\n0,0,255\r\n100,100,100\r\n";
  const std::string sounds = game("sounds.qvg", Header("S", "tiles.bmp", "1", "1", "big.wav", "tune.mid") + "01\r\n16\r\n1,0\r\n" +
                                                    palette + "4,10,15,10\r\n\"big.wav\",\"big.wav\"\r\n");
  // One member 32,760 folders deep in 131 KB; a game behind 150 MB of other members, which stay on disk.
  qvtest::WriteFile(dir + "/deep.zip", archivetest::DeepZip());
  ASSERT_TRUE(archivetest::WriteGameBehindPadding(dir + "/big.zip", Header("Packed", "tiles.bmp", "1", "1") + "01\r\n",
                                                  qvtest::ReadFile(dir + "/tiles.bmp")));
  const std::string kOver = " pixels, over the limit of 8192 a side and 16777216 in all)";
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
      {"a game file that is a named pipe, on the command line", {"--", dir + "/pipe.qvg"},
       "75 ： Path/File access error (pipe.qvg is a named pipe, not a file)"},
      {"a named pipe dropped on the window", {"--drop", dir + "/pipe.qvg@3"},
       "75 ： Path/File access error (pipe.qvg is a named pipe, not a file)"},
      {"a named pipe chosen in the dialog", {"--open", dir + "/pipe.qvg", "--tap", "Down@3", "--tap", "Space@5"},
       "75 ： Path/File access error (pipe.qvg is a named pipe, not a file)"},
      {"a device as the game file", {"--", "/dev/zero"}, "75 ： Path/File access error (zero is a device, not a file)"},
      {"a folder as the game file", {"--", dir + "/folder.qvg"},
       "75 ： Path/File access error (folder.qvg is a folder, not a file)"},
      {"links in a loop as the game file", {"--", dir + "/loop.qvg"},
       "75 ： Path/File access error (loop.qvg is a loop of symbolic links, not a file)"},
      {"a folder as the tileset", {"--", folderTiles},
       "75 ： Path/File access error (folder.bmp is a folder, not a file)"},
      {"a configuration that is a named pipe", {"--", good}, "config.dat is a named pipe, not a file",
       [](const std::string& system) { ASSERT_EQ(::mkfifo((system + "/config.dat").c_str(), 0644), 0); }, false},
      {"a configuration that is a device", {"--", good}, "config.dat is a device, not a file",
       [](const std::string& system) { fs::create_symlink("/dev/zero", system + "/config.dat"); }, false},
      {"a save of 20 GB, loaded", {"--tap", "Down@3", "--tap", "Space@5", "--", good},
       "Good.sav is over 64 KB, the limit for a save file; it is not loaded",
       [](const std::string& system) {
         qvtest::WriteFile(system + "/Good.sav", "");
         ASSERT_EQ(::truncate((system + "/Good.sav").c_str(), off_t{20} << 30), 0);
       }},
      {"an effect of 40 MB, under /develop", {"--drop", sounds + "@3", "--tap", "Down@20", "--", "/develop"},
       "big.wav (over 16 MB, the limit for an effect)"},
      {"a tune that is a named pipe, under /develop", {"--drop", sounds + "@3", "--", "/develop"},
       "tune.mid (is a named pipe, not a file)"},
      {"a ZIP with a member 32760 folders deep", {"--", dir + "/deep.zip"}, "lies more than 128 folders deep"},
      {"a game behind 150 MB in its ZIP", {"--", dir + "/big.zip"}, "\"caption\",\"text\":\"Packed\"", nullptr, true,
       32 * 1024},
  };
  auto programDir = [] {
    const std::string program = qvtest::MakeTempDir();
    fs::create_directories(program + "/system");
    return program;
  };
  const long plainKb = RunReplay({"--program-dir", programDir(), "--turns", "40", "--", good}).peakKb;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string program = programDir();
    if (c.setUp) c.setUp(program + "/system");
    std::vector<std::string> args{"--program-dir", program, "--turns", "40", "--log"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome run = RunReplay(args);
    EXPECT_EQ(run.signal, 0) << run.output;
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_LT(run.peakKb, 256 * 1024);
    if (c.overPlainKb) {
      EXPECT_LT(run.peakKb, plainKb + c.overPlainKb) << "a plain game's run: " << plainKb << " KB";
    }
    EXPECT_NE(run.output.find(c.shown), std::string::npos) << run.output;
    const bool written =
        run.output.find("\"op\":\"write\",\"path\":\"" + program + "/system/config.dat\"") != std::string::npos;
    // A pipe or a device standing as the configuration is not swapped for a file at exit.
    EXPECT_EQ(written, c.configReplaced) << run.output;
    if (c.configReplaced) {
      EXPECT_EQ(qvtest::ReadFile(program + "/system/config.dat"), kDefaultConfig);
    } else {
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(program + "/system/config.dat")));
    }
  }
}
