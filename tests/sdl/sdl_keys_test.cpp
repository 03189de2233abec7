// Virtual-key codes of SDL keys and the down-or-pressed-since-last-query rule.
#include <gtest/gtest.h>

#include "platform/sdl/sdl_keys.h"

namespace {

using qv::KeyState;
using qv::VirtualKeyFromSdl;

// One expected mapping. The keycode says what the layout prints on a key and the scancode where
// the key sits, so a row needs both: they can disagree. A vk of 0 means the key has no code.
struct KeyCase {
  SDL_Keycode key;
  SDL_Scancode scancode;
  int vk;
};

// The keycode wins when it has a code of its own; otherwise the scancode decides. So SDLK_q at the
// A position gives 81, while 0x0431 at the comma position gives 188, just as SDLK_COMMA does. Both
// Enter keys give 13, which is why KeyState must cope with two keys behind one code.
TEST(VirtualKeyFromSdl, MapsKeysToWindowsCodes) {
  const KeyCase cases[] = {
      {SDLK_a, SDL_SCANCODE_A, 65},
      {SDLK_z, SDL_SCANCODE_Z, 90},
      {SDLK_q, SDL_SCANCODE_A, 81},  // AZERTY: the layout's letter counts, not the place
      {SDLK_0, SDL_SCANCODE_0, 48},
      {SDLK_9, SDL_SCANCODE_9, 57},
      {SDLK_LEFT, SDL_SCANCODE_LEFT, 37},
      {SDLK_UP, SDL_SCANCODE_UP, 38},
      {SDLK_RIGHT, SDL_SCANCODE_RIGHT, 39},
      {SDLK_DOWN, SDL_SCANCODE_DOWN, 40},
      {SDLK_SPACE, SDL_SCANCODE_SPACE, 32},
      {SDLK_RETURN, SDL_SCANCODE_RETURN, 13},
      {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, 13},
      {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, 27},
      {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, 8},
      {SDLK_TAB, SDL_SCANCODE_TAB, 9},
      {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, 160},
      {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, 161},
      {SDLK_LCTRL, SDL_SCANCODE_LCTRL, 162},
      {SDLK_RCTRL, SDL_SCANCODE_RCTRL, 163},
      {SDLK_LALT, SDL_SCANCODE_LALT, 164},
      {SDLK_RALT, SDL_SCANCODE_RALT, 165},
      {SDLK_F1, SDL_SCANCODE_F1, 112},
      {SDLK_F12, SDL_SCANCODE_F12, 123},
      {SDLK_KP_0, SDL_SCANCODE_KP_0, 96},
      {SDLK_KP_9, SDL_SCANCODE_KP_9, 105},
      {SDLK_KP_MULTIPLY, SDL_SCANCODE_KP_MULTIPLY, 106},
      {SDLK_KP_PLUS, SDL_SCANCODE_KP_PLUS, 107},
      {SDLK_KP_MINUS, SDL_SCANCODE_KP_MINUS, 109},
      {SDLK_KP_PERIOD, SDL_SCANCODE_KP_PERIOD, 110},
      {SDLK_KP_DIVIDE, SDL_SCANCODE_KP_DIVIDE, 111},
      {SDLK_INSERT, SDL_SCANCODE_INSERT, 45},
      {SDLK_DELETE, SDL_SCANCODE_DELETE, 46},
      {SDLK_HOME, SDL_SCANCODE_HOME, 36},
      {SDLK_END, SDL_SCANCODE_END, 35},
      {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, 33},
      {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, 34},
      {SDLK_SEMICOLON, SDL_SCANCODE_SEMICOLON, 186},
      {SDLK_EQUALS, SDL_SCANCODE_EQUALS, 187},
      {SDLK_COMMA, SDL_SCANCODE_COMMA, 188},
      {SDLK_MINUS, SDL_SCANCODE_MINUS, 189},
      {SDLK_PERIOD, SDL_SCANCODE_PERIOD, 190},
      {SDLK_SLASH, SDL_SCANCODE_SLASH, 191},
      {SDLK_BACKQUOTE, SDL_SCANCODE_GRAVE, 192},
      {SDLK_LEFTBRACKET, SDL_SCANCODE_LEFTBRACKET, 219},
      {SDLK_BACKSLASH, SDL_SCANCODE_BACKSLASH, 220},
      {SDLK_RIGHTBRACKET, SDL_SCANCODE_RIGHTBRACKET, 221},
      {SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE, 222},
      {0x0444, SDL_SCANCODE_A, 65},   // Cyrillic letter on the A key: its place decides
      {0x0431, SDL_SCANCODE_COMMA, 188},
      {SDLK_AMPERSAND, SDL_SCANCODE_1, 49},  // AZERTY digit row
      {SDLK_MUTE, SDL_SCANCODE_MUTE, 0},
      {SDLK_UNKNOWN, SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const KeyCase& c : cases) {
    // Both inputs are printed because neither names a row alone: SDL_SCANCODE_A occurs in three
    // rows with two different results.
    EXPECT_EQ(VirtualKeyFromSdl(c.key, c.scancode), c.vk) << "keycode " << c.key << " scancode " << c.scancode;
  }
}

// Only the sided codes 160 to 165 have a generic one. A letter gives 0, and so does 16, which is
// already generic, so a caller must read 0 as "nothing more to update".
TEST(GenericVirtualKey, SidedModifiersShareTheirGenericCode) {
  EXPECT_EQ(qv::GenericVirtualKey(160), 16);
  EXPECT_EQ(qv::GenericVirtualKey(161), 16);
  EXPECT_EQ(qv::GenericVirtualKey(162), 17);
  EXPECT_EQ(qv::GenericVirtualKey(163), 17);
  EXPECT_EQ(qv::GenericVirtualKey(164), 18);
  EXPECT_EQ(qv::GenericVirtualKey(165), 18);
  EXPECT_EQ(qv::GenericVirtualKey(65), 0);
  EXPECT_EQ(qv::GenericVirtualKey(16), 0);
}

TEST(KeyState, HeldKeyAnswersTrueOnEveryQuery) {
  KeyState keys;
  keys.Press(32);
  EXPECT_TRUE(keys.Query(32));
  // The first query could be answered by the latched press alone; the second shows that the key is
  // really held.
  EXPECT_TRUE(keys.Query(32));
  keys.Release(32);
  EXPECT_FALSE(keys.Query(32));
}

TEST(KeyState, TapBetweenQueriesCountsOnce) {
  KeyState keys;
  keys.Press(40);
  keys.Release(40);
  EXPECT_TRUE(keys.Query(40));
  EXPECT_FALSE(keys.Query(40));
}

TEST(KeyState, LatchIsPerKey) {
  KeyState keys;
  keys.Press(37);
  keys.Release(37);
  keys.Press(39);
  keys.Release(39);
  // The latches are read in another order than they were set, with an untouched key first, so a
  // query that cleared or read a neighbour's latch would show.
  EXPECT_FALSE(keys.Query(38));
  EXPECT_TRUE(keys.Query(39));
  EXPECT_TRUE(keys.Query(37));
}

TEST(KeyState, CodeStaysDownWhileAnyOfItsKeysIs) {
  KeyState keys;
  keys.Press(13);  // Enter
  keys.Press(13);  // keypad Enter
  // Two presses and one release leave one key down, so the code must stay down past the query that
  // uses up the latch.
  keys.Release(13);
  EXPECT_TRUE(keys.Query(13));
  EXPECT_TRUE(keys.Query(13));
  keys.Release(13);
  EXPECT_FALSE(keys.Query(13));
  // If this took a count of held keys to -1, the next press would only bring it back to 0 and the
  // second query below would fail.
  keys.Release(13);  // an extra release does not make a later press vanish
  keys.Press(13);
  EXPECT_TRUE(keys.Query(13));
  EXPECT_TRUE(keys.Query(13));
}

TEST(KeyState, ClearLatchesKeepsHeldKeysDown) {
  KeyState keys;
  keys.Press(65);
  keys.Press(66);
  keys.Release(66);
  keys.ClearLatches();
  // Key 65 loses its latch as well, but it is still held and that alone answers true. Key 66 had
  // nothing but its latch.
  EXPECT_TRUE(keys.Query(65));
  EXPECT_FALSE(keys.Query(66));
}

TEST(KeyState, ReleaseAllForgetsHeldAndLatchedKeys) {
  KeyState keys;
  keys.Press(65);
  keys.Press(66);
  keys.Release(66);
  keys.ReleaseAll();
  EXPECT_FALSE(keys.Query(65));
  EXPECT_FALSE(keys.Query(66));
}

TEST(KeyState, CodesOutsideTheTableAnswerFalse) {
  KeyState keys;
  // These lie just outside and far outside 1 to 255. Code 0 matters most: it is what
  // VirtualKeyFromSdl returns for a key without a code, so pressing it must leave no trace.
  for (int vk : {-1, 0, 256, 70000}) {
    keys.Press(vk);
    EXPECT_FALSE(keys.Query(vk)) << vk;
  }
}

}  // namespace
