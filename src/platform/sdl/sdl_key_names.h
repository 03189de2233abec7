// Keys by the names SDL gives them ("Z", "Left Shift", "Keypad 4"), for
// bindings people type, and back from a virtual-key code to such a name.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The virtual-key code of the key SDL calls `name` (any letter case); 0 when
// SDL knows no such key or the key has no code.
int VirtualKeyFromName(const std::string& name);

struct NamedKey {
  int vk;
  std::string name;
};
// Every code a key name leads to, in the order of the codes, each with the
// first of SDL's names for it.
const std::vector<NamedKey>& NamedKeys();

// SDL's name of the code's key; a code without one as its number (two digits
// at least, so that it never reads as a digit key).
std::string KeyNameOf(int vk);

}  // namespace qv
