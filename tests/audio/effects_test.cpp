// Effects are bounded: in the length of their file and of their sound, in
// what their decoder may allocate, and in what their decoded copies keep.
#include "platform/common/effects.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/memory/memory_files.h"
#include "platform/disk_files.h"
#include "support/test_support.h"

namespace {

using qvtest::LittleEndian;

// 8-bit mono PCM at `rate`: `frames` samples of a soft square wave; the data
// chunk may claim another length than it holds.
std::string Wav(int rate, size_t frames, uint32_t claimedData = 0) {
  std::string data;
  for (size_t i = 0; i < frames; ++i) data += static_cast<char>((i / 20) % 2 ? 100 : 156);
  std::string fmt = LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(rate, 4) + LittleEndian(rate, 4) +
                    LittleEndian(1, 2) + LittleEndian(8, 2);
  uint32_t claim = claimedData ? claimedData : static_cast<uint32_t>(data.size());
  return "RIFF" + LittleEndian(4 + 8 + 16 + 8 + static_cast<uint32_t>(data.size()), 4) + "WAVE" + "fmt " +
         LittleEndian(16, 4) + fmt + "data" + LittleEndian(claim, 4) + data;
}

// What decoding gives: the frames at 44100 a second, or why not.
std::string Decoded(const std::string& file) {
  std::string why;
  std::shared_ptr<const qv::EffectClip> clip = qv::DecodeEffect(file, 44100, why);
  return clip ? std::to_string(clip->size() / 2) + " frames" : why;
}

// A mono sine of `hertz` at `rate` for `frames` frames, amplitude one half, as 32-bit float samples.
std::string SineWav(int rate, size_t frames, double hertz) {
  std::string data;
  for (size_t i = 0; i < frames; ++i) {
    const float v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / rate));
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    data += LittleEndian(bits, 4);
  }
  std::string fmt = LittleEndian(3, 2) + LittleEndian(1, 2) + LittleEndian(rate, 4) + LittleEndian(rate * 4, 4) +
                    LittleEndian(4, 2) + LittleEndian(32, 2);
  return "RIFF" + LittleEndian(4 + 8 + 16 + 8 + static_cast<uint32_t>(data.size()), 4) + "WAVE" + "fmt " +
         LittleEndian(16, 4) + fmt + "data" + LittleEndian(static_cast<uint32_t>(data.size()), 4) + data;
}

// How far below a sine of `hertz` everything else in the left channel lies, in
// dB: the best-fitting sine is taken away and what is left is measured. The
// first and last `edge` frames are left out, where the tone starts and stops.
double LevelBesideTheTone(const qv::EffectClip& clip, int rate, double hertz, size_t edge) {
  const size_t frames = clip.size() / 2;
  double ss = 0, cc = 0, sc = 0, sy = 0, cy = 0;
  for (size_t i = edge; i + edge < frames; ++i) {
    const double t = 2 * std::numbers::pi * hertz * static_cast<double>(i) / rate, s = std::sin(t), c = std::cos(t);
    const double y = clip[2 * i];
    ss += s * s, cc += c * c, sc += s * c, sy += s * y, cy += c * y;
  }
  const double det = ss * cc - sc * sc, a = (sy * cc - cy * sc) / det, b = (cy * ss - sy * sc) / det;
  double tone = 0, rest = 0;
  for (size_t i = edge; i + edge < frames; ++i) {
    const double t = 2 * std::numbers::pi * hertz * static_cast<double>(i) / rate;
    const double fit = a * std::sin(t) + b * std::cos(t);
    tone += fit * fit;
    rest += (clip[2 * i] - fit) * (clip[2 * i] - fit);
  }
  return 10 * std::log10(tone / rest);
}

}  // namespace

// Effects at other rates than the device's are resampled band-limited: a tone
// comes out with nothing else beside it within what the converter's makers
// give (97 dB of signal to noise; 90 dB asked here, for the float rounding
// and the fit), and the whole effect keeps its length to the frame.
TEST(Effects, AnEffectAtAnotherRateKeepsItsLengthAndGainsNoImages) {
  for (int rate : {8000, 11025, 22050, 32000, 48000}) {
    SCOPED_TRACE(rate);
    const size_t frames = static_cast<size_t>(rate) / 2 + 7;
    // High in the band, where a weak filter lets the images of the tone through.
    const double hertz = 0.3 * std::min(rate, 44100);
    std::string why;
    std::shared_ptr<const qv::EffectClip> clip = qv::DecodeEffect(SineWav(rate, frames, hertz), 44100, why);
    ASSERT_TRUE(clip) << why;
    EXPECT_EQ(clip->size() / 2, (frames * 44100 + static_cast<size_t>(rate) / 2) / static_cast<size_t>(rate));
    const double level = LevelBesideTheTone(*clip, 44100, hertz, 2048);
    std::printf("%d Hz to 44100 Hz, a tone of %.0f Hz: all else %.1f dB below it\n", rate, hertz, level);
    EXPECT_GT(level, 90.0);
    for (size_t i = 0; i < clip->size(); i += 2) ASSERT_EQ((*clip)[i], (*clip)[i + 1]) << "frame " << i / 2;
  }
}

