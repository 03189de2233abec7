// The SDL platform fed with synthetic events: focus, keys, close requests and
// dropped files, as the frame loop sees them through PumpEvents and QueryKey.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/sdl_platform.h"

namespace {

// Drives the platform purely by events pushed into SDL's queue, with no real input device. Pushing
// only queues an event; PumpEvents applies it, and the queries then show the resulting state.
// Apart from Focus, the helpers do not pump, so a test decides which events fall into the same
// pump. That matters because a press is latched until its first query, even if the release came in
// the same pump.
class SdlPlatformEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);  // no real window system may add events of its own
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    qv::SdlPlatformOptions options;
    options.window.scale = 1;
    platform = std::make_unique<qv::SdlPlatform>(options);
    platform->window().PumpEvents();  // whatever the window's creation queued
  }

  static void PushWindow(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // Key symbol and scancode are passed separately, so a test can give a pair that no single layout
  // would produce.
  static void PushKey(Uint32 type, SDL_Keycode key, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
  }
  static void Down(SDL_Keycode key, SDL_Scancode scancode, Uint16 mod = KMOD_NONE) {
    PushKey(SDL_KEYDOWN, key, scancode, mod);
  }
  static void Up(SDL_Keycode key, SDL_Scancode scancode) { PushKey(SDL_KEYUP, key, scancode); }
  // Key tests call this first, because keys are ignored until the window has focus.
  void Focus() {
    PushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    platform->window().PumpEvents();
  }

  std::unique_ptr<qv::SdlPlatform> platform;
};

TEST_F(SdlPlatformEvents, KeysCountOnlyWhileTheWindowHasFocus) {
  Down(SDLK_a, SDL_SCANCODE_A);
  platform->window().PumpEvents();
  EXPECT_FALSE(platform->window().IsWindowActive());
  EXPECT_FALSE(platform->window().QueryKey(65));

  Focus();
  EXPECT_TRUE(platform->window().IsWindowActive());
  Down(SDLK_LEFT, SDL_SCANCODE_LEFT);
  platform->window().PumpEvents();
  EXPECT_TRUE(platform->window().QueryKey(37));
  // The first query could have been answered by the press latch alone; the second shows that the
  // key is held.
  EXPECT_TRUE(platform->window().QueryKey(37));

  PushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  platform->window().PumpEvents();
  EXPECT_FALSE(platform->window().IsWindowActive());
  EXPECT_FALSE(platform->window().QueryKey(37)) << "a key held when focus went away counts as released";
}

TEST_F(SdlPlatformEvents, TapWithinOnePumpIsSeenByTheFirstQueryOnly) {
  Focus();
  Down(SDLK_SPACE, SDL_SCANCODE_SPACE);
  Up(SDLK_SPACE, SDL_SCANCODE_SPACE);
  platform->window().PumpEvents();
  // The key is already up again by now, so this answer comes from the latch, and reading it clears
  // the latch.
  EXPECT_TRUE(platform->window().QueryKey(32));
  EXPECT_FALSE(platform->window().QueryKey(32));
}

TEST_F(SdlPlatformEvents, AutoRepeatDoesNotRenewThePress) {
  Focus();
  Down(SDLK_DOWN, SDL_SCANCODE_DOWN);
  platform->window().PumpEvents();
  EXPECT_TRUE(platform->window().QueryKey(40));
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  // Marks the event as auto-repeat. The earlier query used up the real press, so if a repeat
  // latched a new one, the query after the release would wrongly be true.
  e.key.repeat = 1;
  e.key.keysym.sym = SDLK_DOWN;
  e.key.keysym.scancode = SDL_SCANCODE_DOWN;
  SDL_PushEvent(&e);
  Up(SDLK_DOWN, SDL_SCANCODE_DOWN);
  platform->window().PumpEvents();
  EXPECT_FALSE(platform->window().QueryKey(40));
}

