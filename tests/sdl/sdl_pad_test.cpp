// Game pads through SDL's virtual joystick: each pad input acts as its bound
// key through the same key query as the keyboard.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/sdl/sdl_platform.h"

namespace {

// The pad stands for the default bindings until told otherwise.
constexpr qv::KeyBindings kDefaults;
// Expected key codes are read from the default bindings instead of being written as numbers, so a
// changed default moves the expectations with it.
constexpr int kLeft = kDefaults.left, kUp = kDefaults.up, kRight = kDefaults.right, kDown = kDefaults.down,
              kJump = kDefaults.jump, kPause = kDefaults.pause, kSave = kDefaults.save;

// Runs a real platform on the offscreen driver with one virtual joystick attached. The tests set a
// button or axis, pump, and then read the outcome through QueryKey, so a pad input is checked the
// same way the game would see it. Focus is given before the pad is plugged in, because presses
// made without focus do not count.
class SdlPad : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // The last argument 0 keeps an audio driver already chosen in the environment, while the video
    // driver above is forced. Both must be set before SDL starts.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    qv::SdlPlatformOptions options;
    options.window.scale = 1;
    platform = std::make_unique<qv::SdlPlatform>(options);
    platform->window().PumpEvents();  // starts SDL, and takes what the window's creation queued
    SetFocus(true);
    PlugIn();
  }
  void TearDown() override {
    // The pointer is null after Unplug or a failed open, and then there is nothing left to close.
    if (joystick) SDL_JoystickClose(joystick);  // before the platform shuts SDL down
    platform.reset();
  }

  // A pad with every standard button and axis, plugged in while the program runs.
  void PlugIn() {
    // The final 0 asks for no hats, so the directional pad arrives as four ordinary buttons. The
    // result is a device index, negative on failure, and Unplug needs it again to detach.
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The virtual setters take an open joystick, so the test keeps a handle of its own. The pump
    // that follows lets the platform take in the new device.
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    platform->window().PumpEvents();
  }
  // Closes the handle before detaching the device, and clears it so that TearDown does not close
  // it a second time.
  void Unplug() {
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    SDL_JoystickDetachVirtual(device);
    platform->window().PumpEvents();
  }
  // Pushes the focus change as an event, since the offscreen driver has no window manager to send
  // one, and pumps at once so it holds from the next query.
  void SetFocus(bool focused) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = focused ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    platform->window().PumpEvents();
  }
  // Each change is seen at the next event pump, as the frame loop pumps once a turn.
  void Button(int button, bool down) {
    SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    platform->window().PumpEvents();
  }
  void Axis(int axis, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick, axis, value);
    platform->window().PumpEvents();
  }
  // Queues the key event without pumping, unlike Button and Axis. It takes effect at the next
  // pump, whether the caller's own or one made by those helpers.
  static void Key(Uint32 type, SDL_Keycode key, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = scancode;
    SDL_PushEvent(&e);
  }
  // Down now: true on two queries in a row (a press latch answers only once).
  bool Held(int vk) { return platform->window().QueryKey(vk) && platform->window().QueryKey(vk); }
  // Querying has a side effect: a latched press is used up by the first query that reports it. A
  // test that wants silence after a release must therefore have read the press before, as Held
  // does.
  bool NoKeyDown() {
    for (int vk = 1; vk < 256; ++vk)
      if (platform->window().QueryKey(vk)) return false;
    return true;
  }

  std::unique_ptr<qv::SdlPlatform> platform;
  int device = -1;
  SDL_Joystick* joystick = nullptr;
};

TEST_F(SdlPad, ButtonsAndDirectionsActAsTheirBoundKeys) {
  struct Case {
    int button;
    int vk;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kRight},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, kUp},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kDown},
      {SDL_CONTROLLER_BUTTON_A, kJump},         {SDL_CONTROLLER_BUTTON_START, kPause},
      {SDL_CONTROLLER_BUTTON_X, kSave},
  };
  for (const Case& c : cases) {
    Button(c.button, true);
    EXPECT_TRUE(Held(c.vk)) << "button " << c.button;
    Button(c.button, false);
    // Held has already used up the press latch, so a key reported here would be one that the
    // release failed to let go.
    EXPECT_TRUE(NoKeyDown()) << "button " << c.button;
  }
  // These buttons have no binding, so pressing them must not reach any key code.
  for (int button : {SDL_CONTROLLER_BUTTON_B, SDL_CONTROLLER_BUTTON_Y, SDL_CONTROLLER_BUTTON_BACK,
                     SDL_CONTROLLER_BUTTON_LEFTSHOULDER}) {
    Button(button, true);
    EXPECT_TRUE(NoKeyDown()) << "button " << button;
    Button(button, false);
  }
}

