// The program's folders, the previous instance and the texts the user reads, on Windows.
#include <gtest/gtest.h>

#include <string>

#include "platform/windows/win32_api.h"
#include "platform/windows/win32_dialogs.h"
#include "platform/windows/win32_files.h"
#include "platform/windows/win32_host.h"
#include "platform/windows/win32_messages.h"
#include "platform/windows/win32_text.h"
#include "support/test_support.h"

namespace {

TEST(Win32Host, SystemFolderBesideTheProgramUnlessItCannotBeWritten) {
  qv::Win32Files files;
  std::string exeFolder = qvtest::MakeTempDir();
  std::string local = qvtest::MakeTempDir();
  std::string refused;  // the one folder that takes no files
  auto takesFiles = [&refused](const std::string& folder) { return folder != refused; };
  struct Case {
    bool systemThere;
    bool refuseSystem, refuseProgram;
    bool inUserData;
  };
  const Case kCases[] = {
      {false, false, false, false},
      {false, false, true, true},  // Program Files: the local folder takes the files
      {true, false, true, false},  // a system folder the user may write decides, as it is what gets written
      {true, true, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.systemThere) + std::to_string(c.refuseSystem) + std::to_string(c.refuseProgram));
    if (c.systemThere) ASSERT_EQ(files.MakeFolder(exeFolder + "/system"), 0);
    else ASSERT_EQ(files.RemoveFile(exeFolder + "/system"), 0);
    refused = c.refuseSystem ? exeFolder + "/system" : c.refuseProgram ? exeFolder : "";
    qv::ProgramFolders folders = qv::ChooseWin32ProgramFolders(exeFolder, local, takesFiles);
    EXPECT_EQ(folders.programFolder, c.inUserData ? local + "/Quorvelin" : exeFolder);
    EXPECT_EQ(folders.filesFolder, exeFolder);
    EXPECT_EQ(folders.inUserData, c.inUserData);
  }
  EXPECT_TRUE(files.IsFolder(local + "/Quorvelin"));  // made when first chosen
  // The real test tries a file, and leaves none.
  EXPECT_TRUE(qv::FolderTakesFiles(exeFolder));
  EXPECT_FALSE(qv::FolderTakesFiles(exeFolder + "/missing"));
  std::vector<std::string> names;
  ASSERT_TRUE(files.ListFolder(exeFolder, names));
  EXPECT_EQ(names, std::vector<std::string>{"system"});
}

TEST(Win32Host, TheProgramFolderIsTheExecutablesOwn) {
  qv::ProgramFolders folders = qv::FindWin32ProgramFolders();
  std::string exe = qv::Win32ExecutablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.find('\\'), std::string::npos);
  EXPECT_EQ(folders.filesFolder, exe.substr(0, exe.rfind('/')));
  EXPECT_TRUE(exe.ends_with(".exe"));
  EXPECT_TRUE(qv::Win32Files().IsFolder(folders.filesFolder));
}

TEST(Win32Host, OneInstancePerProgramFolder) {
  std::string folder = qvtest::MakeTempDir();
  qv::Win32InstanceLock first, second, other;
  EXPECT_FALSE(first.AnotherInstanceRunning(folder));
  EXPECT_FALSE(first.AnotherInstanceRunning(folder));  // the holder is no other instance
  EXPECT_TRUE(second.AnotherInstanceRunning(folder));
  // The same folder however written: letter case and separators do not make another one.
  std::string upper = folder;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c == '/' ? '\\' : c);
  EXPECT_TRUE(second.AnotherInstanceRunning(upper + "\\"));
  EXPECT_FALSE(other.AnotherInstanceRunning(qvtest::MakeTempDir()));
  EXPECT_EQ(qv::InstanceMutexName(folder), qv::InstanceMutexName(upper));
  EXPECT_NE(qv::InstanceMutexName(folder), qv::InstanceMutexName(folder + "x"));
}

TEST(Win32Host, SeedIsTheTimeOfDay) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  uint32_t seed = qv::Win32TimeOfDaySeed();
  uint32_t expected = (now.wHour * 3600u + now.wMinute * 60u + now.wSecond) * 1000u + now.wMilliseconds;
  EXPECT_LT(seed - expected, 1000u);  // within a second of the clock read just before
}

TEST(Win32Messages, EnglishTextsComeFromTheCatalogue) {
  EXPECT_TRUE(qv::IsEnglishLanguage(0x0409));   // en-US
  EXPECT_TRUE(qv::IsEnglishLanguage(0x0809));   // en-GB
  EXPECT_FALSE(qv::IsEnglishLanguage(0x0411));  // ja-JP
  qv::Win32Messages messages;
  messages.SetEnglish(true);
  EXPECT_EQ(messages.Translate("セーブデータが不正です。"), "The saved game is damaged.");
  EXPECT_EQ(messages.Translate("警告"), "Warning");
  EXPECT_EQ(messages.Translate("ゲームを開く"), "Open a Game");
  EXPECT_EQ(messages.Translate("Quorvelinゲーム(*.qvg)"), "Quorvelin games (*.qvg)");
  EXPECT_EQ(messages.Translate("53 ： File not found"), "53 ： File not found");  // no entry: as it is
  messages.SetEnglish(false);
  EXPECT_EQ(messages.Translate("警告"), "警告");
}

TEST(Win32Dialogs, FiltersAreNamesAndPatternsBetweenNuls) {
  using namespace std::string_literals;
  EXPECT_EQ(qv::DialogFilter("ゲーム(*.qvg)", "*.qvg", "", ""), L"ゲーム(*.qvg)\0*.qvg\0\0"s);
  EXPECT_EQ(qv::DialogFilter("Games", "*.qvg", "Archives", "*.zip;*.lzh"),
            L"Games\0*.qvg\0Archives\0*.zip;*.lzh\0\0"s);
}

}  // namespace
