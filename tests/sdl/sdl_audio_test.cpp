// The real sound path, captured through SDL's disk driver, which writes the
// device's float stereo samples to a file in real time.
#include "platform/sdl/sdl_audio.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "audio/midi_bytes.h"
#include "platform/memory/memory_files.h"
#include "platform/posix/posix_files.h"
#include "platform/sdl/sdl_platform.h"
#include "support/test_support.h"

using namespace qvtest;

namespace {

constexpr int kRate = 44100;
constexpr const char* kSoundFont = "/usr/share/sounds/sf2/default-GM.sf2";

void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

using qvtest::LittleEndian;

// A mono square wave at 44100 Hz, as 16-bit PCM or as 32-bit float samples.
std::string SquareWav(double seconds, int periodFrames, double amplitude, bool asFloat) {
  int frames = static_cast<int>(seconds * kRate);
  std::string data;
  for (int i = 0; i < frames; ++i) {
    double v = (i % periodFrames) < periodFrames / 2 ? amplitude : -amplitude;
    if (asFloat) {
      float f = static_cast<float>(v);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      data += LittleEndian(bits, 4);
    } else {
      data += LittleEndian(static_cast<uint16_t>(static_cast<int16_t>(v * 32768)), 2);
    }
  }
  int bytesPerSample = asFloat ? 4 : 2;
  std::string fmt = LittleEndian(asFloat ? 3 : 1, 2) + LittleEndian(1, 2) + LittleEndian(kRate, 4) +
                    LittleEndian(kRate * bytesPerSample, 4) + LittleEndian(bytesPerSample, 2) +
                    LittleEndian(bytesPerSample * 8, 2);
  return "RIFF" + LittleEndian(4 + 8 + fmt.size() + 8 + data.size(), 4) + "WAVE" + "fmt " +
         LittleEndian(fmt.size(), 4) + fmt + "data" + LittleEndian(data.size(), 4) + data;
}

// A square wave of `frames` frames at any rate, channel count and sample size,
// the same in every channel; 8-bit samples are unsigned, as in every WAV file.
std::string ToneWav(int rate, int channels, int bits, int frames, double amplitude) {
  std::string data;
  for (int i = 0; i < frames; ++i) {
    double v = (i / 10) % 2 ? -amplitude : amplitude;
    for (int c = 0; c < channels; ++c) {
      if (bits == 8) data += static_cast<char>(static_cast<uint8_t>(128 + v * 128));
      else data += LittleEndian(static_cast<uint16_t>(static_cast<int16_t>(v * 32768)), 2);
    }
  }
  int frameBytes = channels * bits / 8;
  std::string fmt = LittleEndian(1, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
                    LittleEndian(rate * frameBytes, 4) + LittleEndian(frameBytes, 2) + LittleEndian(bits, 2);
  return "RIFF" + LittleEndian(4 + 8 + fmt.size() + 8 + data.size(), 4) + "WAVE" + "fmt " +
         LittleEndian(fmt.size(), 4) + fmt + "data" + LittleEndian(data.size(), 4) + data;
}

// The lengths in frames of the sounding stretches of the left channel, split at
// gaps of silence longer than `gap` frames.
std::vector<size_t> SoundingLengths(const std::vector<float>& samples, size_t gap) {
  std::vector<size_t> lengths;
  size_t first = 0, last = 0;
  bool inside = false;
  for (size_t f = 0; f * 2 < samples.size(); ++f) {
    if (samples[f * 2] == 0) continue;
    if (inside && f - last > gap) lengths.push_back(last - first + 1), inside = false;
    if (!inside) first = f, inside = true;
    last = f;
  }
  if (inside) lengths.push_back(last - first + 1);
  return lengths;
}

// Points SDL at an audio driver (and the disk driver at its output file) for
// one test; the audio subsystem must be down so that the next start picks them up.
class SdlAudioDevice : public testing::Test {
 protected:
  void UseAudioDriver(const char* driver, const std::string& file = "") {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "another test left SDL audio running";
    setenv("SDL_AUDIODRIVER", driver, 1);
    if (!file.empty()) setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  }
  void TearDown() override {
    Restore("SDL_AUDIODRIVER", driver_);
    Restore("SDL_DISKAUDIOFILE", file_);
  }

 private:
  static std::string Saved(const char* name) { return getenv(name) ? getenv(name) : ""; }
  static void Restore(const char* name, const std::string& value) {
    if (value.empty()) unsetenv(name);
    else setenv(name, value.c_str(), 1);
  }
  std::string driver_ = Saved("SDL_AUDIODRIVER");
  std::string file_ = Saved("SDL_DISKAUDIOFILE");
};

std::vector<float> ReadCapture(const std::string& path) {
  std::string bytes = ReadFile(path);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Runs of equal loudness in the left channel: (level, frames), silence left out.
struct LoudRun {
  float level;
  size_t frames;
};
std::vector<LoudRun> LoudnessRuns(const std::vector<float>& samples) {
  std::vector<LoudRun> runs;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    float level = std::fabs(samples[i]);
    EXPECT_EQ(samples[i], samples[i + 1]) << "left and right differ at frame " << i / 2;
    if (level == 0) continue;
    if (runs.empty() || runs.back().level != level) runs.push_back({level, 0});
    ++runs.back().frames;
  }
  return runs;
}

}  // namespace

TEST_F(SdlAudioDevice, ANewEffectCutsOffTheOneAndAChangedFileIsHeardChanged) {
  std::string dir = MakeTempDir();
  std::string capture = dir + "/out.raw";
  WriteFile(dir + "/a.wav", SquareWav(0.3, 100, 0.5, false));
  WriteFile(dir + "/b.wav", SquareWav(0.3, 60, 0.25, true));
  WriteFile(dir + "/broken.wav", "RIFF this is no wave");
  UseAudioDriver("disk", capture);
  {
    qv::PosixFiles files;
    qv::SdlAudio audio(files);
    audio.Start();
    audio.SetReportFailures(true);
    Wait(100);
    audio.PlayEffect(dir + "/a.wav");
    Wait(150);
    audio.PlayEffect(dir + "/b.wav");
    Wait(400);
    WriteFile(dir + "/a.wav", SquareWav(0.1, 100, 0.125, false));
    audio.PlayEffect(dir + "/a.wav");
    Wait(250);
    testing::internal::CaptureStderr();
    audio.PlayEffect(dir + "/missing.wav");
    audio.PlayEffect(dir + "/broken.wav");
    std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("missing.wav"), std::string::npos) << reported;
    EXPECT_NE(reported.find("broken.wav"), std::string::npos) << reported;
  }
  std::vector<LoudRun> runs = LoudnessRuns(ReadCapture(capture));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].level, 0.5f);  // the first, cut off after about 150 ms
  EXPECT_GT(runs[0].frames, 0u);
  EXPECT_LT(runs[0].frames, 13230u);
  EXPECT_EQ(runs[1].level, 0.25f);  // the second, whole and alone
  EXPECT_EQ(runs[1].frames, 13230u);
  EXPECT_EQ(runs[2].level, 0.125f);  // the first file as it is now on disk
  EXPECT_EQ(runs[2].frames, 4410u);
}

