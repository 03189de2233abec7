#include "platform/sdl/sdl_key_names.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>

#include "platform/sdl/sdl_keys.h"

namespace qv {

namespace {

// The key SDL calls Return is Enter in our help, the README and the replay tool.
constexpr const char* kEnter = "Enter";

}  // namespace

int VirtualKeyFromName(const std::string& name) {
  if (name.empty()) return 0;
  const char* sdlName = SDL_strcasecmp(name.c_str(), kEnter) == 0 ? "Return" : name.c_str();
  // Both lookups use SDL's own tables, so no video needs to be started.
  SDL_Keycode key = SDL_GetKeyFromName(sdlName);
  if (key == SDLK_UNKNOWN) return 0;
  return VirtualKeyFromSdl(key, SDL_GetScancodeFromName(sdlName));
}

const std::vector<NamedKey>& NamedKeys() {
  static const std::vector<NamedKey> table = [] {
    std::vector<NamedKey> keys;
    std::vector<bool> seen(256, false);
    for (int sc = SDL_SCANCODE_UNKNOWN + 1; sc < SDL_NUM_SCANCODES; ++sc) {
      std::string name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
      int vk = VirtualKeyFromName(name);
      if (vk <= 0 || vk > 255 || seen[vk]) continue;
      seen[vk] = true;
      keys.push_back({vk, sc == SDL_SCANCODE_RETURN ? kEnter : name});
    }
    std::sort(keys.begin(), keys.end(), [](const NamedKey& a, const NamedKey& b) { return a.vk < b.vk; });
    return keys;
  }();
  return table;
}

std::string KeyNameOf(int vk) {
  for (const NamedKey& key : NamedKeys())
    if (key.vk == vk) return key.name;
  char number[16];
  // Code 7 becomes "07", and 16, the generic Shift, becomes "16".
  std::snprintf(number, sizeof number, "%02d", vk);
  return number;
}

}  // namespace qv
