/*
 * Enlarges a square picture into a temporary surface by repeating pixels, then has SDL_image
 * encode that surface to the given path.
 */
#include "platform/sdl/sdl_screenshot.h"

#include <SDL.h>
#include <SDL_image.h>


namespace qv {

bool SaveScaledPng(const std::vector<uint32_t>& picture, int size, int scale, const std::string& path,
                   std::string& error) {
  if (size <= 0 || scale <= 0 || picture.size() != static_cast<size_t>(size) * size) {
    error = "no picture has been shown yet";
    return false;
  }
  const int side = size * scale;
  // RGB24 keeps the file free of an alpha channel the picture never had.
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, side, side, 24, SDL_PIXELFORMAT_RGB24);
  if (!out) {
    error = SDL_GetError();
    return false;
  }
  for (int y = 0; y < side; ++y) {
    // Integer division repeats source rows: at scale 3, output rows 0 to 2 read row 0.
    const uint32_t* in = &picture[static_cast<size_t>(y / scale) * size];
    // SDL may pad rows, so pitch can exceed side * 3.
    auto* row = static_cast<uint8_t*>(out->pixels) + static_cast<ptrdiff_t>(y) * out->pitch;
    for (int x = 0; x < side; ++x) {
      uint32_t p = in[x / scale];
      // Red is the low byte: 0x00102030 is stored as 30 20 10, the top byte dropped.
      row[x * 3] = static_cast<uint8_t>(p);
      row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(p >> 16);
    }
  }
  bool saved = IMG_SavePNG(out, path.c_str()) == 0;
  if (!saved) error = IMG_GetError();
  SDL_FreeSurface(out);
  return saved;
}

}  // namespace qv
