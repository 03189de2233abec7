#include "core/escaped_text.h"

#include <gtest/gtest.h>

using qv::EscapeFor;
using qv::EscapedText;

TEST(EscapedText, ControlCharactersAreWrittenAsEscapes) {
  struct Case {
    const char* in;
    const char* terminal;
    const char* json;
  };
  const Case cases[] = {
      {"plain.bmp", "plain.bmp", "plain.bmp"},
      {"a\x1b[2Jb", "a\\u001b[2Jb", "a\\u001b[2Jb"},               // ESC: a 7-bit CSI
      {"\x1b]0;title\x07", "\\u001b]0;title\\u0007", "\\u001b]0;title\\u0007"},  // OSC retitles, BEL ends it
      {"a\nb\tc\r", "a\\nb\\tc\\r", "a\\nb\\tc\\r"},
      {"del\x7f", "del\\u007f", "del\\u007f"},
      {"c1\xc2\x9b" "2J", "c1\\u009b2J", "c1\\u009b2J"},             // CSI as one UTF-8 character
      {"\xe6\xa3\xae.qvg", "\xe6\xa3\xae.qvg", "\xe6\xa3\xae.qvg"},   // other characters stay
      {"\xc2\xa0nbsp", "\xc2\xa0nbsp", "\xc2\xa0nbsp"},
      {"raw\x9b", "raw\\x9b", "raw\x9b"},                           // a byte outside UTF-8
      {"cut\xe6\xa3", "cut\\xe6\\xa3", "cut\xe6\xa3"},
      {"tiles\\a \"b\"", "tiles\\a \"b\"", "tiles\\\\a \\\"b\\\""},  // only JSON escapes these
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapedText(c.in), c.terminal) << c.in;
    EXPECT_EQ(EscapedText(c.in, EscapeFor::Json), c.json) << c.in;
  }
}
