// The files of the disk and the files in memory answer alike: the same
// failure numbers for the same situations, whole files piece by piece,
// atomic writes that leave nothing behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "platform/memory/memory_files.h"
#include "support/test_support.h"
#ifdef _WIN32
#include "platform/windows/win32_files.h"
using DiskFiles = qv::Win32Files;
#else
#include "platform/posix/posix_files.h"
using DiskFiles = qv::PosixFiles;
#endif

namespace fs = std::filesystem;
using qv::Files;

namespace {

// One implementation with a folder to work in, and a way to put things there.
struct Place {
  std::unique_ptr<Files> files;
  std::string root;
  std::function<void(const std::string&, const std::string&)> putFile;
  std::function<void(const std::string&)> putFolder;
};

Place OnDisk() {
  Place p{std::make_unique<DiskFiles>(), qvtest::MakeTempDir(), nullptr, nullptr};
  p.putFile = [](const std::string& path, const std::string& bytes) { qvtest::WriteFile(path, bytes); };
  p.putFolder = [](const std::string& path) { fs::create_directories(path); };
  return p;
}

Place InMemory() {
  auto memory = std::make_unique<qv::MemoryFiles>();
  qv::MemoryFiles* m = memory.get();
  Place p{std::move(memory), "/work", nullptr, nullptr};
  p.putFile = [m](const std::string& path, const std::string& bytes) { m->PutFile(path, bytes); };
  p.putFolder = [m](const std::string& path) { m->PutFolder(path); };
  p.putFolder(p.root);
  return p;
}

class BothFiles : public ::testing::TestWithParam<Place (*)()> {};

TEST_P(BothFiles, ReadFailuresAreNumberedByWhatIsThere) {
  Place p = GetParam()();
  p.putFile(p.root + "/file.txt", "0123456789");
  p.putFolder(p.root + "/folder");
  struct Case {
    const char* path;
    size_t maxBytes;
    int failure;
  };
  const Case kCases[] = {
      {"/file.txt", 10, 0},
      {"/file.txt", 9, 7},              // longer than the caller allows
      {"/missing.txt", 100, 53},        // no such file in a folder that is there
      {"/nowhere/file.txt", 100, 76},   // no such folder
      {"/file.txt/inner", 100, 76},     // a file where a folder should be
      {"/folder", 100, 75},             // a folder where the file should be
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string out = "left over";
    EXPECT_EQ(p.files->ReadFile(p.root + c.path, c.maxBytes, out), c.failure);
    EXPECT_EQ(out, c.failure == 0 ? "0123456789" : "");
  }
}

TEST_P(BothFiles, PiecesCoverTheFileInOrder) {
  Place p = GetParam()();
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>('a' + i % 23);
  p.putFile(p.root + "/big.txt", bytes);
  std::string seen, out;
  int pieces = 0;
  EXPECT_EQ(p.files->ReadFile(p.root + "/big.txt", bytes.size(), out, [&](const char* piece, size_t n) {
    seen.append(piece, n);
    ++pieces;
  }), 0);
  EXPECT_EQ(out, bytes);
  EXPECT_EQ(seen, bytes);
  EXPECT_GT(pieces, 1);
}

TEST_P(BothFiles, AtomicWritesReplaceWholeAndLeaveNothingBeside) {
  Place p = GetParam()();
  const std::string target = p.root + "/target.dat";
  p.putFile(target, "the old and longer contents");
  EXPECT_EQ(p.files->WriteFileAtomically(target, "new"), 0);
  std::string out;
  EXPECT_EQ(p.files->ReadFile(target, 100, out), 0);
  EXPECT_EQ(out, "new");
  EXPECT_EQ(p.files->WriteFileAtomically(p.root + "/nowhere/x.dat", "x"), 76);

  // A folder in the way: the rename fails, and the temporary file goes.
  p.putFolder(p.root + "/folder.dat");
  EXPECT_EQ(p.files->WriteFileAtomically(p.root + "/folder.dat", "bytes"), 75);
  std::vector<std::string> names;
  ASSERT_TRUE(p.files->ListFolder(p.root, names));
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"folder.dat", "target.dat"}));
}

