/*
 * Writes JSON text by hand; EventJson passes its string values through JsonString for quoting and
 * escaping.
 */
#include "app/json_text.h"

#include <cstdio>

namespace qv {

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  // The unsigned type matters: as negative chars, UTF-8 bytes from 0x80 up would pass the test for
  // c < 0x20 and be escaped instead of copied.
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

std::string EventJson(const HeadlessEvent& event) {
  std::string out = "{\"turn\":" + std::to_string(event.turn) + ",\"event\":" + JsonString(EventKindName(event.kind));
  for (const auto& f : event.fields) {
    out += ",\"";
    out += f.name;
    out += "\":";
    // A field that is not a string must be a long, or std::get throws.
    if (const auto* text = std::get_if<std::string>(&f.value)) out += JsonString(*text);
    else out += std::to_string(std::get<long>(f.value));
  }
  return out + "}";
}

}  // namespace qv