TEST(Effects, AnEffectMayLastAMinuteAndNoLonger) {
  EXPECT_EQ(Decoded(Wav(8000, 8000 * 60)), "2646000 frames");
  EXPECT_EQ(Decoded(Wav(8000, 8000 * 60 + 1)), "longer than 60 s, the limit for an effect");
  EXPECT_EQ(Decoded(Wav(44100, 44100 * 61)), "longer than 60 s, the limit for an effect");
}

// A data chunk that claims far more than the file holds plays what it holds,
// without the decoder first taking memory for the claim.
TEST(Effects, ADataChunkIsTakenAtTheLengthTheFileHolds) {
  const std::string truthful = Wav(22050, 2205);
  for (uint32_t claim : {2205u + 1, 1u << 26, 0x7FFFFFFFu, 0xFFFFFFF0u}) {
    SCOPED_TRACE(claim);
    std::string file = Wav(22050, 2205, claim);
    EXPECT_EQ(qvtest::RunLimited([&] { return Decoded(file); }, 32 << 20), Decoded(truthful));
  }
}

TEST(Effects, AFileOverItsLimitIsNotRead) {
  std::string path = qvtest::MakeTempDir() + "/long.wav";
  qvtest::WriteFile(path, Wav(8000, 800));
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(qv::kMaxEffectFileBytes) + 1), 0);
  qv::DiskFiles files;
  qv::EffectCache cache;
  std::string result = qvtest::RunLimited([&] {
    std::string reason;
    return cache.Get(files, path, 44100, reason) ? std::string("played") : reason;
  }, 8 << 20);
  EXPECT_EQ(result, "over 16 MB, the limit for an effect");
}

// The decoded effects kept stay within their bound: the one played least
// recently goes first, and one larger than the bound is played but not kept.
TEST(Effects, TheKeptEffectsStayWithinTheirBound) {
  qv::MemoryFiles files;
  for (const char* name : {"/a.wav", "/b.wav", "/c.wav", "/d.wav"}) files.PutFile(name, Wav(44100, 44100 / 4));
  files.PutFile("/long.wav", Wav(44100, 44100 * 2));
  const size_t one = 44100 / 4 * 2 * sizeof(float) + Wav(44100, 44100 / 4).size();
  qv::EffectCache cache(3 * one + one / 2);
  std::string why;
  auto a = cache.Get(files, "/a.wav", 44100, why);
  auto b = cache.Get(files, "/b.wav", 44100, why);
  auto c = cache.Get(files, "/c.wav", 44100, why);
  ASSERT_TRUE(a && b && c) << why;
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_EQ(cache.bytes(), 3 * one);
  EXPECT_EQ(cache.Get(files, "/a.wav", 44100, why), a);  // kept, and now the latest played
  cache.Get(files, "/d.wav", 44100, why);
  EXPECT_EQ(cache.count(), 3u);
  EXPECT_LE(cache.bytes(), 3 * one + one / 2);
  EXPECT_EQ(cache.Get(files, "/a.wav", 44100, why), a);
  EXPECT_EQ(cache.Get(files, "/c.wav", 44100, why), c);
  EXPECT_NE(cache.Get(files, "/b.wav", 44100, why), b);  // the least recently played went, so it is decoded anew

  auto longer = cache.Get(files, "/long.wav", 44100, why);
  ASSERT_TRUE(longer) << why;
  EXPECT_EQ(longer->size(), 44100u * 2 * 2);
  EXPECT_EQ(cache.count(), 3u);  // played, not kept
  EXPECT_LE(cache.bytes(), 3 * one + one / 2);

  files.PutFile("/a.wav", "no longer a sound");
  EXPECT_FALSE(cache.Get(files, "/a.wav", 44100, why));
  EXPECT_EQ(cache.count(), 2u);  // a file that no longer plays keeps no old sound
}
