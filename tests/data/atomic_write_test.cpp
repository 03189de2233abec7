// A writer killed between writing its temporary file and renaming it, or
// refused by a full or read-only disk, leaves the previous file exactly as it was.
#include <gtest/gtest.h>
#ifdef _WIN32
#include "platform/windows/win32_api.h"
#include "platform/windows/win32_text.h"
#else
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "data/config_file.h"
#include "data/data_helpers.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "loop/main_loop.h"
#include "platform/disk_files.h"
#include "platform/memory/memory_files.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Windows has no fork: the writer stops at the hook by an exception instead,
// which leaves the disk as a kill there would: the temporary file written and
// closed, the rename not made. (The kill loop kills real processes.)
struct Stopped {};

bool RunKilledBeforeRename(qv::DiskFiles& files, const std::function<void()>& write) {
  bool stopped = false;
  files.SetBeforeRename([] { throw Stopped{}; });
  try {
    write();
  } catch (const Stopped&) {
    stopped = true;
  }
  files.SetBeforeRename(nullptr);
  return stopped;
}
#else
void KillSelf() { ::kill(::getpid(), SIGKILL); }

// Runs `write` in a child that dies just before `files` renames; true when
// the child really died there.
bool RunKilledBeforeRename(qv::DiskFiles& files, const std::function<void()>& write) {
  pid_t pid = ::fork();
  if (pid == 0) {
    files.SetBeforeRename(KillSelf);
    try {
      write();
    } catch (...) {
    }
    ::_exit(0);  // the hook did not run
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
#endif

// The temporary files a killed writer may leave are hidden names of their own.
std::vector<std::string> VisibleFiles(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name[0] != '.') names.push_back(name);
  }
  return names;
}

TEST(AtomicWrite, KilledConfigurationWriteKeepsTheOldFile) {
  qvtest::TestGame t;
  qv::DiskFiles files;
  t.platform->UseFiles(&files);
  qv::EnsureSystemFolder(*t.game);
  const std::string old = "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"old.qvg\"\r\n";
  qvtest::WriteFile(qv::ConfigFilePath(*t.game), old);
  qv::ReadConfigFile(*t.game, old);
  t.g().autoStartGame = "a much longer name than before, to be sure nothing of it lands.qvg";

  ASSERT_TRUE(RunKilledBeforeRename(files, [&] { qv::WriteConfigFile(*t.game); }));
  EXPECT_EQ(qvtest::ReadFile(qv::ConfigFilePath(*t.game)), old);
  EXPECT_EQ(VisibleFiles(t.programDir() + "/system"), std::vector<std::string>{"config.dat"});

  // Unhindered, the same write replaces the file whole.
  qv::WriteConfigFile(*t.game);
  EXPECT_EQ(qvtest::ReadFile(qv::ConfigFilePath(*t.game)),
            "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"" + t.g().autoStartGame + "\"\r\n");
}

TEST(AtomicWrite, KilledSaveWriteKeepsTheOldSave) {
  qvtest::TestGame t;
  qv::DiskFiles files;
  t.platform->UseFiles(&files);
  std::string path = datatest::MakeGame(datatest::Header{.rows = "10", .cols = "3"}.Text() +
                                        datatest::Lines(std::vector<std::string>(10, "020002")));
  qv::LoadGameFile(*t.game, path);
  ASSERT_EQ(t.g().gameLoaded, 1);
  t.g().playerX = 40;
  t.g().playerY = 50;
  qv::WriteSaveFile(*t.game);
  const std::string old = qvtest::ReadFile(qv::SaveFilePath(*t.game));

  t.g().playerX = 400;
  ASSERT_TRUE(RunKilledBeforeRename(files, [&] { qv::WriteSaveFile(*t.game); }));
  EXPECT_EQ(qvtest::ReadFile(qv::SaveFilePath(*t.game)), old);
  t.g().playerX = 0;
  ASSERT_TRUE(qv::RestoreFromSave(*t.game));
  EXPECT_EQ(t.g().playerX, 40);
}

