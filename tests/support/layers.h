// The layers of the logic, as the layers test enforces them and docs/hacking.md states them.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace qvtest {

// Lowest first: a folder may include the folders before it.
inline const std::vector<std::string> kLayers = {"core", "gfx", "audio", "data", "play", "screens", "loop", "authoring"};

// The headers of platform/ that are the services' interfaces, not parts.
inline const std::set<std::string> kServiceHeaders = {
    "platform/platform.h", "platform/window.h", "platform/input.h", "platform/dialogs.h", "platform/sound.h",
    "platform/pictures.h", "platform/files.h",  "platform/host.h",  "platform/text_codec.h", "platform/quiet.h"};

}  // namespace qvtest
