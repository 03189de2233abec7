#include "platform/common/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace qv {

namespace {

uint32_t Little16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}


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
    const size_t index = at + 3 * static_cast<size_t>(static_cast<uint8_t>(b[11]));
    if (static_cast<uint8_t>(b[11]) < out.colours && index + 3 <= b.size())
      out.background = static_cast<uint8_t>(b[index]) | uint32_t{static_cast<uint8_t>(b[index + 1])} << 8 |
                       uint32_t{static_cast<uint8_t>(b[index + 2])} << 16;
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
    out.left = Little16(b, at);
    out.top = Little16(b, at + 2);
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

// giflib decodes the image, line by line. It is given only the first image
// that FindGifImage sized, and a minimum code size outside what GIF allows is
// refused before it looks at the data.
bool DecodeGif(std::string_view b, Surface& out) {
  GifImage image;
  if (!FindGifImage(b, image)) return false;
  const int minimumBits = static_cast<uint8_t>(b[image.codeSize]);
  if (minimumBits < 2 || minimumBits > 8) return false;
  struct Reader {
    std::string_view bytes;
    size_t at = 0;
  } reader{b};
  auto read = [](GifFileType* file, GifByteType* into, int n) -> int {
    auto* r = static_cast<Reader*>(file->UserData);
    const size_t take = std::min(static_cast<size_t>(n < 0 ? 0 : n), r->bytes.size() - r->at);
    std::memcpy(into, r->bytes.data() + r->at, take);
    r->at += take;
    return static_cast<int>(take);
  };
  int error = 0;
  std::unique_ptr<GifFileType, void (*)(GifFileType*)> file(DGifOpen(&reader, read, &error), [](GifFileType* f) {
    int ignored = 0;
    DGifCloseFile(f, &ignored);
  });
  if (!file) return false;
  GifRecordType record;
  do {
    if (DGifGetRecordType(file.get(), &record) == GIF_ERROR) return false;
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(file.get(), &code, &block) == GIF_ERROR) return false;
      while (block && DGifGetExtensionNext(file.get(), &block) == GIF_OK) {
      }
    }
    if (record == TERMINATE_RECORD_TYPE) return false;
  } while (record != IMAGE_DESC_RECORD_TYPE);
  if (DGifGetImageDesc(file.get()) == GIF_ERROR) return false;
  const GifImageDesc& desc = file->Image;
  // The image giflib meets first is the one whose size was checked, or none is decoded.
  if (desc.Width <= 0 || desc.Height <= 0 || static_cast<uint32_t>(desc.Width) != image.width ||
      static_cast<uint32_t>(desc.Height) != image.height || static_cast<uint32_t>(desc.Left) != image.left ||
      static_cast<uint32_t>(desc.Top) != image.top)
    return false;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : file->SColorMap;
  std::array<uint32_t, 256> palette;
  palette.fill(0);
  for (int i = 0; map && i < map->ColorCount && i < 256; ++i)
    palette[i] = map->Colors[i].Red | uint32_t{map->Colors[i].Green} << 8 | uint32_t{map->Colors[i].Blue} << 16;
  Surface result(static_cast<int>(std::max(image.screenWidth, image.left + image.width)),
                 static_cast<int>(std::max(image.screenHeight, image.top + image.height)));
  std::fill(result.pixels.begin(), result.pixels.end(), image.background);
  const int left = static_cast<int>(image.left), top = static_cast<int>(image.top);
  for (int y = 0; y < desc.Height; ++y) std::fill_n(&result.At(left, top + y), desc.Width, palette[0]);
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  // Interlaced images come in four passes: every 8th row from 0, from 4, every 4th from 2, every 2nd from 1.
  static constexpr int kStart[] = {0, 4, 2, 1}, kStep[] = {8, 8, 4, 2};
  const int passes = desc.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = desc.Interlace ? kStart[pass] : 0; y < desc.Height; y += desc.Interlace ? kStep[pass] : 1) {
      if (DGifGetLine(file.get(), line.data(), desc.Width) == GIF_ERROR) {
        out = std::move(result);  // what the data reached stays, as a short file shows it
        return true;
      }
      for (int x = 0; x < desc.Width; ++x) result.At(left + x, top + y) = palette[line[static_cast<size_t>(x)]];
    }
  }
  out = std::move(result);
  return true;
}

}  // namespace qv
