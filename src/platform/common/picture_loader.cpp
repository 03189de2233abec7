#include "platform/common/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <zlib.h>

#include <algorithm>

#include "core/values.h"
#include "platform/common/gif_decoder.h"

namespace qv {

namespace {

uint32_t Little16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t Little32(std::string_view b, size_t at) { return Little16(b, at) | Little16(b, at + 2) << 16; }
uint32_t Big16(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 8 | static_cast<uint8_t>(b[at + 1]);
}
uint32_t Big32(std::string_view b, size_t at) { return Big16(b, at) << 16 | Big16(b, at + 2); }

// A Windows bitmap: the size in the core header (16-bit) or in any later
// info header (32-bit, a negative height for rows stored top down).
bool ReadBmpHeader(std::string_view b, PictureHeader& out) {
  if (b.size() < 18 || b.substr(0, 2) != "BM") return false;
  const uint32_t infoSize = Little32(b, 14);
  if (infoSize == 12 && b.size() >= 22) {
    out.width = Little16(b, 18);
    out.height = Little16(b, 20);
    return true;
  }
  if (infoSize < 40 || b.size() < 26) return false;
  auto magnitude = [](uint32_t v) { return v & 0x80000000u ? 0u - v : v; };
  out.width = magnitude(Little32(b, 18));
  out.height = magnitude(Little32(b, 22));
  return true;
}

// PNG: the image header is the first chunk.
bool ReadPngHeader(std::string_view b, PictureHeader& out) {
  if (b.size() < 24 || b.substr(0, 8) != std::string_view("\x89PNG\r\n\x1a\n", 8) || b.substr(12, 4) != "IHDR")
    return false;
  out.width = Big32(b, 16);
  out.height = Big32(b, 20);
  return true;
}

// Why a PNG's chunks are damaged, or empty when each lies whole in the file
// with its check sum right, up to the end chunk. The picture library's PNG
// reader warns and reads again, without end, at a text chunk cut short, so a
// damaged file never reaches it.
std::string DamagedPngChunk(std::string_view b) {
  size_t at = 8;
  while (b.size() - at >= 12) {
    const uint32_t length = Big32(b, at);
    const std::string_view type = b.substr(at + 4, 4);
    if (!std::all_of(type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }))
      return "has a chunk of no valid type at byte " + std::to_string(at);
    const std::string name(type);
    if (length > 0x7FFFFFFFu || length > b.size() - at - 12) return "is cut short inside its " + name + " chunk";
    const auto* typeAndData = reinterpret_cast<const Bytef*>(b.data() + at + 4);
    const uLong sum = crc32_z(crc32_z(0, Z_NULL, 0), typeAndData, size_t{4} + length);
    if (sum != Big32(b, at + 8 + length)) return "has a damaged " + name + " chunk (its check sum is wrong)";
    if (name == "IEND") return {};
    at += size_t{12} + length;
  }
  return "is cut short before its end chunk";
}

// GIF: the logical screen with the first image in it, the one decoded, at its place.
bool ReadGifHeader(std::string_view b, PictureHeader& out) {
  GifImage image;
  if (!FindGifImage(b, image)) return false;
  out.width = std::max(image.screenWidth, image.left + image.width);
  out.height = std::max(image.screenHeight, image.top + image.height);
  return true;
}

// JPEG: the first start-of-frame marker, found by walking the markers before
// it as the decoder does (bytes outside markers skipped, fill bytes too).
bool ReadJpegHeader(std::string_view b, PictureHeader& out) {
  if (b.size() < 4 || static_cast<uint8_t>(b[0]) != 0xFF || static_cast<uint8_t>(b[1]) != 0xD8) return false;
  size_t at = 2;
  for (;;) {
    while (at < b.size() && static_cast<uint8_t>(b[at]) != 0xFF) ++at;
    while (at < b.size() && static_cast<uint8_t>(b[at]) == 0xFF) ++at;
    if (at >= b.size()) return false;
    const uint8_t marker = static_cast<uint8_t>(b[at++]);
    if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return false;  // no frame before the scan or the end
    if (b.size() - at < 2) return false;
    const uint32_t length = Big16(b, at);
    if (length < 2) return false;
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (b.size() - at < 8) return false;
      out.height = Big16(b, at + 3);
      out.width = Big16(b, at + 5);
      out.components = static_cast<uint8_t>(b[at + 7]);
      return true;
    }
    at += length;
  }
}

