// English texts for a user whose locale asks for English, the program's own
// texts for everyone else.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/posix/user_messages.h"
#include "support/test_support.h"

namespace {

TEST(LocaleAsksForEnglish, TheFirstVariableSetDecides) {
  using Env = std::map<std::string, std::string>;
  const std::pair<Env, bool> cases[] = {
      {{}, false},
      {{{"LANG", "en_US.UTF-8"}}, true},
      {{{"LANG", "ja_JP.UTF-8"}}, false},
      {{{"LANG", "C"}}, false},
      {{{"LANG", "C.UTF-8"}}, false},
      {{{"LANGUAGE", "en"}, {"LANG", "C"}}, true},
      {{{"LANGUAGE", "en_GB:ja"}}, true},
      {{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LANGUAGE", ""}, {"LANG", "en_US.UTF-8"}}, true},  // empty counts as unset
      {{{"LC_ALL", "en_GB.UTF-8"}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, true},
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "en_US.UTF-8"}}, false},
      {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, true},
      {{{"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}}, false},
  };
  for (const auto& [env, english] : cases) {
    auto lookup = [&env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    };
    std::string shown;
    for (const auto& [k, v] : env) shown += k + "=" + v + " ";
    EXPECT_EQ(qv::LocaleAsksForEnglish(lookup), english) << shown;
  }
}

TEST(CatalogueFolder, BesideTheProgramInTheBuildElseUnderShare) {
  EXPECT_EQ(qv::CatalogueFolder(QV_BINARY_DIR "/quorvelin"), QV_BINARY_DIR "/locale");
  EXPECT_EQ(qv::CatalogueFolder("/usr/games/quorvelin"), "/usr/share/locale");
  EXPECT_EQ(qv::CatalogueFolder("/opt/q/bin/quorvelin"), "/opt/q/share/locale");
}

// The built catalogue has every text the user is shown, and opening it leaves
// numbers and characters in the locale the program relies on.
TEST(UserMessages, EnglishFromTheBuiltCatalogueAndNothingElseChanges) {
  const std::string numericBefore = std::setlocale(LC_NUMERIC, nullptr);
  const std::string ctypeBefore = std::setlocale(LC_CTYPE, nullptr);
  setenv("LANGUAGE", "en", 1);
  qv::UserMessages messages;
  messages.Start(QV_BINARY_DIR "/locale");
  ASSERT_TRUE(messages.english());
  const std::pair<const char*, const char*> texts[] = {
      {"セーブデータが不正です。", "The saved game is damaged."},
      {"警告", "Warning"},
      {"エラー", "Error"},
      {"ゲームを開く", "Open a Game"},
      {"Quorvelinゲーム(*.qvg)", "Quorvelin games (*.qvg)"},
      {"開発者向けモードで起動しています。", "Started in developer mode."},
      {"53 ： File not found (x.qvg)", "53 ： File not found (x.qvg)"},  // not in the catalogue: as it is
  };
  for (const auto& [japanese, english] : texts) EXPECT_EQ(messages.Translate(japanese), english) << japanese;
  EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numericBefore);
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), ctypeBefore);
  char number[16];
  std::snprintf(number, sizeof number, "%.1f", 1.5);
  EXPECT_STREQ(number, "1.5");

  unsetenv("LANGUAGE");
  qv::UserMessages japanese;  // LANGUAGE is gone, and nothing else here asks for English
  japanese.Start(QV_BINARY_DIR "/locale");
  EXPECT_FALSE(japanese.english());
  EXPECT_EQ(japanese.Translate("エラー"), "エラー");
}

// Every Japanese text of the program's sources is in the English catalogue, but
// the failure messages ("76 ： Path not found ..."), which are English already.
TEST(UserMessages, EveryJapaneseTextOfTheSourcesHasItsEnglish) {
  setenv("LANGUAGE", "en", 1);
  qv::UserMessages messages;
  messages.Start(QV_BINARY_DIR "/locale");
  ASSERT_TRUE(messages.english());
  const std::regex literal("\"([^\"\\\\\n]*)\"");
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(QV_SOURCE_DIR "/src")) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(code.begin(), code.end(), literal), end; m != end; ++m) {
      const std::string text = (*m)[1];
      // Lead bytes E3..E9: kana and kanji; the full-width colon marks a failure message.
      const bool japanese = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0xE3 && static_cast<unsigned char>(c) <= 0xE9;
      });
      if (!japanese || text.find("\xef\xbc\x9a") != std::string::npos) continue;
      ++seen;
      EXPECT_NE(messages.Translate(text), text) << entry.path() << ": " << text;
    }
  }
  unsetenv("LANGUAGE");
  EXPECT_GE(seen, 7);  // the scan found the texts it is meant to check
}

// The real program without a display hands its message boxes to standard
// error as "caption: text": what the dialog layer was given.
TEST(UserMessagesInTheProgram, MessageBoxTextsFollowTheLocale) {
  const std::string missing = qvtest::MakeTempDir() + "/missing.qvg";
  struct Case {
    std::string env, commandLine, expected;
  };
  const Case cases[] = {
      {"LANGUAGE=en", "/develop", "Quorvelin 1.6.11: Started in developer mode."},
      {"LANG=en_US.UTF-8", "/develop", "Quorvelin 1.6.11: Started in developer mode."},
      {"LANG=ja_JP.UTF-8", "/develop", "Quorvelin 1.6.11: 開発者向けモードで起動しています。"},
      {"LANG=C", "/develop", "Quorvelin 1.6.11: 開発者向けモードで起動しています。"},
      {"LANGUAGE=en", missing, "Error: 53 ： File not found (missing.qvg)"},
      {"LANG=C", missing, "エラー: 53 ： File not found (missing.qvg)"},
  };
  // All at once, each a copy of its own (one instance a program file) with the build's catalogue beside it.
  std::vector<std::FILE*> pipes;
  for (const Case& c : cases) {
    const std::string folder = qvtest::MakeTempDir();
    std::filesystem::copy_file(QV_BINARY_DIR "/quorvelin", folder + "/quorvelin");
    std::filesystem::create_directory_symlink(QV_BINARY_DIR "/locale", folder + "/locale");
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u LANGUAGE -u LC_ALL -u LC_MESSAGES -u LANG " + c.env +
                          " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME=" + qvtest::MakeTempDir() +
                          " timeout -s INT 2 " + folder + "/quorvelin --scale 1 " + c.commandLine +
                          " 2>&1 >/dev/null";
    pipes.push_back(popen(command.c_str(), "r"));
    ASSERT_NE(pipes.back(), nullptr);
  }
  for (size_t i = 0; i < pipes.size(); ++i) {
    std::string out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipes[i])) out.append(buffer, n);
    pclose(pipes[i]);
    const Case& c = cases[i];
    EXPECT_NE(out.find(c.expected + "\n"), std::string::npos) << c.env << " " << c.commandLine << " printed: " << out;
  }
}

}  // namespace