// Effects and tunes are read through the files the audio is given, so they
// play from wherever those files live.
TEST_F(SdlAudioDevice, EffectsAndTunesComeThroughTheGivenFiles) {
  std::string capture = MakeTempDir() + "/out.raw";
  qv::MemoryFiles files;
  files.PutFile("/m/a.wav", SquareWav(0.3, 100, 0.5, false));
  files.PutFile("/m/tune.mid", MidiHeader(0, 1, 96) + Track(Vlq(96) + EndOfTrack()));
  UseAudioDriver("disk", capture);
  {
    qv::SdlAudio audio(files);
    audio.Start();
    Wait(50);
    audio.PlayEffect("/m/a.wav");
    EXPECT_TRUE(audio.MusicOpen("/m/tune.mid"));
    EXPECT_EQ(audio.MusicLengthMs(), 500);
    Wait(400);
  }
  std::vector<LoudRun> runs = LoudnessRuns(ReadCapture(capture));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].level, 0.5f);
  EXPECT_EQ(runs[0].frames, 13230u);
}

TEST_F(SdlAudioDevice, ATunePlaysToItsEndAndStandsThere) {
  std::error_code ec;
  if (!std::filesystem::exists(kSoundFont, ec)) GTEST_SKIP() << "no General MIDI SoundFont installed";
  std::string dir = MakeTempDir();
  std::string capture = dir + "/out.raw";
  // A piano chord for 400 ms, then 200 ms of rest before the end of the track.
  std::string notes = Vlq(0) + qvtest::Bytes({0xC0, 0x00}) + Vlq(0) + qvtest::Bytes({0x90, 60, 100}) + Vlq(0) +
                      qvtest::Bytes({64, 100}) + Vlq(0) + qvtest::Bytes({67, 100}) + Vlq(77) +
                      qvtest::Bytes({60, 0}) + Vlq(0) + qvtest::Bytes({64, 0}) + Vlq(0) + qvtest::Bytes({67, 0}) +
                      Vlq(38) + EndOfTrack();
  WriteFile(dir + "/tune.mid", MidiHeader(0, 1, 96) + Track(notes));
  UseAudioDriver("disk", capture);
  long lengthMs = 0, endPosition = 0, laterPosition = 0;
  {
    qv::PosixFiles files;
    qv::SdlAudio audio(files);
    audio.Start();
    // The SoundFont loads in the background; a busy machine may take a while.
    for (int i = 0; i < 500 && !audio.SoundFontLoaded(); ++i) Wait(10);
    ASSERT_TRUE(audio.SoundFontLoaded());
    ASSERT_TRUE(audio.MusicOpen(dir + "/tune.mid"));
    lengthMs = audio.MusicLengthMs();
    audio.MusicPlay();
    for (int i = 0; i < 300 && audio.MusicPositionMs() < lengthMs; ++i) Wait(10);
    endPosition = audio.MusicPositionMs();
    Wait(200);
    laterPosition = audio.MusicPositionMs();
    audio.MusicSeekToStart();
    EXPECT_EQ(audio.MusicPositionMs(), 0);
  }
  EXPECT_EQ(lengthMs, 598);  // 115 ticks of 96 per half second: 598.96 ms, rounded down
  EXPECT_EQ(endPosition, lengthMs);
  EXPECT_EQ(laterPosition, lengthMs);

  std::vector<float> samples = ReadCapture(capture);
  float loudest = 0;
  for (float s : samples) loudest = std::max(loudest, std::fabs(s));
  EXPECT_GT(loudest, 0.02f);
  EXPECT_LE(loudest, 1.0f);
}

