// Inputs the fuzzers found, minimised, run through the same harness the
// fuzzers use (fuzz/fuzz_cases.h), with what each must do now.
#include <gtest/gtest.h>

#include <string>

#include "../../fuzz/fuzz_cases.h"
#include "../../fuzz/fuzz_files.h"
#include "support/test_support.h"

namespace {

std::string FuzzInput(const std::string& name) { return qvtest::ReadFile(qvtest::FixturesDir() + "/fuzz/" + name); }

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

bool HasMessage(const qvfuzz::Outcome& o, const std::string& text) {
  for (const qv::HeadlessEvent& m : o.messages)
    if (m.Text("text") == text) return true;
  return false;
}

// A name whose code page 932 bytes also happen to be valid UTF-8 was read
// back as UTF-8 and became another name.
TEST(FuzzRegressions, ConfigurationNameReadsBackAsWritten) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"found: a kanji and a half-width kana after a stray byte", FuzzInput("config_cp932_as_utf8.bin")},
      {"a stray byte after a binding, then two half-width kana",
       "#TRUE#,#TRUE#,32,88,37,39,40,38,81,82\xB2,\"\xC2\xB1.qvg\"\r\n"},
  };
  qvfuzz::Workspace ws(qvtest::FixturesDir());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(c.bytes.empty());
    qvfuzz::ConfigRoundTrip r = qvfuzz::RoundTripConfig(ws, Bytes(c.bytes), c.bytes.size());
    EXPECT_FALSE(r.first.autoStartGame.empty());
    EXPECT_EQ(r.second.autoStartGame, r.first.autoStartGame);
  }
}

// A save whose position is a Double far beyond any whole-number type: the
// position sum was converted without a range check.
TEST(FuzzRegressions, SaveWithAHugePositionIsRefused) {
  qvfuzz::Workspace ws(qvtest::FixturesDir());
  std::string bytes = FuzzInput("save_huge_position.bin");
  ASSERT_FALSE(bytes.empty());
  qvfuzz::Outcome o = qvfuzz::RunSave(ws, Bytes(bytes), bytes.size());
  EXPECT_TRUE(o.loaded);
  EXPECT_TRUE(HasMessage(o, "セーブデータが不正です。"));
  EXPECT_EQ(o.framesRun, 0);
}

// A GIF whose first image has no width: the decoder passed over it and made
// the next image it found, one the size check had never seen.
TEST(FuzzRegressions, AGifIsDecodedOnlyAtTheSizeItsHeaderGave) {
  std::string bytes = FuzzInput("picture_gif_later_image.bin");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(qvfuzz::CheckPicture(bytes), "");
  qv::Surface out;
  try {
    qv::DecodePicture(bytes, out);
    ADD_FAILURE() << "decoded at " << out.width << " x " << out.height;
  } catch (const qv::RuntimeFailure& f) {
    EXPECT_EQ(f.number, 481);
  }
}

// A GIF with a minimum code size of 1: the picture library's decoder ran its
// code stack past its end and freed what it had not allocated. GIFs have
// their own path now: giflib decodes them, and a code size outside 2 to 8 is refused first.
TEST(FuzzRegressions, AGifWithACodeSizeOfOneIsRefused) {
  std::string bytes = FuzzInput("picture_gif_code_size_one.bin");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(qvfuzz::CheckPicture(bytes), "");
  qv::Surface out;
  try {
    qv::DecodePicture(bytes, out);
    ADD_FAILURE() << "decoded at " << out.width << " x " << out.height;
  } catch (const qv::RuntimeFailure& f) {
    EXPECT_EQ(f.number, 481);
  }
}

// A PNG of 144 bytes, cut inside a text chunk: the picture library's reader
// warned and read again without end.
TEST(FuzzRegressions, APngCutInsideATextChunkIsRefused) {
  std::string bytes = FuzzInput("picture_png_cut_in_text.bin");
  ASSERT_EQ(bytes.size(), 144u);
  EXPECT_EQ(qvfuzz::CheckPicture(bytes), "");
  qv::Surface out;
  try {
    qv::DecodePicture(bytes, out);
    ADD_FAILURE() << "decoded at " << out.width << " x " << out.height;
  } catch (const qv::RuntimeFailure& f) {
    EXPECT_EQ(f.number, 481);
    EXPECT_EQ(f.detail, "is cut short inside its tEXt chunk");
  }
}

// A GIF cut inside its global colour table, before the background colour's
// entry: the entry was read past the end of the file.
TEST(FuzzRegressions, AGifCutBeforeItsBackgroundColourIsSizedSafely) {
  std::string bytes = FuzzInput("picture_gif_cut_before_background.bin");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(qvfuzz::CheckPicture(bytes), "");
}

// A wave without a RIFF header and with no samples: an empty copy was made
// from a null buffer.
TEST(FuzzRegressions, AnEffectWithoutSamplesIsRefused) {
  std::string bytes = FuzzInput("effect_without_samples.bin");
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(qvfuzz::CheckEffect(bytes), "");
  std::string why;
  EXPECT_FALSE(qv::DecodeEffect(bytes, 44100, why));
  EXPECT_EQ(why, "no samples");
}

}  // namespace
