// What a later copy of the program hands to the one that runs already.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace qv {

// A path, with room to spare: a longer message is refused whole.
constexpr size_t kMaxHandOverBytes = 64 * 1024;

// The game of this command line for the copy that runs already, its path made
// whole from the later copy's current folder; empty when there is none (the
// running copy then only raises its window).
std::string HandOverText(const std::string& commandLine,
                         const std::function<std::string(const std::string&)>& absolutePath);

}  // namespace qv
