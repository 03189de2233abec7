#include "app/json_text.h"

#include "core/escaped_text.h"

#include "platform/text_codec.h"

namespace qv {

namespace {

// A name from the disk may hold code page 932 bytes: each '/'-separated part
// that is no UTF-8 is decoded as the lookup of game files decodes it ('/' is
// never a byte inside a code page 932 character).
std::string AsUtf8(const std::string& text) {
  if (IsUtf8(text)) return text;
  std::string out;
  for (size_t from = 0; from <= text.size();) {
    size_t slash = text.find('/', from);
    if (slash == std::string::npos) slash = text.size();
    std::string part = text.substr(from, slash - from);
    out += IsUtf8(part) ? part : Cp932ToUtf8(part);
    if (slash < text.size()) out += '/';
    from = slash + 1;
  }
  return out;
}

}  // namespace

std::string JsonString(const std::string& text) { return "\"" + EscapedText(AsUtf8(text), EscapeFor::Json) + "\""; }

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
