// The screenshot key: the folder it writes to, the names it takes, and the
// picture it writes, which is the presented one scaled up without smoothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "core/keys.h"
#include "platform/common/picture_loader.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/screenshot_files.h"
#include "platform/sdl/sdl_platform.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;

// Each text stands for a whole user-dirs.dirs file, read with /home/u as the home folder. An empty
// result means the text names no usable folder. The cases also fix that a trailing slash is
// dropped, that a line may end in CR LF, and that \" inside the quotes becomes a plain quote.
TEST(PicturesFolderFromUserDirs, ReadsTheQuotedValueAndExpandsOnlyALeadingHome) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
       "/home/u/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics"},
      {"XDG_PICTURES_DIR=\"$HOME\"\n", "/home/u"},
      {"XDG_PICTURES_DIR=\"$HOME/My \\\"Pics\\\"\"\r\n", "/home/u/My \"Pics\""},
      {"XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "/home/u/b"},  // the last one counts
      {"XDG_PICTURES_DIR=\"Pictures\"\n", ""},                                       // not absolute
      {"XDG_PICTURES_DIR=\"/x/$HOME/y\"\n", "/x/$HOME/y"},                           // $HOME only at the start
      {"XDG_PICTURES_DIR=\"$HOMEX/y\"\n", ""},
      {"XDG_PICTURES_DIR=$HOME/unquoted\n", ""},
      {"#XDG_PICTURES_DIR=\"/commented\"\n", ""},
      {"XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(qv::PicturesFolderFromUserDirs(c.text, "/home/u"), c.expected) << c.text;
}

// The time is fixed and nothing is written between the calls, so each call must claim its name by
// itself for the next one to move on to -2 and then -3.
TEST(TakeScreenshotFile, MakesTheFolderAndNamesByTimeWithASuffixWhenTaken) {
  std::string folder = qvtest::MakeTempDir() + "/Pictures/Quorvelin";
  std::tm when{};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 11 mean December 2026.
  when.tm_year = 2026 - 1900;
  when.tm_mon = 11;
  when.tm_mday = 20;
  when.tm_hour = 8;
  when.tm_min = 30;
  when.tm_sec = 12;
  // A negative value leaves it to mktime whether daylight saving applies, so the hour stays 8 in
  // local time wherever the test runs.
  when.tm_isdst = -1;
  std::time_t t = std::mktime(&when);
  std::string error;
  EXPECT_EQ(qv::TakeScreenshotFile(folder, t, error), folder + "/quorvelin-2026-12-20-08-30-12.png") << error;
  EXPECT_EQ(qv::TakeScreenshotFile(folder, t, error), folder + "/quorvelin-2026-12-20-08-30-12-2.png") << error;
  EXPECT_EQ(qv::TakeScreenshotFile(folder, t, error), folder + "/quorvelin-2026-12-20-08-30-12-3.png") << error;

  // A regular file stands where a parent folder is needed, so the folder cannot be made: the name
  // comes back empty and the reason is in error.
  std::string blocked = qvtest::MakeTempDir() + "/file";
  qvtest::WriteFile(blocked, "not a folder");
  EXPECT_EQ(qv::TakeScreenshotFile(blocked + "/Quorvelin", t, error), "");
  EXPECT_NE(error.find("cannot make"), std::string::npos) << error;
}

// Gives each test a home and configuration folder of its own, so shots land in a temporary Bilder
// folder. SetUp only prepares the environment; the platform is made in Start, once the test has
// chosen its scale.
class SdlScreenshot : public ::testing::Test {
 protected:
  void SetUp() override {
    home = qvtest::MakeTempDir();
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("HOME")) oldHome = old;
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    qvtest::WriteFile(home + "/config/user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The last argument 0 keeps an audio driver that is already set, while the video driver above
    // is always replaced.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  void TearDown() override {
    // The platform goes first, while the environment it was started in still holds.
    platform.reset();
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", oldHome.c_str(), 1);
  }
  void Start(int scale) {
    qv::SdlPlatformOptions options;
    options.window.scale = scale;
    platform = std::make_unique<qv::SdlPlatform>(options);
    // The first pump clears the events of start-up, so the focus event pushed next is handled
    // after them.
    platform->window().PumpEvents();
    Push(SDL_WINDOWEVENT, 0);
    platform->window().PumpEvents();
  }
  // For a window event the key is ignored and focus gained is sent. The scancode is fixed, so key
  // events suit F12 only.
  static void Push(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_WINDOWEVENT) {
      e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    } else {
      e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.key.keysym.sym = key;
      e.key.keysym.scancode = SDL_SCANCODE_F12;
    }
    // SDL copies the event into its queue, so the local may go; it takes effect at the next
    // PumpEvents.
    SDL_PushEvent(&e);
  }
  std::vector<fs::path> Shots() const {
    std::vector<fs::path> found;
    // With an error code a folder that does not exist yet gives an empty list instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(home + "/Bilder/Quorvelin", ec)) found.push_back(entry.path());
    return found;
  }

  std::string home, oldHome;
  std::unique_ptr<qv::SdlPlatform> platform;
};

