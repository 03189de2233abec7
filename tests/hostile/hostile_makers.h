// The files made to hurt, made in one place for every run that gives them to
// the program: the desktop's own tests, and the page's, which is handed the
// same files by tests/hostile/uploads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/surface.h"
#include "hostile/hostile_fixtures.h"
#include "support/test_support.h"

namespace hostile {

using qvtest::LittleEndian;

inline std::string Big(uint32_t v, int bytes) {
  std::string s;
  for (int i = bytes - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

inline std::string Repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// A game file's header; `sound` names all four effects when given.
inline std::string Header(const std::string& title, const std::string& tileset, const std::string& rows,
                          const std::string& cols, const std::string& sound = "", const std::string& tune = "") {
  auto quoted = [&](const char* own) { return "\"" + (sound.empty() ? std::string(own) : sound) + "\","; };
  return "\"" + title + "\",\"note\",\"" + tileset + "\",3000,4," + rows + "," + cols + "," + quoted("jump.wav") +
         quoted("stomp.wav") + quoted("clear.wav") + quoted("miss.wav") + "\"" + tune + "\"\r\n";
}

inline void Check(bool done, const std::string& what) {
  if (!done) throw std::runtime_error("cannot make " + what);
}

// ---- game files ----

// A header claiming `rows` x 1023 cells, followed by as many empty lines.
inline std::string ClaimingGame(size_t rows) {
  return Header("Big", "tiles.bmp", std::to_string(rows), "1023") + Repeat("\r\n", rows);
}
// A fine one-cell game, 40 GB long, nearly all of it a hole.
inline void MakeHugeGame(const std::string& path) {
  MakeSparse(path, Header("Huge", "tiles.bmp", "1", "1") + "00\r\n", uint64_t{40} << 30);
}
inline std::string CutGame() { return Header("Cut", "tiles.bmp", "3", "1").substr(0, 30); }

// ---- pictures: headers claiming far more than they hold, and a PNG cut short ----

inline std::string HugeBmp() {
  std::string bmp = qvtest::BmpBytes(qv::Surface(2, 2));
  bmp.replace(18, 8, LittleEndian(30000, 4) + LittleEndian(30000, 4));
  bmp.resize(1024, '\0');
  return bmp;
}
inline std::string SamplePng() { return qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/tiles.png"); }
inline std::string HugePng() { return SamplePng().replace(16, 8, Big(30000, 4) + Big(30000, 4)); }
inline std::string CutPng() {
  std::string png = SamplePng();
  return png.substr(0, png.size() / 2);
}
inline std::string HugeGif() {
  return "GIF89a" + LittleEndian(65535, 2) + LittleEndian(65535, 2) + std::string("\0\0\0", 3) + "," + std::string(4, '\0') +
         LittleEndian(65535, 2) + LittleEndian(65535, 2) + std::string("\0\2\2\4\0;", 6);
}
inline std::string HugeJpeg() {
  return std::string("\xFF\xD8\xFF\xC0\x00\x11\x08", 7) + Big(65500, 2) + Big(65500, 2) +
         std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01\xFF\xD9", 12);
}
inline std::string HugeSvg() {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\">"
         "<rect width=\"30000\" height=\"30000\" fill=\"red\"/></svg>";
}
// A fine 2x2 bitmap at the head of 97 MB.
inline void MakeLongBmp(const std::string& path) {
  MakeSparse(path, qvtest::BmpBytes(qv::Surface(2, 2)), uint64_t{97} << 20);
}

// ---- effects and tunes ----

// An 8-bit mono WAV of `frames` frames whose data chunk claims `claim` bytes (its own size when 0).
inline std::string Wav(int rate, size_t frames, uint32_t claim = 0) {
  std::string fmt = LittleEndian(1, 2) + LittleEndian(1, 2) + LittleEndian(rate, 4) + LittleEndian(rate, 4) +
                    LittleEndian(1, 2) + LittleEndian(8, 2);
  return "RIFF" + LittleEndian(36 + static_cast<uint32_t>(frames), 4) + "WAVE" + "fmt " + LittleEndian(16, 4) + fmt +
         "data" + LittleEndian(claim ? claim : static_cast<uint32_t>(frames), 4) + std::string(frames, '\x90');
}
inline std::string MinuteWav() { return Wav(8000, 8000 * 61); }
inline std::string ClaimingWav() { return Wav(22050, 2205, 0xFFFFFFF0u); }  // 4 GB claimed, 2205 samples there
inline std::string CutWav() { return Wav(22050, 2205).substr(0, 30); }
inline void MakeLongWav(const std::string& path) { MakeSparse(path, Wav(8000, 8000), uint64_t{40} << 20); }
// 40 MB of 16-bit effect, all of it claimed in its header.
inline void MakeFortyMegabyteWav(const std::string& path) {
  MakeSparse(path,
             "RIFF" + LittleEndian(36 + (40u << 20), 4) + "WAVEfmt " + LittleEndian(16, 4) + LittleEndian(1, 2) +
                 LittleEndian(1, 2) + LittleEndian(8000, 4) + LittleEndian(16000, 4) + LittleEndian(2, 2) +
                 LittleEndian(16, 2) + "data" + LittleEndian(40u << 20, 4),
             uint64_t{44} + (uint64_t{40} << 20));
}
inline void MakeLongMidi(const std::string& path) { MakeSparse(path, "MThd", uint64_t{5} << 20); }
inline std::string CutMidi() { return std::string("MThd\0\0\0\6\0\1\0\2\0\x60MTrk\0\0\0\x40\0\x90", 24); }

}  // namespace hostile