TEST_F(SdlAudioDevice, WithoutADeviceTheTuneStillRunsOnTheClock) {
  std::string dir = MakeTempDir();
  WriteFile(dir + "/tune.mid", MidiHeader(0, 1, 96) + Track(Vlq(96) + EndOfTrack()));  // 500 ms
  UseAudioDriver("no-such-driver");
  qv::PosixFiles files;
  qv::SdlAudio audio(files);
  audio.Start();
  audio.PlayEffect(dir + "/tune.mid");  // silently nothing
  ASSERT_TRUE(audio.MusicOpen(dir + "/tune.mid"));
  EXPECT_EQ(audio.MusicLengthMs(), 500);
  audio.MusicPlay();
  Wait(150);
  audio.MusicPause();
  long paused = audio.MusicPositionMs();
  EXPECT_GE(paused, 140);
  EXPECT_LT(paused, 500);
  Wait(100);
  EXPECT_EQ(audio.MusicPositionMs(), paused);
  audio.MusicPlay();
  Wait(600);
  EXPECT_EQ(audio.MusicPositionMs(), 500);

  EXPECT_FALSE(audio.MusicOpen(dir + "/missing.mid"));
  EXPECT_EQ(audio.MusicLengthMs(), 0);
  EXPECT_EQ(audio.MusicPositionMs(), 0);
}