// The replay tool's shot of a turn, shown by the real platform at scale 3: F12
// writes exactly that picture with every pixel a 3x3 block, and the key is not the game's.
TEST_F(SdlScreenshot, F12WritesThePresentedPictureAtTheWindowsScaleAndTheGameDoesNotSeeIt) {
  const std::string work = qvtest::MakeTempDir();
  const std::string shot = work + "/turn40.png";
  std::string command = "timeout 20 " QV_BINARY_DIR "/quorvelin-replay --program-dir " + work +
                        " --turns 40 --tap Space@20 --hold Right@25-40 --shot 40:" + shot + " -- " QV_SOURCE_DIR
                        "/games/meadow/meadow.qvg >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  qv::Surface turn;
  qv::PosixFiles disk;
  qv::LoadPictureFile(disk, shot, turn);
  // Also stops the test here if the picture did not load, before its pixels are used.
  ASSERT_EQ(turn.width, 224);

  Start(3);
  Push(SDL_KEYDOWN, SDLK_F12);  // before anything was shown: nothing to save
  Push(SDL_KEYUP, SDLK_F12);
  platform->window().PumpEvents();
  EXPECT_TRUE(Shots().empty());

  platform->window().Present(turn);
  Push(SDL_KEYDOWN, SDLK_F12);
  Push(SDL_KEYUP, SDLK_F12);
  platform->window().PumpEvents();
  // Function keys have consecutive codes, so F1 + 11 is F12.
  EXPECT_FALSE(platform->window().QueryKey(qv::kVkF1 + 11));

  std::vector<fs::path> shots = Shots();
  ASSERT_EQ(shots.size(), 1u);
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(shots[0].filename().string().rfind("quorvelin-20", 0), 0u) << shots[0];
  qv::Surface saved;
  qv::LoadPictureFile(disk, shots[0].string(), saved);
  ASSERT_EQ(saved.width, 3 * 224);
  ASSERT_EQ(saved.height, 3 * 224);
  int wrong = 0;
  // Dividing by 3 maps each block to its source pixel: columns 0 to 2 read column 0, and 669 to
  // 671 read 223. The mask leaves the top byte out of the comparison.
  for (int y = 0; y < saved.height; ++y)
    for (int x = 0; x < saved.width; ++x) wrong += (saved.At(x, y) & 0xFFFFFFu) != (turn.At(x / 3, y / 3) & 0xFFFFFFu);
  EXPECT_EQ(wrong, 0);

  // Should the clock reach the next second in between, the time in the name differs instead, and
  // the count is still 2.
  Push(SDL_KEYDOWN, SDLK_F12);  // a second one in the same second takes the next name
  platform->window().PumpEvents();
  EXPECT_EQ(Shots().size(), 2u);
}

}  // namespace
