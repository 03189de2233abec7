// The configuration and save files carried in a recorded session survive the trip through
// base64 byte for byte, and a mistyped value is refused rather than read as something else.
#include <gtest/gtest.h>

#include <string>

#include "app/session_script.h"

namespace {

TEST(SessionBase64, KnownFormsAndRoundTrips) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="},
      {std::string("\0\xFF\x80\x01", 4), "AP+AAQ=="}, {"\xFB\xFF", "+/8="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qv::EncodeBase64(c.bytes), c.text);
    std::string back;
    ASSERT_TRUE(qv::DecodeBase64(c.text, back)) << c.text;
    EXPECT_EQ(back, c.bytes) << c.text;
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string back;
  ASSERT_TRUE(qv::DecodeBase64(qv::EncodeBase64(all), back));
  EXPECT_EQ(back, all);
}

TEST(SessionBase64, RefusesWhatIsNotBase64) {
  for (const std::string& text : std::initializer_list<std::string>{"Zg=", "Zm9v!A==", "Z===", "Zg==Zg==", "Zm 9",
                                     std::string("Zm\0v", 4), "=Zm9"}) {
    std::string bytes = "untouched";
    EXPECT_FALSE(qv::DecodeBase64(text, bytes)) << text;
  }
}

}  // namespace
