// The replay tool's JSON: quoted texts and the lines of headless events.
#pragma once

#include <string>

#include "platform/headless/headless_platform.h"

namespace qv {

std::string JsonString(const std::string& utf8);  // quoted and escaped

// The event as one JSON object: "turn", "event" (its kind's name), then its fields in order.
std::string EventJson(const HeadlessEvent& event);

}  // namespace qv
