// The replay tool killed at random moments while the save key is held: the
// save on the disk is always one of the complete saves, and one normal run
// afterwards leaves no temporary file behind.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "data/game_file.h"
#include "data/program_files.h"
#include "data/save_file.h"
#include "support/test_game.h"

namespace fs = std::filesystem;

namespace {

// The replay tool on `programDir` with `args`, output to nowhere.
std::unique_ptr<qvtest::Process> StartReplay(const std::string& programDir, const std::vector<std::string>& args) {
  std::vector<std::string> all = {"--program-dir", programDir};
  all.insert(all.end(), args.begin(), args.end());
  return std::make_unique<qvtest::Process>("quorvelin-replay", all);
}

std::vector<std::string> TemporaryFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string name = e.path().filename().string();
    if (name != "config.dat" && name != "Play Save.sav") names.push_back(name);
  }
  return names;
}

// Whether the save in `programDir` is one the game takes back whole.
bool SaveIsComplete(const std::string& programDir, const std::string& game) {
  qv::HeadlessScript script;
  script.programDir = programDir;
  qvtest::TestGame t(script);
  qv::LoadGameFile(*t.game, game);
  return t.g().gameLoaded == 1 && qv::RestoreFromSave(*t.game);
}

TEST(KillLoop, KilledWhileSavingNeverLeavesADamagedSaveOrTemporaryFiles) {
  const std::string game = qvtest::FixturesDir() + "/play_save.qvg";
  const std::string dir = qvtest::MakeTempDir(), system = dir + "/system";
  // Start on the title's Start, then the save key held for good: a save in every turn.
  const std::vector<std::string> saving = {"--tap", "Space@2", "--hold", "R@3-100000", "--turns", "100000", game};
  // How long the first save takes to appear on this machine and build (a
  // sanitized build starts several times slower): the kills spread around it.
  const auto started = std::chrono::steady_clock::now();
  auto first = StartReplay(dir, saving);
  while (!fs::exists(system + "/Play Save.sav") && std::chrono::steady_clock::now() - started < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  const int firstSaveUs = static_cast<int>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
  first->Kill();
  first->Wait();
  ASSERT_TRUE(fs::exists(system + "/Play Save.sav")) << "no save within 20 s";
  fs::remove(system + "/Play Save.sav");

  std::mt19937 random(20240611);
  int savesSeen = 0, leftoversSeen = 0;
  for (int kill = 0; kill < 200; ++kill) {
    auto replay = StartReplay(dir, saving);
    const int delayUs = std::uniform_int_distribution<int>(firstSaveUs / 2, 2 * firstSaveUs + 20000)(random);
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    replay->Kill();
    const int status = replay->Wait();
    ASSERT_EQ(status, qvtest::Process::kKilled) << "the replay ended by itself";
    leftoversSeen += static_cast<int>(TemporaryFiles(system).size());
    if (!fs::exists(system + "/Play Save.sav")) continue;
    ++savesSeen;
    ASSERT_TRUE(SaveIsComplete(dir, game)) << "damaged save after kill " << kill;
  }
  std::printf("first save after %d us; saves found after %d kills: %d, temporary files left over: %d\n", firstSaveUs, 200,
              savesSeen, leftoversSeen);
  EXPECT_GT(savesSeen, 0) << "no kill came late enough to find a save";

  ASSERT_EQ(StartReplay(dir, {"--tap", "Space@2", "--hold", "R@3-20", "--turns", "30", game})->Wait(), 0);
  EXPECT_EQ(TemporaryFiles(system), std::vector<std::string>{});
  EXPECT_TRUE(SaveIsComplete(dir, game));
  EXPECT_TRUE(fs::is_regular_file(system + "/config.dat"));
}

// The files the program makes take the rights the user's file mode mask leaves.
TEST(KillLoop, NewFilesHonourTheUsersMask) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no mode bits and no mask: a new file takes its folder's access list";
#else
  const std::string game = qvtest::FixturesDir() + "/play_save.qvg";
  for (mode_t mask : {022, 027, 077}) {
    const std::string dir = qvtest::MakeTempDir();
    const mode_t old = ::umask(mask);  // the child takes it over
    auto replay = StartReplay(dir, {"--tap", "Space@2", "--tap", "R@4", "--turns", "6", game});
    ::umask(old);
    ASSERT_EQ(replay->Wait(), 0);
    for (const char* name : {"config.dat", "Play Save.sav"}) {
      struct stat st {};
      ASSERT_EQ(::stat((dir + "/system/" + name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask) << name << " under mask " << std::oct << mask;
    }
  }
#endif
}

}  // namespace
