// Pictures are sized from their headers before they are decoded: each format
// read, at a size it may have and at one its header claims beyond the limits.
#include "platform/common/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>  // libjpeg's header wants FILE declared first
#include <cstdlib>
#include <functional>
#include <map>

#include <jpeglib.h>

#include "platform/jpeg_maker.h"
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

namespace {

// A GIF encoder for the tests: indices in row order (or interlaced), LZW
// compressed with the code size growing to 12 bits and a clear code when
// the table is full.
std::string EncodeGif(int width, int height, const std::vector<uint8_t>& indices, int minimumBits, bool interlaced,
                      const std::vector<uint32_t>& palette, bool localTable) {
  std::vector<uint8_t> order;
  const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
  for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass)
    for (int y = interlaced ? starts[pass] : 0; y < height; y += interlaced ? steps[pass] : 1)
      for (int x = 0; x < width; ++x) order.push_back(indices[static_cast<size_t>(y) * width + x]);
  std::string bits;
  uint32_t buffer = 0;
  int filled = 0;
  auto emit = [&](int code, int size) {
    buffer |= static_cast<uint32_t>(code) << filled;
    filled += size;
    while (filled >= 8) bits += static_cast<char>(buffer & 0xFF), buffer >>= 8, filled -= 8;
  };
  const int clear = 1 << minimumBits;
  std::map<std::pair<int, uint8_t>, int> table;
  int next = clear + 2, size = minimumBits + 1, current = -1;
  emit(clear, size);
  for (uint8_t index : order) {
    if (current < 0) {
      current = index;
      continue;
    }
    auto found = table.find({current, index});
    if (found != table.end()) {
      current = found->second;
      continue;
    }
    emit(current, size);
    if (next < 4096) {
      table[{current, index}] = next++;
      if (next > (1 << size) && size < 12) ++size;
    } else {
      emit(clear, size);
      table.clear();
      next = clear + 2;
      size = minimumBits + 1;
    }
    current = index;
  }
  emit(current, size);
  emit(clear + 1, size);
  if (filled > 0) bits += static_cast<char>(buffer & 0xFF);
  int tableBits = 0;
  while ((2u << tableBits) < palette.size()) ++tableBits;
  std::string colours;
  for (size_t i = 0; i < (2u << tableBits); ++i) {
    uint32_t c = i < palette.size() ? palette[i] : 0;
    colours += {static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF), static_cast<char>((c >> 16) & 0xFF)};
  }
  auto le = [](int v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  std::string gif = "GIF89a" + le(width) + le(height);
  gif += static_cast<char>(localTable ? 0 : 0x80 | tableBits);
  gif += std::string("\0\0", 2);
  if (!localTable) gif += colours;
  gif += "," + le(0) + le(0) + le(width) + le(height);
  gif += static_cast<char>((localTable ? 0x80 | tableBits : 0) | (interlaced ? 0x40 : 0));
  if (localTable) gif += colours;
  gif += static_cast<char>(minimumBits);
  for (size_t at = 0; at < bits.size(); at += 255) {
    std::string piece = bits.substr(at, 255);
    gif += static_cast<char>(piece.size()) + piece;
  }
  return gif + std::string("\0;", 2);
}

// The picture library's reading of a GIF, as a surface, for comparing.
qv::Surface LibraryGif(const std::string& bytes) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  SDL_Surface* loaded = IMG_LoadGIF_RW(source);
  SDL_RWclose(source);
  qv::Surface out;
  if (!loaded) return out;
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  out.Resize(conv->w, conv->h);
  for (int y = 0; y < conv->h; ++y)
    for (int x = 0; x < conv->w; ++x)
      out.At(x, y) = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch)[x] &
                     0x00FFFFFFu;
  SDL_FreeSurface(conv);
  return out;
}

}  // namespace

