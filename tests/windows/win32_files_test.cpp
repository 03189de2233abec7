// What the Win32 files do beyond the shared rules: attributes kept as the
// desktop keeps rights, no handle left open, every name a plain name.
#include <gtest/gtest.h>
#include "platform/windows/win32_api.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/windows/win32_files.h"
#include "platform/windows/win32_text.h"
#include "support/test_support.h"

namespace {

std::vector<std::string> Names(qv::Files& files, const std::string& folder) {
  std::vector<std::string> names;
  files.ListFolder(folder, names);
  std::sort(names.begin(), names.end());
  return names;
}

DWORD AttributesOf(const std::string& path) { return GetFileAttributesW(qv::Win32Path(path).c_str()); }

void SetAttributes(const std::string& path, DWORD a) { ASSERT_TRUE(SetFileAttributesW(qv::Win32Path(path).c_str(), a)); }

// Whether the file can be opened with no sharing at all: nothing else holds it.
bool NobodyHolds(const std::string& path) {
  HANDLE h = CreateFileW(qv::Win32Path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

TEST(Win32Files, ReadOnlyFilesAreNeitherReplacedNorRemoved) {
  qv::Win32Files files;
  std::string dir = qvtest::MakeTempDir();
  std::string path = dir + "/config.dat";
  ASSERT_EQ(files.WriteFileAtomically(path, "old"), 0);
  SetAttributes(path, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(files.WriteFileAtomically(path, "new"), 70);
  EXPECT_EQ(files.RemoveFile(path), 70);
  std::string out;
  EXPECT_EQ(files.ReadFile(path, 100, out), 0);  // read as any file
  EXPECT_EQ(out, "old");
  EXPECT_EQ(Names(files, dir), std::vector<std::string>{"config.dat"});
  SetAttributes(path, FILE_ATTRIBUTE_NORMAL);
}

TEST(Win32Files, HiddenAndSystemFilesAreNoSavesButKeepTheirMarks) {
  qv::Win32Files files;
  std::string dir = qvtest::MakeTempDir();
  struct Case {
    const char* name;
    DWORD mark;
  };
  for (const Case& c : {Case{"hidden.sav", FILE_ATTRIBUTE_HIDDEN}, Case{"system.sav", FILE_ATTRIBUTE_SYSTEM}}) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/" + c.name;
    ASSERT_EQ(files.WriteFileAtomically(path, "old"), 0);
    EXPECT_TRUE(files.HasFileNamed(dir, c.name));
    SetAttributes(path, c.mark);
    EXPECT_FALSE(files.HasFileNamed(dir, c.name));
    EXPECT_TRUE(files.Exists(path));
    ASSERT_EQ(files.WriteFileAtomically(path, "new"), 0);
    EXPECT_EQ(qvtest::ReadFile(path), "new");
    EXPECT_TRUE(AttributesOf(path) & c.mark);
  }
}

// Every operation lets go of its files, the failing ones too.
TEST(Win32Files, NoOperationLeavesAFileOpen) {
  qv::Win32Files files;
  std::string dir = qvtest::MakeTempDir();
  std::string path = dir + "/save.sav";
  std::string out;
  ASSERT_EQ(files.WriteFileAtomically(path, "first"), 0);
  EXPECT_TRUE(NobodyHolds(path));
  EXPECT_EQ(files.ReadFile(path, 100, out), 0);
  EXPECT_TRUE(NobodyHolds(path));
  EXPECT_EQ(files.ReadFile(path, 2, out), 7);  // too long for the caller
  EXPECT_TRUE(NobodyHolds(path));
  EXPECT_TRUE(files.HasFileNamed(dir, "save.sav"));
  EXPECT_TRUE(NobodyHolds(path));
  ASSERT_EQ(files.WriteFileAtomically(path, "second"), 0);
  EXPECT_TRUE(NobodyHolds(path));
  EXPECT_EQ(files.RemoveFile(path), 0);
  EXPECT_FALSE(files.Exists(path));
}

// A file another program holds without letting it be replaced stays as it
// was, and the write fails as refused, leaving nothing beside it.
TEST(Win32Files, AFileHeldElsewhereIsNotReplaced) {
  qv::Win32Files files;
  std::string dir = qvtest::MakeTempDir();
  std::string path = dir + "/config.dat";
  ASSERT_EQ(files.WriteFileAtomically(path, "old"), 0);
  HANDLE held = CreateFileW(qv::Win32Path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(files.WriteFileAtomically(path, "new"), 70);
  CloseHandle(held);
  EXPECT_EQ(qvtest::ReadFile(path), "old");
  EXPECT_EQ(Names(files, dir), std::vector<std::string>{"config.dat"});
  ASSERT_EQ(files.WriteFileAtomically(path, "new"), 0);  // and once let go, it is
  EXPECT_EQ(qvtest::ReadFile(path), "new");
}

// Names Windows would take for devices, or trim, are plain names of files here.
TEST(Win32Files, EveryNameIsAFileName) {
  qv::Win32Files files;
  std::string dir = qvtest::MakeTempDir();
  const std::vector<std::string> kNames = {"aux.dat", "con.sav", "title..sav", "タイトル.sav"};
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    ASSERT_EQ(files.WriteFileAtomically(dir + "/" + name, name), 0);
    std::string out;
    EXPECT_EQ(files.ReadFile(dir + "/" + name, 100, out), 0);
    EXPECT_EQ(out, name);
    EXPECT_TRUE(files.HasFileNamed(dir, name));
  }
  std::vector<std::string> sorted = kNames;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(Names(files, dir), sorted);
  // The same name as code page 932 bytes, as an old file has it, names the same file.
  EXPECT_TRUE(files.Exists(dir + "/\x83\x5E\x83\x43\x83\x67\x83\x8B.sav"));
  // Dots on the way are resolved, not taken as names.
  EXPECT_TRUE(files.Exists(dir + "/./sub/../con.sav"));
  EXPECT_FALSE(files.HasFileNamed(dir, "*.sav"));  // no pattern ever matches
  // The test folder's clean-up would take these for devices too.
  for (const std::string& name : kNames) EXPECT_EQ(files.RemoveFile(dir + "/" + name), 0);
  EXPECT_TRUE(Names(files, dir).empty());
}

TEST(Win32Files, PathsLongerThanTheOldLimitWork) {
  qv::Win32Files files;
  std::string path = qvtest::MakeTempDir();
  for (int i = 0; i < 6; ++i) {
    path += "/" + std::string(60, static_cast<char>('a' + i));
    ASSERT_EQ(files.MakeFolder(path), 0);
  }
  ASSERT_GT(path.size(), 300u);
  ASSERT_EQ(files.WriteFileAtomically(path + "/config.dat", "deep"), 0);
  std::string out;
  EXPECT_EQ(files.ReadFile(path + "/config.dat", 100, out), 0);
  EXPECT_EQ(out, "deep");
  // The test folder's clean-up cannot reach so deep: the files themselves remove it.
  EXPECT_EQ(files.RemoveFile(path + "/config.dat"), 0);
  for (int i = 0; i < 6; ++i, path.resize(path.rfind('/'))) EXPECT_EQ(files.RemoveFile(path), 0);
}

TEST(Win32Files, LeftoversOfInterruptedWritesAreRemoved) {
  qv::Win32Files files;
  std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/.qv-aB3xY9.tmp", "partial");
  qvtest::WriteFile(dir + "/.qv-toolong1.tmp", "not ours");
  qvtest::WriteFile(dir + "/keep.dat", "x");
  // Written just now: maybe a write going on, so only the start removes it.
  ASSERT_EQ(files.WriteFileAtomically(dir + "/config.dat", "c"), 0);
  EXPECT_EQ(Names(files, dir), (std::vector<std::string>{".qv-aB3xY9.tmp", ".qv-toolong1.tmp", "config.dat", "keep.dat"}));
  files.RemoveLeftovers(dir);
  EXPECT_EQ(Names(files, dir), (std::vector<std::string>{".qv-toolong1.tmp", "config.dat", "keep.dat"}));
}

TEST(Win32Files, PathsTakeTheProgramsForm) {
  qv::Win32Files files;
  EXPECT_EQ(files.AbsolutePath("C:\\games\\castle.qvg"), "C:/games/castle.qvg");
  EXPECT_EQ(files.AbsolutePath("//server/share/x.qvg"), "//server/share/x.qvg");
  wchar_t current[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, current);
  std::string here = qv::ProgramPath(current);
  if (here.back() != '/') here += '/';
  EXPECT_EQ(files.AbsolutePath("sub\\game.qvg"), here + "sub/game.qvg");
  // In code page 932 a '\\' is also the second byte of a character (表 is 95 5C): there it stays.
  EXPECT_EQ(files.AbsolutePath("C:\\\x95\x5C\\game.qvg"), "C:/\x95\x5C/game.qvg");
  EXPECT_EQ(files.AbsolutePath("\x95\x5C\\game.qvg"), here + "表/game.qvg");
  EXPECT_EQ(qv::Win32Path("C:/a/./b/../c.dat"), L"\\\\?\\C:\\a\\c.dat");
  EXPECT_EQ(qv::Win32Path("//server/share/../x"), L"\\\\?\\UNC\\server\\share\\x");  // ".." stops at the share
  EXPECT_EQ(qv::ProgramPath(L"\\\\?\\C:\\a\\c.dat"), "C:/a/c.dat");
}

TEST(Win32Files, FailureNumbersOfWin32Errors) {
  struct Case {
    DWORD error;
    int failure;
  };
  const Case kCases[] = {{ERROR_FILE_NOT_FOUND, 53}, {ERROR_PATH_NOT_FOUND, 76}, {ERROR_ACCESS_DENIED, 70},
                         {ERROR_SHARING_VIOLATION, 70}, {ERROR_WRITE_PROTECT, 70}, {ERROR_DISK_FULL, 61},
                         {ERROR_HANDLE_DISK_FULL, 61}, {ERROR_CRC, 57}, {ERROR_INVALID_NAME, 75},
                         {ERROR_FILENAME_EXCED_RANGE, 75}};
  for (const Case& c : kCases) EXPECT_EQ(qv::FailureNumberForWin32Error(c.error), c.failure) << c.error;
}

}  // namespace
