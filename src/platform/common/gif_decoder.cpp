#include "platform/common/gif_decoder.h"

#include <algorithm>
#include <array>
#include <vector>

namespace qv {

namespace {

uint32_t Little16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

constexpr int kMaxCodeBits = 12;
constexpr int kTableSize = 1 << kMaxCodeBits;

// The image's data: its blocks one after the other, up to the empty block
// that ends them or the end of the file.
std::vector<uint8_t> ImageData(std::string_view b, size_t at) {
  std::vector<uint8_t> data;
  while (at < b.size()) {
    const size_t count = static_cast<uint8_t>(b[at++]);
    if (count == 0) break;
    const size_t there = std::min(count, b.size() - at);
    data.insert(data.end(), b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + there));
    at += there;
  }
  return data;
}

// The rows of an interlaced image come in four passes.
struct RowOrder {
  bool interlaced;
  uint32_t height;
  int pass = 0;
  uint32_t row = 0;
  // The next row, or false when every row has come.
  bool Next() {
    static constexpr uint32_t kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
    row += interlaced ? kStep[pass] : 1;
    while (interlaced && row >= height && pass < 3) row = kStart[++pass];
    return row < height;
  }
};

}  // namespace

bool FindGifImage(std::string_view b, GifImage& out) {
  out = GifImage{};
  if (b.size() < 13 || (b.substr(0, 6) != "GIF87a" && b.substr(0, 6) != "GIF89a")) return false;
  out.screenWidth = Little16(b, 6);
  out.screenHeight = Little16(b, 8);
  const uint8_t flags = static_cast<uint8_t>(b[10]);
  size_t at = 13;
  if (flags & 0x80) {
    out.colourTable = at;
    out.colours = size_t{2} << (flags & 7);
    at += 3 * out.colours;
  }
  // One data block: false when the file ends inside it. `empty` tells a terminator.
  auto block = [&](bool& empty) {
    if (at >= b.size()) return false;
    const uint8_t count = static_cast<uint8_t>(b[at++]);
    empty = count == 0;
    at += count;
    return at <= b.size();
  };
  while (at < b.size()) {
    const char c = b[at++];
    if (c == ';') return false;  // the end, and no image
    if (c == '!') {
      if (at >= b.size()) return false;
      const uint8_t label = static_cast<uint8_t>(b[at++]);
      bool empty = false;
      // A graphic control extension's first block is read whatever its size.
      if (label == 0xF9 && !block(empty)) return false;
      do {
        if (!block(empty)) return false;
      } while (!empty);
      continue;
    }
    if (c != ',') continue;
    if (b.size() - at < 9) return false;
    out.width = Little16(b, at + 4);
    out.height = Little16(b, at + 6);
    const uint8_t imageFlags = static_cast<uint8_t>(b[at + 8]);
    out.interlaced = (imageFlags & 0x40) != 0;
    at += 9;
    if (imageFlags & 0x80) {
      out.colourTable = at;
      out.colours = size_t{2} << (imageFlags & 7);
      at += 3 * out.colours;
    }
    out.codeSize = at;
    return out.width != 0 && out.height != 0 && at < b.size();
  }
  return false;
}

bool DecodeGif(std::string_view b, Surface& out) {
  GifImage image;
  if (!FindGifImage(b, image)) return false;
  const int minimumBits = static_cast<uint8_t>(b[image.codeSize]);
  if (minimumBits < 2 || minimumBits > 8) return false;
  std::array<uint32_t, 256> palette;
  palette.fill(0);
  for (size_t i = 0; i < image.colours && i < palette.size(); ++i) {
    const size_t at = image.colourTable + 3 * i;
    if (at + 3 > b.size()) return false;
    palette[i] = static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
                 static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16;
  }
  const std::vector<uint8_t> data = ImageData(b, image.codeSize + 1);

  Surface result(static_cast<int>(image.width), static_cast<int>(image.height));
  std::fill(result.pixels.begin(), result.pixels.end(), palette[0]);
  RowOrder rows{image.interlaced, image.height};
  uint32_t x = 0;
  bool full = false;
  auto put = [&](uint8_t index) {
    if (full) return;
    result.At(static_cast<int>(x), static_cast<int>(rows.row)) = palette[index];
    if (++x < image.width) return;
    x = 0;
    full = !rows.Next();
  };

  // Each entry is a code's string: the entry before it and one more index;
  // an entry's earlier entry always has a lower code, so a string is never
  // longer than the table.
  const int clear = 1 << minimumBits, end = clear + 1;
  std::array<uint16_t, kTableSize> earlier{};
  std::array<uint8_t, kTableSize> last{}, first{};
  for (int i = 0; i < clear; ++i) last[i] = first[i] = static_cast<uint8_t>(i);
  std::array<uint8_t, kTableSize> string{};
  int bits = minimumBits + 1, next = clear + 2, previous = -1;
  size_t bit = 0;
  while (!full && bit + static_cast<size_t>(bits) <= data.size() * 8) {
    int code = 0;
    for (int i = 0; i < bits; ++i, ++bit) code |= ((data[bit / 8] >> (bit % 8)) & 1) << i;
    if (code == clear) {
      bits = minimumBits + 1;
      next = clear + 2;
      previous = -1;
      continue;
    }
    if (code == end) break;
    if (code > next || (code == next && previous < 0)) return false;  // not in the table yet
    if (previous >= 0 && next < kTableSize) {
      earlier[next] = static_cast<uint16_t>(previous);
      first[next] = first[previous];
      last[next] = code == next ? first[previous] : first[code];
      ++next;
      if (next == (1 << bits) && bits < kMaxCodeBits) ++bits;
    }
    int length = 0;
    for (int c = code; length < kTableSize; c = earlier[c]) {
      string[length++] = last[c];
      if (c < clear) break;
    }
    while (length > 0) put(string[--length]);
    previous = code;
  }
  out = std::move(result);
  return true;
}

}  // namespace qv
