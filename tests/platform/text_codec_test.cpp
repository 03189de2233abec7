// The code page 932 conversions give the same text on every platform: the
// desktop's iconv and the Win32 calls agree byte for byte, so configuration
// and saves written on one read back the same on the other.
#include <gtest/gtest.h>

#include "platform/text_codec.h"

namespace {

TEST(TextCodec, Cp932DecodesAsWindowsWritesIt) {
  struct Case {
    const char* bytes;
    const char* utf8;
    bool exact;
  };
  const Case kCases[] = {
      {"\x5C\x7E", "\\~", true},                    // backslash and tilde, not yen and overline
      {"\x81\x60\x81\x5F\x81\x7C", "～＼－", true},  // the code page's own forms, not JIS's
      {"\x87\x40\x87\x54", "①Ⅰ", true},             // NEC special characters
      {"\xFA\x5C\xFA\x40", "纊ⅰ", true},            // IBM extensions
      {"\xB1\xDF", "ｱﾟ", true},                     // half-width katakana
      {"a\x80" "b\xA0" "c\xFD\xFE\xFF", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"\x83\x20", "\xEF\xBF\xBD ", false},          // a lead byte without its trail byte
      {"x\x83", "x\xEF\xBF\xBD", false},             // cut off at the end
      {"\x85\x40", "\xEF\xBF\xBD@", false},          // a pair the code page leaves unassigned
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.utf8);
    bool exact = !c.exact;
    EXPECT_EQ(qv::Cp932ToUtf8(c.bytes, &exact), c.utf8);
    EXPECT_EQ(exact, c.exact);
    std::string back;
    if (c.exact) {
      EXPECT_TRUE(qv::Utf8ToCp932(c.utf8, back));
      EXPECT_EQ(back, c.bytes);
    }
  }
  // The NEC-selected copy of an IBM extension reads as the same character, which is written in the IBM form.
  EXPECT_EQ(qv::Cp932ToUtf8("\xED\x40"), "纊");
}

TEST(TextCodec, CharactersWithoutAFormAreRefusedOrMarked) {
  struct Case {
    const char* utf8;
    const char* lossy;
  };
  const Case kCases[] = {
      {"\xF0\x9F\x98\x80", "?"},  // an emoji
      {"é", "?"},                 // no best fit to a plain "e"
      {"a\xE3\x82", "a?"},        // UTF-8 cut off
      {"\xC3", "?"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.utf8);
    std::string out;
    EXPECT_FALSE(qv::Utf8ToCp932(c.utf8, out));
    EXPECT_EQ(qv::Utf8ToCp932Lossy(c.utf8), c.lossy);
  }
  EXPECT_EQ(qv::Utf8ToCp932Lossy("タ?x"), "\x83\x5E?x");  // a question mark of its own stays
}

TEST(TextCodec, Utf8IsWellFormedOrNot) {
  struct Case {
    const char* bytes;
    bool utf8;
  };
  const Case kCases[] = {
      {"", true},           {"plain", true},           {"タイトル", true},       {"\xF0\x9F\x98\x80", true},
      {"\xC0\x80", false},  // overlong
      {"\xED\xA0\x80", false},  // a surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE3\x82", false},  {"\x83\x5E", false},  // code page 932 bytes
  };
  for (const Case& c : kCases) EXPECT_EQ(qv::IsUtf8(c.bytes), c.utf8) << c.bytes;
}

}  // namespace
