// The real program on a private X server, driven with xdotool as a user would:
// a game started, played, paused and closed; its sound captured through SDL's
// disk driver; and the program as `cmake --install` lays it out.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/game_file.h"
#include "gfx/drawing.h"
#include "sdl/child_program.h"
#include "support/test_game.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace qvtest;

constexpr const char* kDefaultConfig = "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82,\"\"\r\n";
constexpr int kRate = 44100;

void Wait(int ms) { std::this_thread::sleep_for(milliseconds(ms)); }

using qvtest::LittleEndian;

// A 16-bit mono square wave whose samples are all +level or -level.
std::string SquareWav(double seconds, double level) {
  std::string data;
  for (int i = 0; i < static_cast<int>(seconds * kRate); ++i) {
    double v = (i / 50) % 2 ? level : -level;
    data += LittleEndian(static_cast<uint16_t>(static_cast<int16_t>(v * 32768)), 2);
  }
  std::string fmt = LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(kRate, 4) + LittleEndian(kRate * 2, 4) +
                    LittleEndian(2, 2) + LittleEndian(16, 2);
  return "RIFF" + LittleEndian(4 + 8 + fmt.size() + 8 + data.size(), 4) + "WAVE" + "fmt " +
         LittleEndian(fmt.size(), 4) + fmt + "data" + LittleEndian(data.size(), 4) + data;
}

// Left-channel frames of the disk driver's float stereo capture.
std::vector<float> LeftChannel(const std::string& bytes) {
  std::vector<float> left(bytes.size() / 8);
  for (size_t i = 0; i < left.size(); ++i) std::memcpy(&left[i], bytes.data() + i * 8, 4);
  return left;
}

size_t FramesAtLevel(const std::vector<float>& frames, size_t from, float level) {
  return std::count_if(frames.begin() + std::min(from, frames.size()), frames.end(),
                       [level](float s) { return std::fabs(std::fabs(s) - level) < 1e-4f; });
}

// A binary PPM (P6, maxval 255) as a surface.
qv::Surface ParsePpm(const std::string& ppm) {
  size_t pos = 0;
  auto token = [&]() {
    while (pos < ppm.size() && (std::isspace(static_cast<unsigned char>(ppm[pos])) || ppm[pos] == '#')) {
      if (ppm[pos] == '#') pos = ppm.find('\n', pos);
      else ++pos;
    }
    size_t start = pos;
    while (pos < ppm.size() && !std::isspace(static_cast<unsigned char>(ppm[pos]))) ++pos;
    return ppm.substr(start, pos - start);
  };
  if (token() != "P6") return {};
  int width = std::stoi(token()), height = std::stoi(token());
  if (token() != "255") return {};
  ++pos;
  if (ppm.size() < pos + static_cast<size_t>(width) * height * 3) return {};
  qv::Surface s(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x, pos += 3)
      s.At(x, y) = qv::RGB(static_cast<uint8_t>(ppm[pos]), static_cast<uint8_t>(ppm[pos + 1]),
                           static_cast<uint8_t>(ppm[pos + 2]));
  return s;
}

// What the headless loader makes of a game file: the title and palette the window must show.
struct GameFacts {
  std::string path, title;
  qv::Colour band = 0, edge = 0;
};
GameFacts Facts(const std::string& path) {
  TestGame t;
  qv::LoadGameFile(*t.game, path);
  return {path, t.g().gameTitle, t.g().palette[0], t.g().palette[1]};
}

// A shipped sample game, one with a non-ASCII title if there is one (the
// caption's hard case); the test fixture while no sample game exists.
GameFacts SampleGame() {
  std::vector<std::string> games;
  std::error_code ec;
  for (const auto& dir : fs::directory_iterator(SourceDir() + "/games", ec))
    for (const auto& f : fs::directory_iterator(dir.path(), ec))
      if (f.path().extension() == ".qvg") games.push_back(f.path().string());
  std::sort(games.begin(), games.end());
  std::vector<GameFacts> loaded;
  for (const std::string& g : games) {
    GameFacts facts = Facts(g);
    if (facts.title.empty()) continue;
    bool ascii = std::all_of(facts.title.begin(), facts.title.end(), [](char c) { return (c & 0x80) == 0; });
    if (!ascii) return facts;
    loaded.push_back(facts);
  }
  return loaded.empty() ? Facts(FixturesDir() + "/play_run.qvg") : loaded.front();
}

