// quorvelin --bind: key names to codes and back, the binding words, the
// manual page's table of names, and the program changing its configuration.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "app/bind_command.h"
#include "platform/sdl/sdl_key_names.h"
#include "sdl/child_program.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

TEST(VirtualKeyFromName, TakesSdlNamesInAnyCaseAndRefusesKeysWithoutACode) {
  const std::pair<const char*, int> cases[] = {
      {"Z", 'Z'},          {"z", 'Z'},        {"1", '1'},       {"Space", 32},    {"Return", 13},
      {"Enter", 13},       {"enter", 13},
      {"Left Shift", 160}, {"left shift", 160}, {"Right Ctrl", 163}, {"Keypad 4", 100}, {"Keypad Enter", 13},
      {"F1", 112},         {"F24", 135},      {";", 186},       {"Backspace", 8}, {"Up", 38},
      {"Mute", 0},         {"Keypad =", 0},   {"NoSuchKey", 0}, {"", 0},
  };
  for (const auto& [name, vk] : cases) EXPECT_EQ(qv::VirtualKeyFromName(name), vk) << name;
}

TEST(NamedKeys, EveryNameLeadsBackToItsCodeAndCodesWithoutANameAreNumbers) {
  const auto& keys = qv::NamedKeys();
  ASSERT_GT(keys.size(), 100u);
  for (const qv::NamedKey& key : keys) {
    EXPECT_EQ(qv::VirtualKeyFromName(key.name), key.vk) << key.name;
    EXPECT_EQ(qv::KeyNameOf(key.vk), key.name);
  }
  EXPECT_EQ(qv::KeyNameOf(32), "Space");
  EXPECT_EQ(qv::KeyNameOf(13), "Enter");  // as the README and the replay tool call it
  EXPECT_EQ(qv::KeyNameOf(16), "16");  // either Shift
  EXPECT_EQ(qv::KeyNameOf(0), "00");   // never the digit key 0
  EXPECT_EQ(qv::KeyNameOf(255), "255");
}

TEST(ParseBinding, ActionEqualsNameOrCode) {
  struct Case {
    std::string word;
    int qv::KeyBindings::*binding;
    int vk;  // -1: refused
  };
  const Case cases[] = {
      {"jump=Z", &qv::KeyBindings::jump, 'Z'},
      {"spare=Left Shift", &qv::KeyBindings::spare, 160},
      {"left=Keypad 4", &qv::KeyBindings::left, 100},
      {"right=39", &qv::KeyBindings::right, 39},
      {"down=08", &qv::KeyBindings::down, 8},
      {"up=00", nullptr, -1},  // no key gives code 0
      {"up=000", nullptr, -1},
      {"pause=255", &qv::KeyBindings::pause, 255},
      {"save=7", &qv::KeyBindings::save, '7'},  // one digit: the digit's key
      {"save=256", nullptr, -1},
      {"save=0001", nullptr, -1},
      {"jump=Mute", nullptr, -1},
      {"jump=", nullptr, -1},
      {"jump=F12", nullptr, -1},  // the screenshot key
      {"Jump=Z", nullptr, -1},
      {"fly=Z", nullptr, -1},
      {"jump", nullptr, -1},
  };
  for (const Case& c : cases) {
    qv::BindRequest r;
    std::string why;
    bool ok = qv::ParseBinding(c.word, r, why);
    EXPECT_EQ(ok, c.vk >= 0) << c.word << ": " << why;
    if (!ok) {
      EXPECT_FALSE(why.empty()) << c.word;
      continue;
    }
    EXPECT_EQ(r.binding, c.binding) << c.word;
    EXPECT_EQ(r.vk, c.vk) << c.word;
  }
}

TEST(BindingLines, NameEveryActionInTheConfigurationsOrder) {
  qv::KeyBindings keys;
  keys.left = 160;
  keys.save = 16;
  EXPECT_EQ(qv::BindingLines(keys),
            "jump=Space\nspare=X\nleft=Left Shift\nright=Right\ndown=Down\nup=Up\npause=Q\nsave=16\n");
}