// GIFs are decoded by giflib, past their own header check: on well-made files it reads
// every pixel as the picture library does.
TEST(PictureLoader, GifsDecodeAsThePictureLibraryReadsThem) {
  struct Kind {
    int width, height, colours, minimumBits;
    bool interlaced, localTable;
  };
  const Kind kKinds[] = {{2, 2, 2, 2, false, false},   {37, 23, 4, 2, true, false},  {300, 200, 256, 8, false, false},
                         {64, 90, 16, 4, true, true},  {1, 1, 2, 2, false, true},    {513, 3, 32, 5, false, false}};
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(std::to_string(k.width) + "x" + std::to_string(k.height) + ", " + std::to_string(k.colours) + " colours");
    std::vector<uint32_t> palette;
    for (int i = 0; i < k.colours; ++i) palette.push_back(static_cast<uint32_t>(i * 0x010305 + 0x102030) & 0xFFFFFF);
    std::vector<uint8_t> indices;
    uint32_t seed = 7;
    for (int i = 0; i < k.width * k.height; ++i) {
      seed = seed * 1103515245 + 12345;
      // Runs and noise, so the table grows, fills and is cleared.
      indices.push_back(static_cast<uint8_t>((i / 7 % 3 == 0 ? (seed >> 16) : (i / 5)) % k.colours));
    }
    std::string gif = EncodeGif(k.width, k.height, indices, k.minimumBits, k.interlaced, palette, k.localTable);
    qv::Surface ours;
    qv::DecodePicture(gif, ours);
    qv::Surface library = LibraryGif(gif);
    ASSERT_EQ(ours.width, k.width);
    ASSERT_EQ(ours.height, k.height);
    EXPECT_EQ(library.width, k.width);
    EXPECT_TRUE(ours.pixels == library.pixels);
    size_t wrong = 0;
    for (size_t i = 0; i < indices.size(); ++i) wrong += ours.pixels[i] != palette[indices[i]];
    EXPECT_EQ(wrong, 0u);
  }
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
    EXPECT_EQ(Decoded(f.bytes.substr(0, f.bytes.size() / 2)).substr(0, 3), "481");
  }
}

namespace {

std::string PngChunk(const std::string& type, const std::string& data) {
  std::string chunk(4, '\0');
  Put32(chunk, 0, static_cast<uint32_t>(data.size()), true);
  chunk += type + data + std::string(4, '\0');
  const auto* bytes = reinterpret_cast<const Bytef*>(chunk.data() + 4);
  Put32(chunk, chunk.size() - 4, static_cast<uint32_t>(crc32(0, bytes, static_cast<uInt>(type.size() + data.size()))),
        true);
  return chunk;
}

// A 2x2 PNG with `chunk` after its image header.
std::string PngWith(const std::string& chunk) {
  std::string png = PngBytes(Sample(2, 2));
  return png.substr(0, 33) + chunk + png.substr(33);
}

}  // namespace