TEST_P(BothFiles, FoldersNamesAndRemoval) {
  Place p = GetParam()();
  p.putFile(p.root + "/Save.sav", "x");
  p.putFolder(p.root + "/Dir.sav");
  EXPECT_TRUE(p.files->HasFileNamed(p.root, "Save.sav"));
  EXPECT_FALSE(p.files->HasFileNamed(p.root, "save.sav"));  // letter case counts
  EXPECT_FALSE(p.files->HasFileNamed(p.root, "Dir.sav"));   // a folder is no file
  EXPECT_FALSE(p.files->HasFileNamed(p.root + "/none", "Save.sav"));
  EXPECT_TRUE(p.files->Exists(p.root + "/Dir.sav"));
  EXPECT_TRUE(p.files->IsFolder(p.root + "/Dir.sav"));
  EXPECT_FALSE(p.files->IsFolder(p.root + "/Save.sav"));
  EXPECT_FALSE(p.files->Exists(p.root + "/none"));

  EXPECT_EQ(p.files->MakeFolder(p.root + "/Dir.sav"), 0);        // already there
  EXPECT_EQ(p.files->MakeFolder(p.root + "/Save.sav"), 75);      // a file in the way
  EXPECT_EQ(p.files->MakeFolder(p.root + "/a/b"), 76);           // nothing above it
  EXPECT_EQ(p.files->MakeFolder(p.root + "/new"), 0);
  EXPECT_TRUE(p.files->IsFolder(p.root + "/new"));

  EXPECT_EQ(p.files->RemoveFile(p.root + "/Save.sav"), 0);
  EXPECT_FALSE(p.files->Exists(p.root + "/Save.sav"));
  EXPECT_EQ(p.files->RemoveFile(p.root + "/Save.sav"), 0);  // nothing left to remove
  std::vector<std::string> names;
  EXPECT_FALSE(p.files->ListFolder(p.root + "/none", names));
}

INSTANTIATE_TEST_SUITE_P(Files, BothFiles, ::testing::Values(&OnDisk, &InMemory),
                         [](const auto& info) { return info.index == 0 ? "OnDisk" : "InMemory"; });

#ifndef _WIN32  // the rights, links and special files of a POSIX system
TEST(PosixFiles, FailureNumbersOfErrno) {
  struct Case {
    int err;
    int failure;
  };
  const Case kCases[] = {{ENOENT, 76}, {ENOTDIR, 76}, {EACCES, 70}, {EPERM, 70}, {EROFS, 70},
                         {ENOSPC, 61}, {EDQUOT, 61},  {EIO, 57},    {EBUSY, 75}, {EISDIR, 75}};
  for (const Case& c : kCases) EXPECT_EQ(qv::FailureNumberForErrno(c.err), c.failure) << c.err;
}

