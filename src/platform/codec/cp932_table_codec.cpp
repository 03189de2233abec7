/*
 * Converts between code page 932 and UTF-8 by lookup in the included tables, one character at a
 * time. Decoding tries the single-byte table, then the row of a lead byte, and writes the code
 * point found as UTF-8. Encoding reads a code point strictly, then searches the reverse table for
 * its code. Both searches are binary, so the lead bytes and the reverse pairs must stay sorted.
 */
#include "platform/codec/cp932_table_codec.h"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

#include "platform/codec/cp932_table.inc"

// Marks an empty table slot, so no table can map to U+FFFF itself.
constexpr uint16_t kNone = 0xFFFF;

// Takes code points up to 0xFFFF, which the 16-bit tables cannot exceed; there is no four-byte
// form. U+3042 becomes E3 81 82.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A lead's position in kLeads is also its row number in kDouble.
const uint16_t* DoubleRow(unsigned char lead) {
  const uint8_t* end = kLeads + sizeof kLeads;
  const uint8_t* it = std::lower_bound(kLeads, end, lead);
  return it != end && *it == lead ? kDouble[it - kLeads] : nullptr;
}

// The code point of the well-formed UTF-8 sequence at `i` and its length; 0 as length when the
// bytes there are no such sequence (overlong, surrogate, cut short).
uint32_t ReadUtf8(const std::string& s, size_t i, size_t& length) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  length = 0;
  // Success shows in the length, not the value, because a zero byte is a valid code point 0.
  if (c < 0x80) return length = 1, c;
  size_t extra = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
  if (extra == 0 || i + extra >= s.size()) return 0;
  uint32_t cp = c & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  // E0 80 80 passes the bit tests but gives 0, below the 0x800 that three bytes must reach.
  if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  length = extra + 1;
  return cp;
}

// The code page 932 code of `cp`, or kNone.
uint16_t CodeOf(uint32_t cp) {
  if (cp > 0xFFFF) return kNone;
  const auto* end = kReverse + sizeof kReverse / sizeof kReverse[0];
  const auto* it = std::lower_bound(kReverse, end, cp, [](const uint16_t(&pair)[2], uint32_t v) { return pair[0] < v; });
  return it != end && (*it)[0] == cp ? (*it)[1] : kNone;
}

// Looser than ReadUtf8: it only says how far to skip, so an unmapped four-byte character costs one
// '?'.
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string TableCp932ToUtf8(const std::string& bytes, bool* exact) {
  std::string out;
  bool clean = true;
  for (size_t i = 0; i < bytes.size();) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (kSingle[b] != kNone) {
      AppendUtf8(out, kSingle[b]);
      ++i;
      continue;
    }
    const uint16_t* row = DoubleRow(b);
    // When the pair is unknown or cut short, only the first byte is skipped and the second is read
    // again on its own.
    if (row && i + 1 < bytes.size() && row[static_cast<unsigned char>(bytes[i + 1])] != kNone) {
      AppendUtf8(out, row[static_cast<unsigned char>(bytes[i + 1])]);
      i += 2;
      continue;
    }
    out += "\xEF\xBF\xBD";
    clean = false;
    ++i;
  }
  if (exact) *exact = clean;
  return out;
}

bool TableUtf8ToCp932(const std::string& utf8, std::string& out, bool lossy) {
  out.clear();
  for (size_t i = 0; i < utf8.size();) {
    size_t length = 0;
    uint32_t cp = ReadUtf8(utf8, i, length);
    uint16_t code = length ? CodeOf(cp) : kNone;
    if (code == kNone) {
      // `out` keeps what was converted before the failure.
      if (!lossy) return false;
      out += '?';
      i += std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
      continue;
    }
    // Codes above 0xFF go out high byte first: 0x82A0 as 82, then A0.
    if (code > 0xFF) out += static_cast<char>(code >> 8);
    out += static_cast<char>(code & 0xFF);
    i += length;
  }
  return true;
}

}  // namespace qv