// The manual page's table is made from the mapping; a change of the mapping must show there.
TEST(ManualPage, ListsExactlyTheNamedKeys) {
  std::string page = qvtest::ReadFile(qvtest::SourceDir() + "/man/quorvelin.6");
  size_t start = page.find(".TS\n"), end = page.find(".TE\n");
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::map<int, std::string> listed;
  std::istringstream rows(page.substr(start, end - start));
  std::string row;
  const std::regex pair(R"((\d+)@([^@]+))");
  while (std::getline(rows, row))
    for (std::sregex_iterator m(row.begin(), row.end(), pair), last; m != last; ++m) {
      std::string name = (*m)[2].str();
      for (const auto& [escape, text] : {std::pair{R"(\\-)", "-"}, {R"(\\&)", ""}, {R"(\\e)", "\\"}})
        name = std::regex_replace(name, std::regex(escape), text);
      listed[std::stoi((*m)[1].str())] = name;
    }
  std::map<int, std::string> expected;
  for (const qv::NamedKey& key : qv::NamedKeys())
    if (key.name != "F12") expected[key.vk] = key.name;
  EXPECT_EQ(listed, expected) << "run scripts/man-key-names.sh and put its table into man/quorvelin.6";
  // As the formatter shows it: a cell of "=" alone would be drawn as a rule.
  if (!qvtest::HaveTool("groff")) GTEST_SKIP() << "groff is not installed";
  const std::string shown =
      qvtest::Capture("groff -t -man -Tutf8 -P-c " + qvtest::SourceDir() + "/man/quorvelin.6 2>/dev/null", 20);
  for (const auto& [vk, name] : expected)
    if (name.size() == 1 && !std::isalnum(static_cast<unsigned char>(name[0]))) {
      const std::string literal = std::string(std::strchr("\\^$.|?*+()[]{}-", name[0]) ? "\\" : "") + name;
      EXPECT_TRUE(std::regex_search(shown, std::regex(std::to_string(vk) + " +" + literal + "( |\n)")))
          << vk << " " << name << " is not shown as text";
    }
}

