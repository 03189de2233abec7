// Pictures are sized from their headers before they are decoded: each format
// read, at a size it may have and at one its header claims beyond the limits.
#include "platform/common/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <functional>

#include "support/test_support.h"

namespace {

using qv::PictureFormat;

// A small picture with a few colours, in each format read.
qv::Surface Sample(int width, int height) {
  qv::Surface s(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) s.At(x, y) = (x + y) % 2 ? qv::RGB(255, 0, 0) : qv::RGB(0, 0, 255);
  return s;
}

std::string Saved(const qv::Surface& picture, const std::function<int(SDL_Surface*, SDL_RWops*)>& save) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, picture.width, picture.height, 32, SDL_PIXELFORMAT_ABGR8888);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] = picture.At(x, y) | 0xFF000000u;
  std::string bytes(1 << 16, '\0');
  SDL_RWops* out = SDL_RWFromMem(bytes.data(), static_cast<int>(bytes.size()));
  EXPECT_EQ(save(s, out), 0) << SDL_GetError();
  bytes.resize(static_cast<size_t>(SDL_RWtell(out)));
  SDL_RWclose(out);
  SDL_FreeSurface(s);
  return bytes;
}

std::string PngBytes(const qv::Surface& p) { return Saved(p, [](SDL_Surface* s, SDL_RWops* o) { return IMG_SavePNG_RW(s, o, 0); }); }
std::string JpegBytes(const qv::Surface& p) {
  return Saved(p, [](SDL_Surface* s, SDL_RWops* o) { return IMG_SaveJPG_RW(s, o, 0, 90); });
}

// A 2x2 GIF of two colours, with a comment and a graphic control block before
// the image, as a drawing program writes one.
std::string GifBytes() {
  const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0x80, 0, 0,  // screen, 2-colour table
                               0, 0, 255, 255, 0, 0,                                   // blue, red
                               0x21, 0xFE, 3, 'h', 'i', '!', 0,                        // a comment
                               0x21, 0xF9, 4, 0, 0, 0, 0, 0,                           // graphic control
                               ',', 0, 0, 0, 0, 2, 0, 2, 0, 0,                         // the image, 2x2
                               2, 4, 4, 195, 16, 5, 0, ';'};  // LZW codes 4 0 4 1 4 1 4 0 5
  return std::string(reinterpret_cast<const char*>(gif), sizeof gif);
}

void Put16(std::string& b, size_t at, uint32_t v, bool big) {
  b[at + (big ? 1 : 0)] = static_cast<char>(v & 0xFF);
  b[at + (big ? 0 : 1)] = static_cast<char>(v >> 8);
}
void Put32(std::string& b, size_t at, uint32_t v, bool big) {
  for (int i = 0; i < 4; ++i) b[at + (big ? 3 - i : i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The file with the size its header claims changed, the rest as it was.
std::string Claiming(PictureFormat format, std::string b, uint32_t width, uint32_t height) {
  switch (format) {
    case PictureFormat::Bmp: Put32(b, 18, width, false), Put32(b, 22, height, false); break;
    case PictureFormat::Png: Put32(b, 16, width, true), Put32(b, 20, height, true); break;
    case PictureFormat::Gif:  // the logical screen and the image in it
      Put16(b, 6, width, false), Put16(b, 8, height, false), Put16(b, 39, width, false), Put16(b, 41, height, false);
      break;
    case PictureFormat::Jpeg: {
      size_t sof = b.find("\xFF\xC0");
      Put16(b, sof + 5, height, true), Put16(b, sof + 7, width, true);
      break;
    }
  }
  return b;
}

struct Format {
  const char* name;
  PictureFormat format;
  std::string bytes;  // a 2x2 picture
};

std::vector<Format> Formats() {
  return {{"BMP", PictureFormat::Bmp, qvtest::BmpBytes(Sample(2, 2))},
          {"PNG", PictureFormat::Png, PngBytes(Sample(2, 2))},
          {"GIF", PictureFormat::Gif, GifBytes()},
          {"JPEG", PictureFormat::Jpeg, JpegBytes(Sample(2, 2))}};
}

// What decoding gives: the size, or the failure with its detail.
std::string Decoded(const std::string& bytes) {
  qv::Surface out;
  try {
    qv::DecodePicture(bytes, out);
  } catch (const qv::RuntimeFailure& f) {
    return std::to_string(f.number) + (f.detail.empty() ? "" : " " + f.detail);
  }
  return std::to_string(out.width) + "x" + std::to_string(out.height);
}

}  // namespace

TEST(PictureLoader, EveryFormatIsReadAndItsHeaderGivesItsSize) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    qv::PictureHeader header;
    ASSERT_TRUE(qv::ReadPictureHeader(f.bytes, header));
    EXPECT_EQ(header.format, f.format);
    EXPECT_EQ(header.width, 2u);
    EXPECT_EQ(header.height, 2u);
    qv::Surface out;
    qv::DecodePicture(f.bytes, out);
    EXPECT_EQ(out.width, 2);
    EXPECT_EQ(out.height, 2);
    const qv::Colour c = out.At(0, 0), d = out.At(1, 0);
    if (f.format == PictureFormat::Jpeg) {  // close to blue: the format loses a little
      EXPECT_GT((c >> 16) & 0xFF, 0x60u) << std::hex << c;
      EXPECT_LT(c & 0xFF, 0xA0u) << std::hex << c;
    } else {
      EXPECT_EQ(c, qv::RGB(0, 0, 255)) << std::hex << c;
      EXPECT_EQ(d, qv::RGB(255, 0, 0)) << std::hex << d;
    }
  }
}

