#include "data/item_text.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

using qvtest::FailureOf;

TEST(ItemReader, ItemsQuotedUnquotedAndEmpty) {
  ItemReader in("  plain , \"a, b\" junk ,,\r\n\r\n\"last\"\r\nline two\r\n");
  EXPECT_EQ(in.ReadText(), "plain");   // leading blanks skipped, trailing ones dropped
  EXPECT_EQ(in.ReadText(), "a, b");    // commas inside quotes belong to the text; the rest to the comma is skipped
  EXPECT_EQ(in.ReadText(), "");        // two delimiters in a row
  EXPECT_EQ(in.ReadText(), "");        // the item before the line end
  EXPECT_EQ(in.ReadText(), "");        // an empty line where an item is expected
  EXPECT_EQ(in.ReadText(), "last");
  EXPECT_EQ(in.LineNumber(), 3u);
  EXPECT_FALSE(in.AtEnd());
  EXPECT_EQ(in.ReadLine(), "line two");  // items and lines mix; the CR LF is consumed
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(FailureOf([&] { in.ReadText(); }), 62);
  EXPECT_EQ(FailureOf([&] { in.ReadLine(); }), 62);
  EXPECT_EQ(in.LineNumber(), 5u);
}

TEST(ItemReader, LinesWithOtherLineEnds) {
  ItemReader in("a\nb\rc\r\n\r\nd");
  EXPECT_EQ(in.CountLinesLeft(), 5u);
  for (const char* want : {"a", "b", "c", "", "d"}) EXPECT_EQ(in.ReadLine(), want);
  EXPECT_TRUE(in.AtEnd());
  EXPECT_EQ(in.CountLinesLeft(), 0u);
  EXPECT_EQ(ItemReader("x\r\n").LineNumberAtEnd(), 2u);
}

TEST(ItemReader, Conversions) {
  struct Case { const char* item; int integer; int failure; };
  const Case cases[] = {
      {"12", 12, 0},       {"-7", -7, 0},       {"2.5", 2, 0},        {"3.5", 4, 0},      {"-2.5", -2, 0},
      {"32767", 32767, 0}, {"-32768", -32768, 0}, {"32768", 0, 6},    {"-32769", 0, 6},   {"abc", 0, 0},
      {"", 0, 0},          {"12abc", 12, 0},    {"99999999999", 0, 6}, {"+5", 5, 0},       {".6", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    ItemReader in(std::string(c.item) + "\r\n");
    int value = 0;
    int failure = FailureOf([&] { value = in.ReadInteger(); });
    EXPECT_EQ(failure, c.failure);
    if (!c.failure) {
      EXPECT_EQ(value, c.integer);
    }
  }
  ItemReader bytes("255,256,-1\r\n");
  EXPECT_EQ(bytes.ReadByte(), 255);
  EXPECT_EQ(FailureOf([&] { bytes.ReadByte(); }), 6);
  EXPECT_EQ(FailureOf([&] { bytes.ReadByte(); }), 6);
}

TEST(ItemReader, BooleansAndVariants) {
  ItemReader in("#TRUE#,#FALSE#,1,0,yes\r\n");
  EXPECT_TRUE(bool(in.ReadBoolean()));
  EXPECT_FALSE(bool(in.ReadBoolean()));
  EXPECT_TRUE(bool(in.ReadBoolean()));
  EXPECT_FALSE(bool(in.ReadBoolean()));
  EXPECT_EQ(FailureOf([&] { in.ReadBoolean(); }), 13);

  ItemReader v("15,40000,2000000000,2.5,x\r\n");
  Variant a = v.ReadVariant(), b = v.ReadVariant(), c = v.ReadVariant(), d = v.ReadVariant(), e = v.ReadVariant();
  EXPECT_EQ(a.type, Variant::Int);
  EXPECT_EQ(a.number, 15);
  EXPECT_EQ(b.type, Variant::Lng);
  EXPECT_EQ(b.number, 40000);
  EXPECT_EQ(c.type, Variant::Lng);
  EXPECT_EQ(d.type, Variant::Dbl);
  EXPECT_EQ(d.number, 2.5);
  EXPECT_EQ(e.number, 0);
}

TEST(ItemText, Encodings) {
  // "タイトル" in code page 932 and in UTF-8 read as the same text.
  const std::string cp932 = "\"\x83\x5E\x83\x43\x83\x67\x83\x8B\",\"\x5C\x7E\"\r\n";
  const std::string utf8 = "\"\xE3\x82\xBF\xE3\x82\xA4\xE3\x83\x88\xE3\x83\xAB\",\"\\~\"\r\n";
  ItemReader a(cp932), b(utf8);
  EXPECT_EQ(a.ReadText(), "タイトル");
  EXPECT_EQ(a.ReadText(), "\\~");  // 0x5C and 0x7E stay backslash and tilde
  EXPECT_EQ(b.ReadText(), "タイトル");
  EXPECT_EQ(ItemReader("\xEF\xBB\xBFplain\r\n").ReadText(), "plain");
  EXPECT_EQ(Cp932ToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");

  std::string out;
  EXPECT_TRUE(Utf8ToCp932("タイトル", out));
  EXPECT_EQ(out, "\x83\x5E\x83\x43\x83\x67\x83\x8B");
  EXPECT_FALSE(Utf8ToCp932("\xF0\x9F\x98\x80", out));  // an emoji has no form there
  EXPECT_EQ(Utf8ToCp932Lossy("a\xF0\x9F\x98\x80z"), "a?z");
}

TEST(ItemWriter, RecordForm) {
  ItemWriter w;
  w.Bool(Boolean(true));
  w.Bool(Boolean(false));
  w.Number(-12);
  w.Number(0);
  w.Text("games/x.qvg");
  EXPECT_EQ(w.Finish(), "#TRUE#,#FALSE#,-12,0,\"games/x.qvg\"\r\n");

  ItemWriter jp;
  jp.Text("タイトル");
  EXPECT_EQ(jp.Finish(), "\"\x83\x5E\x83\x43\x83\x67\x83\x8B\"\r\n");
  ItemWriter emoji;
  emoji.Text("\xF0\x9F\x98\x80");
  EXPECT_EQ(emoji.Finish(), "\"\xF0\x9F\x98\x80\"\r\n");  // no code page 932 form: UTF-8
}

}  // namespace
}  // namespace qv