class Desktop : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    folder = MakeTempDir();
    program = folder + "/quorvelin";
    fs::copy_file(QV_BINARY_DIR "/quorvelin", program);
  }

  // Starts `args` on the display and waits for its window, which then has the keyboard.
  void Start(std::vector<std::string> args, std::vector<std::string> env) {
    env.push_back("DISPLAY=" + display->name());
    env.push_back("GSETTINGS_BACKEND=memory");
    child = std::make_unique<Child>(std::move(args), env);
    window = display->Run("xdotool search --sync --pid " + std::to_string(child->pid()));
    window = window.substr(0, window.find('\n'));
    ASSERT_FALSE(window.empty()) << "no window appeared";
    display->Run("xdotool windowfocus --sync " + window);
  }
  // An xdotool command line, e.g. "keydown space sleep 0.1 keyup space".
  void Keys(const std::string& xdotool) { display->Run("xdotool " + xdotool); }
  qv::Surface Screenshot() {
    return ParsePpm(display->Run("import -window " + window + " -depth 8 ppm:-"));
  }
  void CloseAndExpectCleanExit() {
    child->Terminate();
    ASSERT_TRUE(child->WaitForExit(milliseconds(5000))) << "still running after SIGTERM";
    EXPECT_TRUE(ExitedNormally(child->status())) << "status " << child->status();
  }

  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<Child> child;
  std::string folder, program, window;
};

TEST_F(Desktop, AGameIsStartedRunPausedAndClosedLikeByAUser) {
  GameFacts game = SampleGame();
  ASSERT_FALSE(game.title.empty()) << game.path;
  ASSERT_NE(game.band, game.edge);
  ASSERT_NO_FATAL_FAILURE(Start({program, "--scale", "1", game.path}, {"SDL_AUDIODRIVER=dummy"}));
  EXPECT_NE(display->Run("xprop -id " + window + " _NET_WM_NAME").find("\"" + game.title + "\""),
            std::string::npos)
      << "caption of " << game.path;

  Keys("keydown space sleep 0.1 keyup space sleep 0.2");  // Start, on the title menu
  Keys("keydown Right sleep 0.4 keyup Right");
  Keys("keydown q sleep 0.1 keyup q sleep 0.3");  // pause
  qv::Surface shot = Screenshot();
  ASSERT_EQ(shot.width, 224);
  ASSERT_EQ(shot.height, 224);
  // The pause band between its edge lines, left of its two hint texts.
  for (int x : {0, 8, 15}) {
    EXPECT_EQ(shot.At(x, 139), game.edge) << "x " << x;
    EXPECT_EQ(shot.At(x, 200), game.edge) << "x " << x;
    for (int y = 140; y < 200; ++y) ASSERT_EQ(shot.At(x, y), game.band) << "at " << x << "," << y;
  }

  CloseAndExpectCleanExit();
  EXPECT_EQ(ReadFile(folder + "/system/config.dat"), kDefaultConfig);
}

TEST_F(Desktop, TheJumpEffectIsHeardAfterTheJumpKey) {
  std::string gameDir = MakeTempDir();
  for (const char* f : {"play_run.qvg", "play_tiles.bmp"}) fs::copy_file(FixturesDir() + "/" + f, gameDir + "/" + f);
  constexpr float kJumpLevel = 0.5f;
  WriteFile(gameDir + "/jump.wav", SquareWav(0.3, kJumpLevel));
  std::string capture = folder + "/audio.raw";
  ASSERT_NO_FATAL_FAILURE(Start({program, "--scale", "1", gameDir + "/play_run.qvg"},
                                {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture}));

  Keys("keydown space sleep 0.1 keyup space sleep 0.3");  // Start: this game has no menu sounds
  std::error_code ec;
  size_t beforeJump = fs::file_size(capture, ec) / 8;
  ASSERT_FALSE(ec) << "no sound captured: " << ec.message();
  Keys("keydown space sleep 0.1 keyup space sleep 0.5");
  CloseAndExpectCleanExit();

  std::vector<float> left = LeftChannel(ReadFile(capture));
  ASSERT_GT(left.size(), beforeJump);
  EXPECT_TRUE(std::all_of(left.begin(), left.begin() + beforeJump, [](float s) { return s == 0; }))
      << "sound before the jump";
  EXPECT_GT(FramesAtLevel(left, beforeJump, kJumpLevel), static_cast<size_t>(0.2 * kRate))
      << "the jump effect is missing from " << left.size() - beforeJump << " frames after the key";
}