// A claimed size past the limits is refused from the header, so the decoder
// never takes memory for it: under a limit far below what decoding such a
// size takes, the answer is the size refusal, not a decoder's failure.
TEST(PictureLoader, ASizePastTheLimitsIsRefusedBeforeDecoding) {
  struct Claim {
    uint32_t width, height;
    const char* answer;
  };
  const Claim kClaims[] = {
      {30000, 30000, "481 is 30000 x 30000 pixels, over the limit of 8192 a side and 16777216 in all"},
      {8193, 1, "481 is 8193 x 1 pixels, over the limit of 8192 a side and 16777216 in all"},
      {1, 8193, "481 is 1 x 8193 pixels, over the limit of 8192 a side and 16777216 in all"},
      {4097, 4097, "481 is 4097 x 4097 pixels, over the limit of 8192 a side and 16777216 in all"},
      {65535, 65535, "481 is 65535 x 65535 pixels, over the limit of 8192 a side and 16777216 in all"},
  };
  for (const Format& f : Formats())
    for (const Claim& c : kClaims) {
      SCOPED_TRACE(std::string(f.name) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
      std::string bytes = Claiming(f.format, f.bytes, c.width, c.height);
      EXPECT_EQ(qvtest::RunLimited([&] { return Decoded(bytes); }, 64 << 20), c.answer);
    }
  // A BMP's height may be negative (rows top down), and its core header has 16-bit sizes.
  std::string topDown = Claiming(PictureFormat::Bmp, qvtest::BmpBytes(Sample(2, 2)), 2, static_cast<uint32_t>(-30000));
  EXPECT_EQ(Decoded(topDown), "481 is 2 x 30000 pixels, over the limit of 8192 a side and 16777216 in all");
  std::string core = "BM" + std::string(12, '\0') + std::string("\x0C\0\0\0\x30\x75\x02\0\x01\0\x18\0", 12);
  EXPECT_EQ(Decoded(core), "481 is 30000 x 2 pixels, over the limit of 8192 a side and 16777216 in all");
  // The largest picture there may be still decodes.
  EXPECT_EQ(Decoded(qvtest::BmpBytes(Sample(8192, 1))), "8192x1");
}

// The GIF's image is found past the blocks before it, as its decoder finds it,
// and a logical screen past the limits is refused too.
TEST(PictureLoader, AGifIsSizedByItsScreenAndItsFirstImage) {
  std::string gif = GifBytes();
  std::string screen = gif;
  Put16(screen, 6, 40000, false);
  EXPECT_EQ(Decoded(screen), "481 is 40000 x 2 pixels, over the limit of 8192 a side and 16777216 in all");
  // Stray bytes before the image are skipped one by one, extensions block by block.
  std::string stray = gif.substr(0, 19) + "xyz" + gif.substr(19);
  Put16(stray, 42, 9000, false);
  EXPECT_EQ(Decoded(stray), "481 is 9000 x 2 pixels, over the limit of 8192 a side and 16777216 in all");
  EXPECT_EQ(Decoded(gif.substr(0, 36)), "481");  // cut inside the image's descriptor
  EXPECT_EQ(Decoded(gif.substr(0, 34) + ";"), "481");  // the end before any image
}

TEST(PictureLoader, OtherFormatsAndCutHeadersAreNoPicture) {
  const std::string kNoPictures[] = {
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30000\" height=\"30000\"><rect/></svg>",
      std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x30\x75\x30\x75\x18\0", 18),  // a TGA header
      std::string("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0", 14),               // an icon
      "P6\n30000 30000\n255\n",                                            // a PNM header
      "qoif",
      "BM",
      std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0", 18),
      "GIF89a\x01",
      std::string("\xFF\xD8\xFF\xDA", 4),  // a scan before any frame
      "",
      "not a picture at all",
  };
  for (const std::string& bytes : kNoPictures) {
    SCOPED_TRACE(bytes);
    qv::PictureHeader header;
    EXPECT_FALSE(qv::ReadPictureHeader(bytes, header));
    EXPECT_EQ(qvtest::RunLimited([&] { return Decoded(bytes); }, 64 << 20), "481");
  }
  // Cut short after a header that is whole, each decoder fails by itself.
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(Decoded(f.bytes.substr(0, f.bytes.size() / 2)), "481");
  }
}
