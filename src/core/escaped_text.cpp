/*
 * Makes text printable in one pass from front to back. EscapedText decides ASCII bytes itself and
 * asks Utf8Sequence about the rest: a nonzero length moves it past a whole character, zero makes
 * it deal with that single byte and try again at the next. AppendCode writes the numeric escapes.
 */
#include "core/escaped_text.h"

#include <cstdio>

namespace qv {
namespace {

// The length of the well-formed UTF-8 sequence at `i` and its code point; 0 when none starts there.
size_t Utf8Sequence(std::string_view s, size_t i, unsigned& codePoint) {
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  // The line above counts these bytes as three-byte leads, so they are refused here.
  if (lead >= 0xF5) length = 0;
  if (length == 0 || i + length > s.size()) return 0;
  codePoint = lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if ((c & 0xC0) != 0x80) return 0;
    codePoint = codePoint << 6 | (c & 0x3F);
  }
  // Refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that three bytes must reach.
  const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < least[length] || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return 0;
  return length;
}

void AppendCode(std::string& out, const char* format, unsigned value) {
  char buf[8];
  std::snprintf(buf, sizeof buf, format, value);
  out += buf;
}

}  // namespace

std::string EscapedText(std::string_view text, EscapeFor target) {
  const bool json = target == EscapeFor::Json;
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      ++i;
      if (c == '\n') out += "\\n";
      else if (c == '\r') out += "\\r";
      else if (c == '\t') out += "\\t";
      else if (c < 0x20 || c == 0x7F) AppendCode(out, "\\u%04x", c);
      else if (json && (c == '"' || c == '\\')) out += '\\', out += static_cast<char>(c);
      else out += static_cast<char>(c);
      continue;
    }
    unsigned codePoint = 0;
    if (const size_t length = Utf8Sequence(text, i, codePoint)) {
      if (codePoint < 0xA0) AppendCode(out, "\\u%04x", codePoint);  // C1: CSI, OSC and the like
      else out.append(text.substr(i, length));
      i += length;
    } else {
      // JSON keeps the stray byte as it is, so the result is well-formed UTF-8 only if the input
      // was.
      if (json) out += static_cast<char>(c);
      else AppendCode(out, "\\x%02x", c);
      ++i;
    }
  }
  return out;
}

}  // namespace qv
