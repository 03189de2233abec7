// The replay tool's state line in editor mode.
#pragma once

#include <string>

#include "authoring/editor_session.h"

namespace qv {

// During a play-test the player's state line with the "editor" object added;
// otherwise the turn, "state" and the "editor" object, and with `withMap` the
// edited map as "tileMap".
std::string EditorStateJson(const EditorSession& session, long turn, const std::string& caption, bool withMap);

}  // namespace qv
