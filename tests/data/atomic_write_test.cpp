// A writer killed between writing its temporary file and renaming it leaves
// the previous file exactly as it was.
#include "data/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "data/config_file.h"
#include "data/data_helpers.h"
#include "data/game_file.h"
#include "data/save_file.h"

namespace fs = std::filesystem;

namespace {

void KillSelf() { ::kill(::getpid(), SIGKILL); }

// Runs `write` in a child that dies just before its rename; true when the
// child really died there.
bool RunKilledBeforeRename(const std::function<void()>& write) {
  pid_t pid = ::fork();
  if (pid == 0) {
    qv::g_beforeRenameHook = KillSelf;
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
  qv::EnsureSystemFolder(*t.game);
  const std::string old = "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"old.qvg\"\r\n";
  qvtest::WriteFile(qv::ConfigFilePath(*t.game), old);
  qv::ReadConfigFile(*t.game, old);
  t.g().autoStartGame = "a much longer name than before, to be sure nothing of it lands.qvg";

  ASSERT_TRUE(RunKilledBeforeRename([&] { qv::WriteConfigFile(*t.game); }));
  EXPECT_EQ(qvtest::ReadFile(qv::ConfigFilePath(*t.game)), old);
  EXPECT_EQ(VisibleFiles(t.programDir() + "/system"), std::vector<std::string>{"config.dat"});

  // Unhindered, the same write replaces the file whole.
  qv::WriteConfigFile(*t.game);
  EXPECT_EQ(qvtest::ReadFile(qv::ConfigFilePath(*t.game)),
            "#FALSE#,#TRUE#,32,88,37,39,40,38,81,82,\"" + t.g().autoStartGame + "\"\r\n");
}

TEST(AtomicWrite, KilledSaveWriteKeepsTheOldSave) {
  qvtest::TestGame t;
  std::string path = datatest::MakeGame(datatest::Header{.rows = "10", .cols = "3"}.Text() +
                                        datatest::Lines(std::vector<std::string>(10, "020002")));
  qv::LoadGameFile(*t.game, path);
  ASSERT_EQ(t.g().gameLoaded, 1);
  t.g().playerX = 40;
  t.g().playerY = 50;
  qv::WriteSaveFile(*t.game);
  const std::string old = qvtest::ReadFile(qv::SaveFilePath(*t.game));

  t.g().playerX = 400;
  ASSERT_TRUE(RunKilledBeforeRename([&] { qv::WriteSaveFile(*t.game); }));
  EXPECT_EQ(qvtest::ReadFile(qv::SaveFilePath(*t.game)), old);
  t.g().playerX = 0;
  ASSERT_TRUE(qv::RestoreFromSave(*t.game));
  EXPECT_EQ(t.g().playerX, 40);
}

TEST(AtomicWrite, FailedWriteLeavesNoTemporaryFile) {
  std::string dir = qvtest::MakeTempDir();
  fs::create_directory(dir + "/target.dat");  // a folder in the way: the rename fails
  EXPECT_THROW(qv::WriteFileAtomically(dir + "/target.dat", "bytes"), qv::RuntimeFailure);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
