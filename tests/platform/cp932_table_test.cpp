// The table codec of the builds without iconv gives what iconv gives, for every code and
// every character, and for the broken input both meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codec/cp932_table_codec.h"
#include "platform/text_codec.h"

namespace {

std::string Utf8Of(unsigned cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

void ExpectSameDecoding(const std::string& bytes) {
  bool iconvExact = false, tableExact = false;
  std::string viaIconv = qv::Cp932ToUtf8(bytes, &iconvExact);
  std::string viaTable = qv::TableCp932ToUtf8(bytes, &tableExact);
  ASSERT_EQ(viaTable, viaIconv) << testing::PrintToString(bytes);
  ASSERT_EQ(tableExact, iconvExact) << testing::PrintToString(bytes);
}

void ExpectSameEncoding(const std::string& utf8) {
  std::string viaIconv, viaTable;
  bool iconvOk = qv::Utf8ToCp932(utf8, viaIconv);
  bool tableOk = qv::TableUtf8ToCp932(utf8, viaTable, false);
  ASSERT_EQ(tableOk, iconvOk) << testing::PrintToString(utf8);
  if (iconvOk) {
    ASSERT_EQ(viaTable, viaIconv) << testing::PrintToString(utf8);
  }
  std::string lossy;
  qv::TableUtf8ToCp932(utf8, lossy, true);
  ASSERT_EQ(lossy, qv::Utf8ToCp932Lossy(utf8)) << testing::PrintToString(utf8);
}

TEST(Cp932Table, DecodesEveryByteAndPairAsIconvDoes) {
  for (int a = 0; a < 256; ++a) {
    // Alone, at the end (a lead cut short), and before every possible second byte.
    ExpectSameDecoding(std::string(1, static_cast<char>(a)));
    ExpectSameDecoding(std::string(1, static_cast<char>(a)) + "A");
    for (int b = 0; b < 256; ++b) ExpectSameDecoding({static_cast<char>(a), static_cast<char>(b), 'x'});
  }
}

TEST(Cp932Table, EncodesEveryCharacterAsIconvDoes) {
  for (unsigned cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    ExpectSameEncoding("a" + Utf8Of(cp) + "b");
  }
}

TEST(Cp932Table, RefusesBrokenUtf8AsIconvDoes) {
  const std::vector<std::string> cases = {
      "\xF0\x9F\x98\x80",     // a character beyond the BMP: no form
      "\xC0\xAF",             // overlong
      "\xED\xA0\x80",         // a surrogate
      "\xE3\x81",             // cut short at the end
      "\xE3\x81zz",           // cut short in the middle
      "\x80", "\xFF", "\xF8\x88\x80\x80\x80",
      "ok \xE3\x81\x82 then \xC3",
  };
  for (const std::string& s : cases) ExpectSameEncoding(s);
}

}  // namespace