TEST_F(SdlPlatformEvents, ShiftIsDownWhileEitherShiftKeyIs) {
  Focus();
  Down(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
  Down(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT);
  Up(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT);
  platform->window().PumpEvents();
  // Codes 160 and 161 follow the left and right key, and 16 follows either. Left is already up
  // here, so 160 answers once from its latch, while 161 and 16 stay down through the right key.
  EXPECT_TRUE(platform->window().QueryKey(160));  // its press since the last query
  EXPECT_FALSE(platform->window().QueryKey(160));
  EXPECT_TRUE(platform->window().QueryKey(161));
  EXPECT_TRUE(platform->window().QueryKey(16));
  EXPECT_TRUE(platform->window().QueryKey(16));
  Up(SDLK_RSHIFT, SDL_SCANCODE_RSHIFT);
  platform->window().PumpEvents();
  EXPECT_FALSE(platform->window().QueryKey(16));
  EXPECT_FALSE(platform->window().QueryKey(161));
}

// Press and release share a scancode but carry different symbols. The release has to free 81, the
// code its press set; matched by symbol it would free 65 and leave 81 stuck down.
TEST_F(SdlPlatformEvents, ReleaseMatchesThePressEvenWhenTheLayoutChanged) {
  Focus();
  Down(SDLK_q, SDL_SCANCODE_A);
  Up(SDLK_a, SDL_SCANCODE_A);
  platform->window().PumpEvents();
  EXPECT_TRUE(platform->window().QueryKey(81));
  EXPECT_FALSE(platform->window().QueryKey(81));
  EXPECT_FALSE(platform->window().QueryKey(65));
}

TEST_F(SdlPlatformEvents, UnknownKeysAndCodesAnswerFalse) {
  Focus();
  Down(SDLK_MUTE, SDL_SCANCODE_MUTE);
  platform->window().PumpEvents();
  // The mute key has no code here, so its press must not show up under any other one.
  for (int vk = 0; vk < 256; ++vk) EXPECT_FALSE(platform->window().QueryKey(vk)) << vk;
  // Codes outside 0 to 255 are answered with false on either side of the range.
  EXPECT_FALSE(platform->window().QueryKey(-5));
  EXPECT_FALSE(platform->window().QueryKey(300));
}

TEST_F(SdlPlatformEvents, AltEnterAndF11SwitchFullscreenAndStillCountAsKeys) {
  Focus();
  ASSERT_FALSE(platform->window().IsFullscreen());
  // Alt is known only from the modifier in the event; no Alt key press is pushed.
  Down(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_LALT);
  Up(SDLK_RETURN, SDL_SCANCODE_RETURN);
  platform->window().PumpEvents();
  EXPECT_TRUE(platform->window().IsFullscreen());
  EXPECT_TRUE(platform->window().QueryKey(13));
  Down(SDLK_F11, SDL_SCANCODE_F11);
  Up(SDLK_F11, SDL_SCANCODE_F11);
  platform->window().PumpEvents();
  // F11 leaves the fullscreen mode that Alt+Enter entered, so both work on one shared state.
  EXPECT_FALSE(platform->window().IsFullscreen());
  EXPECT_TRUE(platform->window().QueryKey(122));
  Down(SDLK_RETURN, SDL_SCANCODE_RETURN);  // Enter alone is only a key
  platform->window().PumpEvents();
  EXPECT_FALSE(platform->window().IsFullscreen());
}

TEST_F(SdlPlatformEvents, EveryQuitAndCloseIsOneCloseRequest) {
  EXPECT_EQ(platform->window().PumpEvents(), 0);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  PushWindow(SDL_WINDOWEVENT_CLOSE);
  PushWindow(SDL_WINDOWEVENT_CLOSE);
  // One quit and two closes add up to 3. The count covers a single pump, so the next one starts
  // again from 0.
  EXPECT_EQ(platform->window().PumpEvents(), 3);
  EXPECT_EQ(platform->window().PumpEvents(), 0);
}

TEST_F(SdlPlatformEvents, DroppedFilesWaitInOrder) {
  for (const char* path : {"/tmp/one.qvg", "/tmp/two words.qvg"}) {
    SDL_Event e{};
    e.type = SDL_DROPFILE;
    // The path is copied with SDL's allocator because whoever receives a drop event frees the
    // string with SDL_free; a literal could not be freed.
    e.drop.file = SDL_strdup(path);
    SDL_PushEvent(&e);
  }
  platform->window().PumpEvents();
  EXPECT_EQ(platform->window().TakeDroppedFile(), "/tmp/one.qvg");
  EXPECT_EQ(platform->window().TakeDroppedFile(), "/tmp/two words.qvg");
  // An empty string means that no dropped file is waiting.
  EXPECT_EQ(platform->window().TakeDroppedFile(), "");
}

TEST_F(SdlPlatformEvents, ClosedWindowStaysClosedAndIgnoresDrawing) {
  qv::Surface frame(224, 224);
  platform->window().ShowWindow();
  platform->window().Present(frame);
  EXPECT_TRUE(platform->window().IsWindowOpen());
  platform->window().CloseWindow();
  EXPECT_FALSE(platform->window().IsWindowOpen());
  // Calls made after closing must do nothing and return normally, and showing the window again
  // must not reopen it.
  platform->window().SetCaption("after");
  platform->window().Present(frame);
  platform->window().ShowWindow();
  EXPECT_FALSE(platform->window().IsWindowOpen());
}

}  // namespace