// A disk that fills up or refuses us in the middle of a quick save or of
// the configuration's write: the write fails with the disk's failure number,
// the old save and configuration stay byte for byte, and nothing else is
// left in the folder. Once the disk answers again, the same writes succeed.
TEST(AtomicWrite, RefusedWritesKeepTheOldFiles) {
  using Op = qv::MemoryFiles::Op;
  struct Case {
    const char* what;
    Op op;
    int err;
    int failure;
  };
  const Case kCases[] = {
      {"disk full while writing", Op::WriteTemp, ENOSPC, 61},
#ifdef EDQUOT  // not on Windows
      {"quota used up while writing", Op::WriteTemp, EDQUOT, 61},
#endif
      {"folder refuses a new file", Op::CreateTemp, EACCES, 70},
      {"read-only file system", Op::CreateTemp, EROFS, 70},
      {"rename refused", Op::Rename, EACCES, 70},
      {"rename fails otherwise", Op::Rename, EBUSY, 75},
  };
  std::string path = datatest::MakeGame(datatest::Header{.rows = "10", .cols = "3"}.Text() +
                                        datatest::Lines(std::vector<std::string>(10, "020002")));
  const std::string oldConfig = "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"old.qvg\"\r\n";
  const std::string oldSave = "an older save, byte for byte";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    qvtest::TestGame t;
    qv::LoadGameFile(*t.game, path);  // from the disk; the writes go to memory
    ASSERT_EQ(t.g().gameLoaded, 1);
    qv::MemoryFiles memory;
    t.platform->UseFiles(&memory);
    const std::string system = t.programDir() + "/system";
    memory.PutFile(qv::ConfigFilePath(*t.game), oldConfig);
    memory.PutFile(qv::SaveFilePath(*t.game), oldSave);
    const std::vector<std::string> before = {"Test.sav", "config.dat"};
    auto names = [&] {
      std::vector<std::string> n;
      EXPECT_TRUE(memory.ListFolder(system, n));
      std::sort(n.begin(), n.end());
      return n;
    };
    qv::ReadConfigFile(*t.game, oldConfig);
    t.g().autoStartGame = "a new game.qvg";

    memory.Inject(c.op, c.err);
    for (void (*write)(qv::Game&) : {qv::WriteSaveFile, qv::WriteConfigFile}) {
      try {
        write(*t.game);
        ADD_FAILURE() << "the write did not fail";
      } catch (const qv::RuntimeFailure& f) {
        EXPECT_EQ(f.number, c.failure);
      }
    }
    EXPECT_EQ(memory.FileBytes(qv::SaveFilePath(*t.game)), oldSave);
    EXPECT_EQ(memory.FileBytes(qv::ConfigFilePath(*t.game)), oldConfig);
    EXPECT_EQ(names(), before);
    EXPECT_TRUE(t.platform->EventsOf(qv::EventKind::File).empty());

    memory.ClearInjected();
    qv::WriteSaveFile(*t.game);
    qv::WriteConfigFile(*t.game);
    EXPECT_NE(memory.FileBytes(qv::SaveFilePath(*t.game)), oldSave);
    EXPECT_EQ(memory.FileBytes(qv::ConfigFilePath(*t.game)),
              "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"a new game.qvg\"\r\n");
    EXPECT_EQ(names(), before);
  }
}

