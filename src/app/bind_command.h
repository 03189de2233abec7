// quorvelin --bind: the key bindings of the configuration, read and changed by
// key names from the command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "core/keys.h"

namespace qv {

// One ACTION=KEY word: the action (jump, spare, left, right, down, up, pause,
// save) and the virtual-key code of KEY, which is an SDL key name, or a code
// 0..255 written with two digits at least ("Z", "Left Shift", "Keypad 4", "90").
struct BindRequest {
  int KeyBindings::*binding = nullptr;
  int vk = 0;
};
// False, with `why` set, when the word is no binding or the key has no code.
bool ParseBinding(const std::string& word, BindRequest& out, std::string& why);

// "action=Key Name", one line an action, in the configuration's order.
std::string BindingLines(const KeyBindings& keys);

// Prints the configuration's bindings (no words), or changes those named and
// writes the configuration back, every other item as it was. The exit status:
// 0 done, 1 the configuration could not be written, 2 a word is no binding.
int RunBindCommand(const std::vector<std::string>& words, std::FILE* out, std::FILE* err);

}  // namespace qv