// The real program on a program folder of its own: --bind changes the two
// bindings, keeps every other item, and prints the bindings by name.
TEST(QuorvelinBind, WritesTheConfigurationKeepingEveryOtherItem) {
  const std::string folder = qvtest::MakeTempDir();
  fs::copy_file(QV_BINARY_DIR "/quorvelin", folder + "/quorvelin");
  fs::create_directories(folder + "/system");
  const std::string config = folder + "/system/config.dat";
  qvtest::WriteFile(config, "#FALSE#,#TRUE#,32,88,37,39,40,38,87,69,\"castle/castle.qvg\"\r\n");

  auto run = [&](const std::string& args, std::string& out) {
    std::string command = "cd / && timeout 5 " + folder + "/quorvelin " + args + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    out.clear();
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out;
  ASSERT_EQ(run("--bind jump=Z left=A", out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(qvtest::ReadFile(config), "#FALSE#,#TRUE#,90,88,65,39,40,38,87,69,\"castle/castle.qvg\"\r\n");

  ASSERT_EQ(run("--bind", out), 0);
  EXPECT_EQ(out, "jump=Z\nspare=X\nleft=A\nright=Right\ndown=Down\nup=Up\npause=W\nsave=E\n");

  // One bad word and nothing is written, the good ones before it included.
  EXPECT_EQ(run("--bind jump=Space 'left=No Such Key'", out), 2);
  EXPECT_EQ(qvtest::ReadFile(config), "#FALSE#,#TRUE#,90,88,65,39,40,38,87,69,\"castle/castle.qvg\"\r\n");

  // The running program writes its own bindings when it closes, so it is not changed behind its back.
  {
    qvtest::Child running({folder + "/quorvelin"}, {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_TRUE(running.running());
    EXPECT_EQ(run("--bind jump=Space", out), 1);
    EXPECT_EQ(qvtest::ReadFile(config), "#FALSE#,#TRUE#,90,88,65,39,40,38,87,69,\"castle/castle.qvg\"\r\n");
    running.Terminate();
    ASSERT_TRUE(running.WaitForExit(std::chrono::milliseconds(5000)));
  }

  // Without a configuration the defaults are written, with the change.
  fs::remove(config);
  ASSERT_EQ(run("--bind 'up=Keypad 8'", out), 0);
  EXPECT_EQ(qvtest::ReadFile(config), "#TRUE#,#TRUE#,32,88,37,39,40,104,81,82,\"\"\r\n");
}

// An installed program (bin/ beside share/quorvelin) keeps the user's files in
// the user's data folder: --bind reads the configuration the player would start
// from, or fails at once, saying why, and touches nothing.
TEST(QuorvelinBind, ShowsAndKeepsWhatThePlayerStartsFromOrFailsWithTheReason) {
  const std::string prefix = qvtest::MakeTempDir();
  fs::create_directories(prefix + "/bin");
  fs::create_directories(prefix + "/share/quorvelin/system");
  fs::copy_file(QV_BINARY_DIR "/quorvelin", prefix + "/bin/quorvelin");
  const std::string shipped = "#FALSE#,#TRUE#,90,88,37,39,40,38,81,82,\"castle/castle.qvg\"\r\n";
  qvtest::WriteFile(prefix + "/share/quorvelin/system/config.dat", shipped);
  const std::string system = prefix + "/data/quorvelin/system";
  const std::string own = system + "/config.dat";

  auto run = [&](const std::string& args, std::string& out, std::string& err) {
    const std::string errFile = prefix + "/stderr";
    std::string command = "cd / && XDG_DATA_HOME=" + prefix + "/data timeout 5 " + prefix + "/bin/quorvelin " + args +
                          " 2>" + errFile;
    std::FILE* pipe = popen(command.c_str(), "r");
    out.clear();
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    int status = pclose(pipe);
    err = qvtest::ReadFile(errFile);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  std::string out, err;

  // Missing: the shipped configuration is shown, and a change keeps its other items.
  ASSERT_EQ(run("--bind", out, err), 0) << err;
  EXPECT_EQ(out, "jump=Z\nspare=X\nleft=Left\nright=Right\ndown=Down\nup=Up\npause=Q\nsave=R\n");
  ASSERT_EQ(run("--bind left=A", out, err), 0) << err;
  EXPECT_EQ(qvtest::ReadFile(own), "#FALSE#,#TRUE#,90,88,65,39,40,38,81,82,\"castle/castle.qvg\"\r\n");
  fs::remove(own);

  struct Case {
    const char* kind;
    std::function<void()> make;
    const char* reason;
  };
  const Case cases[] = {
      {"named pipe", [&] { ASSERT_EQ(mkfifo(own.c_str(), 0600), 0); }, "named pipe"},
      {"folder", [&] { fs::create_directories(own); }, "folder"},
      {"over 64 KB", [&] { qvtest::WriteFile(own, shipped + std::string(70 << 10, ' ')); }, "64 KB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    fs::create_directories(system);
    c.make();
    const fs::file_status before = fs::symlink_status(own);
    const auto size = fs::is_regular_file(before) ? fs::file_size(own) : 0;
    for (const char* args : {"--bind", "--bind left=A"}) {
      EXPECT_EQ(run(args, out, err), 1) << args;
      EXPECT_EQ(out, "") << args;
      EXPECT_NE(err.find(c.reason), std::string::npos) << args << ": " << err;
      EXPECT_EQ(fs::symlink_status(own).type(), before.type()) << args;
      if (fs::is_regular_file(before)) {
        EXPECT_EQ(fs::file_size(own), size) << args;
      }
    }
    fs::remove_all(own);
  }
}

}  // namespace
