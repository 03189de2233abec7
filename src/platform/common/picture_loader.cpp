#include "platform/common/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include "core/values.h"

namespace qv {

namespace {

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
  if (failure == kErrOutOfMemory)
    Fail(failure, "is over " + std::to_string(kMaxPictureFileBytes >> 20) + " MB, the limit for a picture file");
  if (failure) Fail(failure, ReadFailureDetail(files, path, failure));
  DecodePicture(bytes, out);
}

void DecodePicture(const std::string& bytes, Surface& out) {
  SDL_RWops* source = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!source) Fail(kErrInvalidPicture);
  SDL_Surface* loaded = IMG_Load_RW(source, 1);
  if (!loaded) Fail(kErrInvalidPicture);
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