#ifdef _WIN32
// The read-only mark binds every user alike, administrators too.
void Protect(const std::string& file) {
  ASSERT_TRUE(SetFileAttributesW(qv::Win32Path(file).c_str(), FILE_ATTRIBUTE_READONLY));
}
std::string RunUnprivileged(const std::function<std::string()>& check) { return check(); }
// The file's number on its volume: the same file, not one put in its place.
uint64_t FileIdentity(const std::string& file) {
  HANDLE h = CreateFileW(qv::Win32Path(file).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(h, &info);
  CloseHandle(h);
  return known ? (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow : 0;
}
#else
// A file the user may not write, in a folder that would let the user replace it.
void Protect(const std::string& file) {
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(fs::path(file).parent_path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(fs::path(file).parent_path().parent_path().c_str(), 0755), 0);
}

// Runs `check` in a child as the unprivileged user "nobody" (the tests may run
// as root, who writes every file); what it returns is what went wrong, "" for nothing.
std::string RunUnprivileged(const std::function<std::string()>& check) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string wrong;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      wrong = "cannot become nobody";
    else
      wrong = check();
    if (::write(out[1], wrong.data(), wrong.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string wrong;
  char buffer[512];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) wrong.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) wrong += " (the child did not end normally)";
  return wrong;
}

uint64_t FileIdentity(const std::string& file) {
  struct stat st {};
  return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}
#endif

// The failure number `write` ends with, 0 when it does not fail.
using qvtest::FailureOf;

// A save and a configuration the user has made read-only, in a folder the user
// may write: the quick save, the configuration's write and the clear's delete
// all fail as refused, the close stays silent, and the files stay byte for
// byte, the very same files.
TEST(AtomicWrite, ProtectedSaveAndConfigurationAreNeitherReplacedNorDeleted) {
  qvtest::TestGame t;
  qv::DiskFiles files;
  t.platform->UseFiles(&files);
  std::string path = datatest::MakeGame(datatest::Header{.rows = "10", .cols = "3"}.Text() +
                                        datatest::Lines(std::vector<std::string>(10, "020002")));
  qv::LoadGameFile(*t.game, path);
  ASSERT_EQ(t.g().gameLoaded, 1);
  qv::EnsureSystemFolder(*t.game);
  const std::string save = qv::SaveFilePath(*t.game), config = qv::ConfigFilePath(*t.game);
  const std::string oldSave = "a protected save", oldConfig = "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n";
  qvtest::WriteFile(save, oldSave);
  qvtest::WriteFile(config, oldConfig);
  for (const std::string& file : {save, config}) Protect(file);
  const uint64_t saveIdentity = FileIdentity(save), configIdentity = FileIdentity(config);
  ASSERT_NE(saveIdentity, 0u);
  ASSERT_NE(configIdentity, 0u);

  EXPECT_EQ(RunUnprivileged([&] {
    std::string wrong;
    t.g().playerX = 64;
    if (int n = FailureOf([&] { qv::WriteSaveFile(*t.game); }); n != 70) wrong += "quick save: " + std::to_string(n) + "; ";
    if (int n = FailureOf([&] { qv::DeleteSaveFile(*t.game); }); n != 70) wrong += "delete: " + std::to_string(n) + "; ";
    if (int n = FailureOf([&] { qv::WriteConfigFile(*t.game); }); n != 70)
      wrong += "configuration: " + std::to_string(n) + "; ";
    t.g().mode = qv::ModeQuit;
    int cancel = 0;
    if (int n = FailureOf([&] { qv::Form_Unload(*t.game, cancel); }); n != 0) wrong += "close: " + std::to_string(n);
    // An unprotected file in the same folder is still written and deleted.
    if (files.WriteFileAtomically(t.programDir() + "/system/other.sav", "x") != 0 ||
        files.RemoveFile(t.programDir() + "/system/other.sav") != 0)
      wrong += "an unprotected file was refused";
    return wrong;
  }), "");
  EXPECT_EQ(qvtest::ReadFile(save), oldSave);
  EXPECT_EQ(qvtest::ReadFile(config), oldConfig);
  EXPECT_EQ(FileIdentity(save), saveIdentity);
  EXPECT_EQ(FileIdentity(config), configIdentity);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(t.programDir() + "/system")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Test.sav", "config.dat"}));
}

}  // namespace