// Every effect plays whole, whatever rate, channel count and sample size its file has.
TEST_F(SdlAudioDevice, EffectsPlayWholeAtEveryRateAndChannelCount) {
  struct Case {
    int rate, channels, bits;
  };
  std::vector<Case> cases;
  for (int rate : {8000, 11025, 22050, 44100, 48000})
    for (int channels : {1, 2})
      for (int bits : {8, 16}) cases.push_back({rate, channels, bits});
  std::string dir = MakeTempDir();
  std::string capture = dir + "/out.raw";
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    WriteFile(dir + "/" + std::to_string(i) + ".wav", ToneWav(c.rate, c.channels, c.bits, c.rate / 10, 0.25));
  }
  UseAudioDriver("disk", capture);
  {
    qv::PosixFiles files;
    qv::SdlAudio audio(files);
    audio.Start();
    Wait(50);
    for (size_t i = 0; i < cases.size(); ++i) {
      audio.PlayEffect(dir + "/" + std::to_string(i) + ".wav");
      Wait(300);  // 100 ms of tone, then silence, with room for a busy machine
    }
  }
  std::vector<size_t> lengths = SoundingLengths(ReadCapture(capture), 2048);
  ASSERT_EQ(lengths.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    // The file's length at the device's rate; the resampler may blur an edge by a frame or two.
    const double expected = (c.rate / 10) * static_cast<double>(kRate) / c.rate;
    EXPECT_NEAR(static_cast<double>(lengths[i]), expected, 16)
        << c.rate << " Hz, " << c.channels << " channel(s), " << c.bits << " bit";
  }
}

// The first effect of a frame is cut off before it starts, however long the
// second one takes to decode.
TEST_F(SdlAudioDevice, OfTwoEffectsInOneFrameOnlyTheSecondIsHeard) {
  std::string dir = MakeTempDir();
  std::string capture = dir + "/out.raw";
  WriteFile(dir + "/short.wav", ToneWav(kRate, 1, 16, kRate / 5, 0.5));
  WriteFile(dir + "/long.wav", ToneWav(8000, 2, 16, 8000 * 60, 0.125));  // a minute, slow to decode
  UseAudioDriver("disk", capture);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  {
    qv::SdlPlatformOptions options;
    options.window.scale = 1;
    qv::SdlPlatform platform(options);
    Wait(50);
    platform.sound().PlayEffect(dir + "/short.wav");
    platform.sound().PlayEffect(dir + "/long.wav");
    platform.window().Present(qv::Surface(224, 224));
    Wait(300);
  }
  std::vector<float> samples = ReadCapture(capture);
  float loudest = 0;
  for (float v : samples) loudest = std::max(loudest, std::fabs(v));
  EXPECT_GT(loudest, 0.1f) << "the second effect is heard";
  EXPECT_LT(loudest, 0.3f) << "the first effect is heard";
}

// An effect asked for before a wait starts at once and sounds through it: the
// confirm sound of "Exit" is heard in the wait before the window goes.
TEST_F(SdlAudioDevice, AnEffectAskedForBeforeAWaitSoundsThroughIt) {
  std::string dir = MakeTempDir();
  std::string capture = dir + "/out.raw";
  WriteFile(dir + "/confirm.wav", ToneWav(kRate, 1, 16, kRate, 0.25));  // a second of tone
  UseAudioDriver("disk", capture);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  {
    qv::SdlPlatformOptions options;
    options.window.scale = 1;
    qv::SdlPlatform platform(options);
    platform.window().Present(qv::Surface(224, 224));
    Wait(50);
    platform.sound().PlayEffect(dir + "/confirm.wav");
    platform.host().Sleep(500);
  }
  std::vector<size_t> lengths = SoundingLengths(ReadCapture(capture), 2048);
  ASSERT_EQ(lengths.size(), 1u) << "no sound, or more than one stretch of it";
  // Half a second less what the device's buffer and a busy machine may take.
  EXPECT_GT(lengths[0], static_cast<size_t>(kRate * 0.4)) << lengths[0] << " frames";
}