// Installed under a prefix, the program reads its own files from share/ and
// writes the configuration to the user's data folder, never beside itself.
TEST_F(Desktop, TheInstalledProgramKeepsItsFilesApartFromTheUsers) {
  std::string prefix = MakeTempDir();
  ASSERT_EQ(std::system(("cmake --install " QV_BINARY_DIR " --prefix " + prefix + " >/dev/null").c_str()), 0);
  for (const char* f : {"bin/quorvelin", "bin/quorvelin-replay", "share/quorvelin/system/select.wav",
                        "share/applications/org.quorvelin.Quorvelin.desktop",
                        "share/metainfo/org.quorvelin.Quorvelin.metainfo.xml", "share/mime/packages/quorvelin.xml",
                        "share/icons/hicolor/64x64/apps/quorvelin.png",
                        "share/icons/hicolor/scalable/apps/quorvelin.svg",
                        "share/man/man6/quorvelin.6", "share/man/man6/quorvelin-replay.6"})
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + f)) << f;
  std::error_code ec;
  for (const auto& f : fs::recursive_directory_iterator(SourceDir() + "/games", ec)) {
    fs::path relative = fs::relative(f.path(), SourceDir());
    EXPECT_TRUE(fs::exists(prefix + "/share/quorvelin/" + relative.string())) << relative;
  }

  // The menu sound before any game is loaded comes from the installed copy.
  constexpr float kSelectLevel = 0.25f;
  WriteFile(prefix + "/share/quorvelin/system/select.wav", SquareWav(0.2, kSelectLevel));
  std::string home = MakeTempDir(), capture = folder + "/audio.raw";
  ASSERT_NO_FATAL_FAILURE(Start({prefix + "/bin/quorvelin", "--scale", "1"}, {"HOME=" + home, "XDG_DATA_HOME=",
                                "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture}));
  Wait(500);  // the key locks hold every key for the first frames
  Keys("keydown Down sleep 0.1 keyup Down sleep 0.4");
  CloseAndExpectCleanExit();
  EXPECT_GT(FramesAtLevel(LeftChannel(ReadFile(capture)), 0, kSelectLevel), static_cast<size_t>(0.15 * kRate));
  EXPECT_EQ(ReadFile(home + "/.local/share/quorvelin/system/config.dat"), kDefaultConfig);
  EXPECT_FALSE(fs::exists(prefix + "/bin/system"));
  EXPECT_FALSE(fs::exists(prefix + "/share/quorvelin/system/config.dat"));

  // XDG_DATA_HOME, when set, is the user's data folder; one instance runs per user.
  std::string dataHome = MakeTempDir(), otherUsersDataHome = MakeTempDir();
  auto installed = [&](const std::string& data) {
    return std::make_unique<Child>(std::vector<std::string>{prefix + "/bin/quorvelin"},
                                   std::vector<std::string>{"HOME=" + home, "XDG_DATA_HOME=" + data,
                                                            "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"});
  };
  auto first = installed(dataHome);
  Wait(700);
  auto second = installed(dataHome);
  auto otherUser = installed(otherUsersDataHome);
  EXPECT_TRUE(second->WaitForExit(milliseconds(3000))) << "a second instance of the same user kept running";
  Wait(300);
  for (Child* c : {first.get(), otherUser.get()}) {
    ASSERT_TRUE(c->running());
    c->Terminate();
    ASSERT_TRUE(c->WaitForExit(milliseconds(5000)));
  }
  EXPECT_EQ(ReadFile(dataHome + "/quorvelin/system/config.dat"), kDefaultConfig);
  EXPECT_EQ(ReadFile(otherUsersDataHome + "/quorvelin/system/config.dat"), kDefaultConfig);
}

// The desktop icons are the window icon scaled up by whole numbers, centred
// where the size is no multiple of 16, with everything outside the art clear.
TEST(DesktopIcon, IsTheWindowIconScaledUpAtEverySize) {
  qv::Surface icon(16, 16);
  qv::DrawBuiltinIcon(icon);
  const qv::Colour outside = icon.At(0, 0);
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    std::string name = std::to_string(size) + "x" + std::to_string(size);
    SDL_Surface* loaded = IMG_Load((SourceDir() + "/data/icons/" + name + "/quorvelin.png").c_str());
    ASSERT_NE(loaded, nullptr) << name << ": " << IMG_GetError();
    SDL_Surface* png = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->w, size);
    ASSERT_EQ(png->h, size);
    const int scale = size / 16, margin = (size - 16 * scale) / 2;
    for (int y = 0; y < size; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(png->pixels) + y * png->pitch);
      for (int x = 0; x < size; ++x) {
        int ax = x - margin, ay = y - margin;
        bool inArt = ax >= 0 && ay >= 0 && ax < 16 * scale && ay < 16 * scale;
        qv::Colour c = inArt ? icon.At(ax / scale, ay / scale) : outside;
        uint32_t expected = c == outside ? 0u : (c | 0xFF000000u);
        uint32_t actual = (row[x] >> 24) == 0 ? 0u : row[x];
        ASSERT_EQ(actual, expected) << name << " at " << x << "," << y;
      }
    }
    SDL_FreeSurface(png);
  }
}

}  // namespace
