// A writer killed between writing its temporary file and renaming it, or
// refused by a full or read-only disk, leaves the previous file exactly as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "data/config_file.h"
#include "data/data_helpers.h"
#include "data/game_file.h"
#include "data/save_file.h"
#include "platform/memory/memory_files.h"
#include "platform/posix/posix_files.h"

namespace fs = std::filesystem;

namespace {

void KillSelf() { ::kill(::getpid(), SIGKILL); }

// Runs `write` in a child that dies just before `files` renames; true when
// the child really died there.
bool RunKilledBeforeRename(qv::PosixFiles& files, const std::function<void()>& write) {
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
  qv::PosixFiles files;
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
  qv::PosixFiles files;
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
      {"quota used up while writing", Op::WriteTemp, EDQUOT, 61},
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

}  // namespace