// The picture library's PNG reader, at a text chunk cut short, warns and reads
// again without end: every chunk is checked whole, check sum and all, first.
TEST(PictureLoader, APngWithADamagedChunkIsRefusedAtOnce) {
  const std::string text = PngChunk("tEXt", "Comment" + std::string(1, '\0') + std::string(200, 'x'));
  const std::string png = PngBytes(Sample(2, 2));
  const size_t idat = png.find("IDAT") - 4;
  std::string badSum = png, badType = png, hugeLength = png;
  badSum[idat + 9] ^= 1;
  badType[idat + 5] = '\x1b';
  Put32(hugeLength, idat, 0x80000000u, true);
  struct Case {
    const char* what;
    std::string bytes, answer;
  };
  const Case kCases[] = {
      {"cut inside a tEXt chunk", PngWith(text).substr(0, 144), "481 is cut short inside its tEXt chunk"},
      {"cut inside a zTXt chunk",
       PngWith(PngChunk("zTXt", std::string("c\0\0", 3) + std::string(300, 'z'))).substr(0, 120),
       "481 is cut short inside its zTXt chunk"},
      {"cut inside an iTXt chunk",
       PngWith(PngChunk("iTXt", std::string("c\0\0\0\0\0", 6) + std::string(300, 'i'))).substr(0, 90),
       "481 is cut short inside its iTXt chunk"},
      {"a wrong check sum", badSum, "481 has a damaged IDAT chunk (its check sum is wrong)"},
      {"a type of no letters", badType, "481 has a chunk of no valid type at byte " + std::to_string(idat)},
      {"a length past 2^31", hugeLength, "481 is cut short inside its IDAT chunk"},
      {"no end chunk", png.substr(0, png.size() - 12), "481 is cut short before its end chunk"},
      {"cut inside a chunk's length", png.substr(0, png.size() - 10), "481 is cut short before its end chunk"},
      {"a whole text chunk", PngWith(text), "2x2"},
      {"bytes after the end", png + "trailing", "2x2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qvtest::RunLimited([&] { return Decoded(c.bytes); }, 64 << 20), c.answer);
  }
}

// Four-channel JPEGs are read by the picture library as RGB and alpha, in
// near-inverted colours: they are refused by name. Grey and colour JPEGs read.
TEST(PictureLoader, ACmykJpegIsRefusedAndOtherJpegsRead) {
  // Orange: red 255, green 128, blue 0; inverted CMYK 255 - (0, 127, 255, 0).
  const std::vector<uint8_t> orange = {255, 128, 0}, cmyk = {255, 128, 0, 255}, grey = {200};
  const std::string refusal = "481 is a CMYK JPEG, which cannot be shown: save it in RGB colours";
  EXPECT_EQ(Decoded(qvtest::LibjpegBytes(JCS_CMYK, JCS_CMYK, 4, cmyk)), refusal);
  EXPECT_EQ(Decoded(qvtest::LibjpegBytes(JCS_CMYK, JCS_YCCK, 4, cmyk)), refusal);
  qv::Surface out;
  qv::DecodePicture(qvtest::LibjpegBytes(JCS_RGB, JCS_YCbCr, 3, orange), out);
  const qv::Colour c = out.At(1, 1);
  EXPECT_NEAR(static_cast<int>(c & 0xFF), 255, 8) << std::hex << c;
  EXPECT_NEAR(static_cast<int>((c >> 8) & 0xFF), 128, 8) << std::hex << c;
  EXPECT_NEAR(static_cast<int>((c >> 16) & 0xFF), 0, 8) << std::hex << c;
  qv::DecodePicture(qvtest::LibjpegBytes(JCS_GRAYSCALE, JCS_GRAYSCALE, 1, grey), out);
  EXPECT_NEAR(static_cast<int>(out.At(0, 0) & 0xFF), 200, 4) << std::hex << out.At(0, 0);
  EXPECT_EQ(out.At(0, 0) & 0xFF, (out.At(0, 0) >> 16) & 0xFF);
}

namespace {

// A GIF written by giflib: a screen of `screenW` x `screenH` with the
// background colour `background` of `palette`, and one image placed inside it.
std::string GiflibBytes(int screenW, int screenH, int background, const std::vector<GifColorType>& palette, int left,
                        int top, int width, int height, const std::vector<GifPixelType>& indices) {
  std::string bytes;
  auto write = [](GifFileType* f, const GifByteType* data, int n) {
    static_cast<std::string*>(f->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(n));
    return n;
  };
  int error = 0;
  GifFileType* file = EGifOpen(&bytes, write, &error);
  EXPECT_TRUE(file);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
  EXPECT_EQ(EGifPutScreenDesc(file, screenW, screenH, 8, background, map), GIF_OK);
  EXPECT_EQ(EGifPutImageDesc(file, left, top, width, height, false, nullptr), GIF_OK);
  std::vector<GifPixelType> line;
  for (int y = 0; y < height; ++y) {
    line.assign(indices.begin() + y * width, indices.begin() + (y + 1) * width);
    EXPECT_EQ(EGifPutLine(file, line.data(), width), GIF_OK);
  }
  EXPECT_EQ(EGifCloseFile(file, &error), GIF_OK);
  GifFreeMapObject(map);
  return bytes;
}

}  // namespace

// A GIF's first image is drawn at its place on the logical screen, whose
// background colour shows round it; an image reaching past the screen grows it.
TEST(PictureLoader, AGifImageIsPlacedAtItsOffsetOnTheScreen) {
  const std::vector<GifColorType> palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  const std::vector<GifPixelType> image = {1, 2, 3, 1, 2, 3};  // 3 x 2
  struct Case {
    int screenW, screenH, left, top;
    int width, height;  // of the picture that results
  };
  const Case kCases[] = {
      {8, 6, 4, 3, 8, 6}, {8, 6, 0, 0, 8, 6}, {3, 2, 0, 0, 3, 2}, {4, 4, 2, 3, 5, 5}, {0, 0, 1, 1, 4, 3}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.left) + "," + std::to_string(c.top) + " on " + std::to_string(c.screenW) + "x" +
                 std::to_string(c.screenH));
    const std::string gif = GiflibBytes(c.screenW, c.screenH, 2, palette, c.left, c.top, 3, 2, image);
    qv::PictureHeader header;
    ASSERT_TRUE(qv::ReadPictureHeader(gif, header));
    EXPECT_EQ(header.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(header.height, static_cast<uint32_t>(c.height));
    qv::Surface out;
    qv::DecodePicture(gif, out);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        const bool inside = x >= c.left && x < c.left + 3 && y >= c.top && y < c.top + 2;
        const GifColorType& want = palette[inside ? image[static_cast<size_t>((y - c.top) * 3 + x - c.left)] : 2];
        EXPECT_EQ(out.At(x, y), qv::RGB(want.Red, want.Green, want.Blue)) << x << "," << y;
      }
  }
}