// The usual true-colour layouts (24 or 32 bits, 8 bits a channel, no
// palette, no colour key) are read channel by channel straight into the
// surface; converting them through SDL first costs as much as the decoding.
bool CopyTrueColour(SDL_Surface* s, Surface& out) {
  const SDL_PixelFormat* f = s->format;
  const int bytes = f->BytesPerPixel;
  if (f->palette || (bytes != 3 && bytes != 4) || SDL_HasColorKey(s)) return false;
  if (f->Rloss || f->Gloss || f->Bloss) return false;
  out.Resize(s->w, s->h);
  if (SDL_LockSurface(s) != 0) return false;
  for (int y = 0; y < s->h; ++y) {
    const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + static_cast<ptrdiff_t>(y) * s->pitch;
    uint32_t* d = &out.pixels[static_cast<size_t>(y) * out.width];
    for (int x = 0; x < s->w; ++x, p += bytes) {
      uint32_t v = bytes == 4 ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24)
                              : (p[0] | p[1] << 8 | p[2] << 16);
      uint32_t r = (v & f->Rmask) >> f->Rshift, g = (v & f->Gmask) >> f->Gshift, b = (v & f->Bmask) >> f->Bshift;
      d[x] = r | g << 8 | b << 16;
    }
  }
  SDL_UnlockSurface(s);
  return true;
}

}  // namespace

void LoadPictureFile(Files& files, const std::string& path, Surface& out) {
  std::string bytes;
  int failure = files.ReadFile(path, kMaxPictureFileBytes, bytes);
  if (failure) FailRead(files, path, failure, "is over " + std::to_string(kMaxPictureFileBytes >> 20) + " MB, the limit for a picture file");
  DecodePicture(bytes, out);
}

bool ReadPictureHeader(std::string_view bytes, PictureHeader& out) {
  out = PictureHeader{};
  for (auto [format, reader] : {std::pair{PictureFormat::Bmp, &ReadBmpHeader}, std::pair{PictureFormat::Png, &ReadPngHeader},
                                std::pair{PictureFormat::Gif, &ReadGifHeader}, std::pair{PictureFormat::Jpeg, &ReadJpegHeader}}) {
    if (reader(bytes, out)) {
      out.format = format;
      return true;
    }
  }
  return false;
}

void DecodePicture(const std::string& bytes, Surface& out) {
  // Only the formats whose size is known from the header are decoded, each by
  // its own decoder, and only when that size is within the limits: a picture
  // library decodes whatever size a file claims, and some break on the largest.
  PictureHeader header;
  if (!ReadPictureHeader(bytes, header)) Fail(kErrInvalidPicture);
  auto within = [](uint64_t width, uint64_t height) {
    return width <= kMaxPictureSide && height <= kMaxPictureSide && width * height <= kMaxPicturePixels;
  };
  if (!within(header.width, header.height))
    Fail(kErrInvalidPicture, "is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                                 " pixels, over the limit of " + std::to_string(kMaxPictureSide) + " a side and " +
                                 std::to_string(kMaxPicturePixels) + " in all");
  if (header.format == PictureFormat::Png) {
    std::string damage = DamagedPngChunk(bytes);
    if (!damage.empty()) Fail(kErrInvalidPicture, damage);
  }
  // Differs #32: the picture library reads the four channels of a CMYK JPEG as RGB and alpha,
  // which shows it in near-inverted colours.
  if (header.format == PictureFormat::Jpeg && header.components == 4)
    Fail(kErrInvalidPicture, "is a CMYK JPEG, which cannot be shown: save it in RGB colours");
  if (header.format == PictureFormat::Gif) {
    Surface result;
    if (!DecodeGif(bytes, result)) Fail(kErrInvalidPicture);
    result.fillColour = out.fillColour;
    out = std::move(result);
    return;
  }
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!source) Fail(kErrInvalidPicture);
  SDL_Surface* loaded = nullptr;
  switch (header.format) {
    case PictureFormat::Bmp: loaded = IMG_LoadBMP_RW(source); break;
    case PictureFormat::Png: loaded = IMG_LoadPNG_RW(source); break;
    case PictureFormat::Jpeg: loaded = IMG_LoadJPG_RW(source); break;
    case PictureFormat::Gif: break;
  }
  SDL_RWclose(source);
  if (!loaded) Fail(kErrInvalidPicture);
  if (!within(static_cast<uint64_t>(loaded->w), static_cast<uint64_t>(loaded->h))) {
    SDL_FreeSurface(loaded);
    Fail(kErrInvalidPicture);
  }
  Surface result;
  bool copied = CopyTrueColour(loaded, result);
  if (!copied) {
    // 0x00BBGGRR as one uint32_t is SDL's ABGR8888 with the alpha byte ignored.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    if (!conv) Fail(kErrInvalidPicture);
    result.Resize(conv->w, conv->h);
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
      for (int x = 0; x < conv->w; ++x) result.At(x, y) = row[x] & 0x00FFFFFFu;
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
  } else {
    SDL_FreeSurface(loaded);
  }
  result.fillColour = out.fillColour;
  out = std::move(result);
}

}  // namespace qv