// The cases put the edge of the dead zone between 12000 and 14000 on both sides of the horizontal
// axis. The right stick and the trigger stay silent even at full travel.
TEST_F(SdlPad, TheLeftStickCountsBeyondItsDeadZone) {
  struct Case {
    int axis;
    Sint16 value;
    int vk;  // 0: no key
  };
  const Case cases[] = {
      {SDL_CONTROLLER_AXIS_LEFTX, -32768, kLeft}, {SDL_CONTROLLER_AXIS_LEFTX, -14000, kLeft},
      {SDL_CONTROLLER_AXIS_LEFTX, -12000, 0},     {SDL_CONTROLLER_AXIS_LEFTX, 12000, 0},
      {SDL_CONTROLLER_AXIS_LEFTX, 14000, kRight}, {SDL_CONTROLLER_AXIS_LEFTY, -20000, kUp},
      {SDL_CONTROLLER_AXIS_LEFTY, 20000, kDown},  {SDL_CONTROLLER_AXIS_LEFTY, 9000, 0},
      {SDL_CONTROLLER_AXIS_RIGHTX, -32768, 0},    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, 0},
  };
  for (const Case& c : cases) {
    Axis(c.axis, c.value);
    if (c.vk) EXPECT_TRUE(Held(c.vk)) << "axis " << c.axis << " at " << c.value;
    else EXPECT_TRUE(NoKeyDown()) << "axis " << c.axis << " at " << c.value;
    // Back to rest, so the next case does not start with a direction still held.
    Axis(c.axis, 0);
    EXPECT_TRUE(NoKeyDown()) << "axis " << c.axis << " back at rest";
  }
  // Straight from one side to the other: the first key is let go.
  Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 30000);
  // The left press may still be latched, which would make one query true. Held asks twice, so it
  // is false unless the key is really still down.
  EXPECT_FALSE(Held(kLeft));
  EXPECT_TRUE(Held(kRight));
}

// Three inputs hold the same key and are let go one by one: keyboard, directional button, stick.
// The key must stay down until the last of them is released.
TEST_F(SdlPad, AKeyIsDownWhileAnyOfItsInputsIs) {
  Key(SDL_KEYDOWN, SDLK_LEFT, SDL_SCANCODE_LEFT);
  Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  Axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  Key(SDL_KEYUP, SDLK_LEFT, SDL_SCANCODE_LEFT);
  // The key release was only queued, and no Button or Axis call follows to pump it.
  platform->window().PumpEvents();
  EXPECT_TRUE(Held(kLeft)) << "the pad still holds it";
  Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
  EXPECT_TRUE(Held(kLeft)) << "the stick still holds it";
  Axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  EXPECT_FALSE(platform->window().QueryKey(kLeft));
}

TEST_F(SdlPad, APressLetGoBeforeTheQueryIsSeenOnce) {
  Button(SDL_CONTROLLER_BUTTON_A, true);
  Button(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_TRUE(platform->window().QueryKey(kJump));
  EXPECT_FALSE(platform->window().QueryKey(kJump));
}

TEST_F(SdlPad, PressesCountOnlyWhileTheWindowHasFocus) {
  Button(SDL_CONTROLLER_BUTTON_START, true);
  SetFocus(false);
  // The press was never queried before focus went, so this also shows that its latch is dropped
  // along with the hold.
  EXPECT_FALSE(platform->window().QueryKey(kPause)) << "held when focus went: counts as released";
  Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_FALSE(platform->window().QueryKey(kJump));
  SetFocus(true);
  EXPECT_FALSE(platform->window().QueryKey(kJump)) << "pressed elsewhere: needs a new press";
  // The button was down all along, so it has to go up before SDL can report another press.
  Button(SDL_CONTROLLER_BUTTON_A, false);
  Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(Held(kJump));
}

TEST_F(SdlPad, UnpluggingAPadLetsGoOfItsKeysAndAPadPluggedInAgainWorks) {
  Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  ASSERT_TRUE(Held(kRight));
  Unplug();
  // The press was read above, so this fails if the unplugged pad still holds its key. No release
  // was sent for the button.
  EXPECT_TRUE(NoKeyDown());
  PlugIn();
  Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  EXPECT_TRUE(Held(kDown));
}

TEST_F(SdlPad, InputsFollowTheBindings) {
  // A D W S, jump K, pause P, save out of range
  platform->window().SetPadBindings({.jump = 'K', .left = 'A', .right = 'D', .down = 'S', .up = 'W', .pause = 'P', .save = 300});
  Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
  EXPECT_TRUE(Held('A'));
  // The new binding replaces the default one; the same button must not feed both.
  EXPECT_FALSE(platform->window().QueryKey(kLeft));
  Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 30000);
  EXPECT_TRUE(Held('S'));
  Axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  Button(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_TRUE(Held('K'));
  Button(SDL_CONTROLLER_BUTTON_A, false);
  Button(SDL_CONTROLLER_BUTTON_X, true);
  // The scan covers 1 to 255, so it would also catch 300 being wrapped into range, for instance to
  // 44.
  EXPECT_TRUE(NoKeyDown()) << "a binding outside the key codes is no key";
}

}  // namespace
