#include "app/json_text.h"

#include "core/escaped_text.h"

namespace qv {

std::string JsonString(const std::string& utf8) { return "\"" + EscapedText(utf8, EscapeFor::Json) + "\""; }

std::string EventJson(const HeadlessEvent& event) {
  std::string out = "{\"turn\":" + std::to_string(event.turn) + ",\"event\":" + JsonString(EventKindName(event.kind));
  for (const auto& f : event.fields) {
    out += ",\"";
    out += f.name;
    out += "\":";
    if (const auto* text = std::get_if<std::string>(&f.value)) out += JsonString(*text);
    else out += std::to_string(std::get<long>(f.value));
  }
  return out + "}";
}

}  // namespace qv