// The file mode mask the process started with, as the kernel records it.
mode_t StartUmask() {
  std::string status = qvtest::ReadFile("/proc/self/status");
  size_t at = status.find("Umask:");
  return at == std::string::npos ? 022 : static_cast<mode_t>(std::stoul(status.substr(at + 6), nullptr, 8));
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PosixFiles, ReplacedFileKeepsItsAccessRights) {
  std::string dir = qvtest::MakeTempDir();
  qv::PosixFiles files;
  for (mode_t mode : {0600, 0640, 0664}) {
    std::string path = dir + "/kept-" + std::to_string(mode);
    qvtest::WriteFile(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    ASSERT_EQ(files.WriteFileAtomically(path, "new"), 0);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  // A new file gets the user's usual rights, not the temporary file's private ones.
  ASSERT_EQ(files.WriteFileAtomically(dir + "/fresh", "x"), 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/fresh").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~StartUmask());
}

// A configuration or save kept as a link elsewhere is replaced where the link
// ends; the link stays, and nothing is left in either folder.
TEST(PosixFiles, WritesThroughSymbolicLinksKeepTheLinks) {
  std::string dir = qvtest::MakeTempDir();
  fs::create_directories(dir + "/system");
  fs::create_directories(dir + "/elsewhere/deeper");
  qvtest::WriteFile(dir + "/elsewhere/deeper/real.dat", "old");
  ASSERT_EQ(::chmod((dir + "/elsewhere/deeper/real.dat").c_str(), 0640), 0);
  fs::create_symlink("deeper/real.dat", dir + "/elsewhere/hop.dat");  // a chain of relative links
  fs::create_symlink("../elsewhere/hop.dat", dir + "/system/config.dat");
  qv::PosixFiles files;
  ASSERT_EQ(files.WriteFileAtomically(dir + "/system/config.dat", "new"), 0);
  EXPECT_TRUE(fs::is_symlink(dir + "/system/config.dat"));
  EXPECT_TRUE(fs::is_symlink(dir + "/elsewhere/hop.dat"));
  EXPECT_EQ(qvtest::ReadFile(dir + "/elsewhere/deeper/real.dat"), "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir + "/elsewhere/deeper/real.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(dir + "/system"), std::vector<std::string>{"config.dat"});
  EXPECT_EQ(Names(dir + "/elsewhere/deeper"), std::vector<std::string>{"real.dat"});

  // A link to nothing is replaced by the file, as a plain write would.
  fs::create_symlink(dir + "/nowhere/x.dat", dir + "/system/dangling.sav");
  ASSERT_EQ(files.WriteFileAtomically(dir + "/system/dangling.sav", "save"), 0);
  EXPECT_FALSE(fs::is_symlink(dir + "/system/dangling.sav"));
  EXPECT_EQ(qvtest::ReadFile(dir + "/system/dangling.sav"), "save");
}

// A link another user planted in a folder we write is the file's name, not a
// way to the file it points at: the write replaces the link.
TEST(PosixFiles, ALinkAnotherUserOwnsIsReplacedNotFollowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a link owned by another user needs root";
  std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/secret", "root only");
  ASSERT_EQ(::chmod((dir + "/secret").c_str(), 0600), 0);
  fs::create_directories(dir + "/system");
  fs::create_symlink(dir + "/secret", dir + "/system/config.dat");
  ASSERT_EQ(::lchown((dir + "/system/config.dat").c_str(), 65534, 65534), 0);
  qv::PosixFiles files;
  ASSERT_EQ(files.WriteFileAtomically(dir + "/system/config.dat", "record"), 0);
  EXPECT_EQ(qvtest::ReadFile(dir + "/secret"), "root only");
  EXPECT_FALSE(fs::is_symlink(dir + "/system/config.dat"));
  EXPECT_EQ(qvtest::ReadFile(dir + "/system/config.dat"), "record");
}

// The temporary name does not grow with the target's: every name the file
// system takes can be written, and one it refuses fails without a trace.
TEST(PosixFiles, LongestNamesAreWritten) {
  std::string dir = qvtest::MakeTempDir();
  qv::PosixFiles files;
  for (size_t length : {244, 251}) {
    std::string path = dir + "/" + std::string(length, 'a') + ".sav";
    EXPECT_EQ(files.WriteFileAtomically(path, "save"), 0) << length;
    EXPECT_EQ(qvtest::ReadFile(path), "save");
  }
  EXPECT_EQ(files.WriteFileAtomically(dir + "/" + std::string(252, 'b') + ".sav", "x"), 75);
  EXPECT_EQ(Names(dir).size(), 2u);
}

// Leftovers of killed writes go: all of them at start, the old ones at any
// later write; nothing that is not one of our own regular temporary files.
TEST(PosixFiles, LeftoversOfInterruptedWritesAreRemoved) {
  std::string dir = qvtest::MakeTempDir();
  auto put = [&](const std::string& name, bool old) {
    qvtest::WriteFile(dir + "/" + name, "partial");
    if (old) fs::last_write_time(dir + "/" + name, fs::file_time_type::clock::now() - std::chrono::hours(1));
  };
  put(".qv-aB3xY9.tmp", true);
  put(".qv-Q1w2E3.tmp", false);          // maybe a write going on now
  put(".qv-toolong1.tmp", true);         // not a name of ours
  put("qv-aB3xY9.tmp", true);
  put(".config.dat.a1b2c3", true);
  fs::create_directories(dir + "/.qv-folder.tmp");
  fs::create_symlink(dir + "/.qv-aB3xY9.tmp", dir + "/.qv-linkXX.tmp");
  const std::vector<std::string> others = {".config.dat.a1b2c3", ".qv-folder.tmp", ".qv-linkXX.tmp",
                                           ".qv-toolong1.tmp", "qv-aB3xY9.tmp"};
  qv::PosixFiles files;
  ASSERT_EQ(files.WriteFileAtomically(dir + "/config.dat", "c"), 0);
  std::vector<std::string> afterWrite = others;
  afterWrite.push_back(".qv-Q1w2E3.tmp");
  afterWrite.push_back("config.dat");
  std::sort(afterWrite.begin(), afterWrite.end());
  EXPECT_EQ(Names(dir), afterWrite);

  files.RemoveLeftovers(dir);
  std::vector<std::string> afterStart = others;
  afterStart.push_back("config.dat");
  std::sort(afterStart.begin(), afterStart.end());
  EXPECT_EQ(Names(dir), afterStart);
  files.RemoveLeftovers(dir + "/none");  // a folder that is not there is no trouble
}

// Only regular files are read: whatever else stands at the path is refused at
// once, without an open that could block, and is named for the message.
TEST(PosixFiles, WhatIsNoFileIsRefusedAtOnceAndNamed) {
  std::string dir = qvtest::MakeTempDir();
  qvtest::WriteFile(dir + "/file.txt", "bytes");
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
  fs::create_directory(dir + "/folder");
  fs::create_symlink("loop-b", dir + "/loop-a");
  fs::create_symlink("loop-a", dir + "/loop-b");
  fs::create_symlink("/dev/zero", dir + "/zero-link");
  fs::create_symlink("file.txt", dir + "/file-link");
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string socketPath = dir + "/socket";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    int failure;
    const char* kind;
  };
  const Case kCases[] = {
      {dir + "/file.txt", 0, ""},
      {dir + "/file-link", 0, ""},
      {dir + "/pipe", 75, "a named pipe"},  // no writer: an open that waited for one would never return
      {"/dev/zero", 75, "a device"},        // would never end
      {dir + "/zero-link", 75, "a device"},
      {"/dev/null", 75, "a device"},
      {dir + "/folder", 75, "a folder"},
      {dir + "/loop-a", 75, "a loop of symbolic links"},
      {dir + "/loop-a/inner", 75, "a loop of symbolic links"},
      {dir + "/socket", 75, "a socket"},
      {dir + "/missing", 53, ""},
  };
  qv::PosixFiles files;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string result = qvtest::RunLimited([&] {
      std::string out;
      int failure = files.ReadFile(c.path, 1 << 20, out);
      return std::to_string(failure) + " " + files.NonFileKind(c.path) + " " + out;
    }, 64 << 20, 5);
    EXPECT_EQ(result, std::to_string(c.failure) + " " + c.kind + " " + (c.failure == 0 ? "bytes" : ""));
  }
  ::close(sock);
}

TEST(PosixFiles, UnreadableFileIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
  std::string path = qvtest::MakeTempDir() + "/secret.txt";
  qvtest::WriteFile(path, "x");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  std::string out;
  EXPECT_EQ(qv::PosixFiles().ReadFile(path, 100, out), 70);
}

TEST(PosixFiles, RelativePathsStartAtTheCurrentFolder) {
  qv::PosixFiles files;
  EXPECT_EQ(files.AbsolutePath("/abs/game.qvg"), "/abs/game.qvg");
  EXPECT_EQ(files.AbsolutePath("sub/game.qvg"), fs::current_path().string() + "/sub/game.qvg");
}

#endif

TEST(MemoryFiles, InjectedFailuresHitTheirOperationAndPath) {
  qv::MemoryFiles files;
  files.PutFile("/a/one.dat", "1");
  files.PutFile("/a/two.dat", "2");
  files.Inject(qv::MemoryFiles::Op::Read, EACCES, "/a/one.dat");
  files.Inject(qv::MemoryFiles::Op::Remove, EROFS);
  std::string out;
  EXPECT_EQ(files.ReadFile("/a/one.dat", 10, out), 70);
  EXPECT_EQ(files.ReadFile("/a/two.dat", 10, out), 0);
  EXPECT_EQ(files.RemoveFile("/a/two.dat"), 70);
  EXPECT_EQ(files.WriteFileAtomically("/a/one.dat", "new"), 0);  // writes were not hit
  files.ClearInjected();
  EXPECT_EQ(files.ReadFile("/a/one.dat", 10, out), 0);
  EXPECT_EQ(out, "new");
}

}  // namespace

#ifndef _WIN32
// Only a file is replaced: a named pipe standing as the target, or at the end
// of a link, stays what it is and the write fails (as root it would otherwise
// swap a device such as /dev/zero for a file).
TEST(PosixFiles, WhatIsNoFileIsNotReplacedByAWrite) {
  std::string dir = qvtest::MakeTempDir();
  ASSERT_EQ(::mkfifo((dir + "/pipe").c_str(), 0644), 0);
  fs::create_symlink(dir + "/pipe", dir + "/config.dat");
  qv::PosixFiles files;
  for (const char* name : {"/pipe", "/config.dat"}) {
    EXPECT_EQ(files.WriteFileAtomically(dir + name, "new"), 75) << name;
    struct stat st {};
    ASSERT_EQ(::stat((dir + "/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
  }
  EXPECT_TRUE(fs::is_symlink(dir + "/config.dat"));
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"config.dat", "pipe"}));
}
#endif
