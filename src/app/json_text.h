// The replay tool's JSON: quoted texts and the lines of headless events.
#pragma once

#include <string>

#include "platform/headless/headless_platform.h"

namespace qv {

// Quoted and escaped; always UTF-8: a name from the disk in code page 932 is decoded.
std::string JsonString(const std::string& text);

// The event as one JSON object: "turn", "event" (its kind's name), then its fields in order.
std::string EventJson(const HeadlessEvent& event);

}  // namespace qv
