#include "platform/common/picture_loader.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>

#include "core/values.h"

namespace qv {

void LoadPictureFile(const std::string& path, Surface& out) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(path);
  if (!fs::is_regular_file(p, ec)) {
    fs::path parent = p.parent_path();
    if (!parent.empty() && !fs::is_directory(parent, ec)) Fail(kErrPathNotFound);
    Fail(kErrFileNotFound);
  }
  SDL_Surface* loaded = IMG_Load(path.c_str());
  if (!loaded) Fail(kErrInvalidPicture);
  // 0x00BBGGRR as one uint32_t is SDL's ABGR8888 with the alpha byte ignored.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
  SDL_FreeSurface(loaded);
  if (!conv) Fail(kErrInvalidPicture);
  Surface result(conv->w, conv->h);
  SDL_LockSurface(conv);
  for (int y = 0; y < conv->h; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
    for (int x = 0; x < conv->w; ++x) result.At(x, y) = row[x] & 0x00FFFFFFu;
  }
  SDL_UnlockSurface(conv);
  SDL_FreeSurface(conv);
  result.fillColour = out.fillColour;
  out = std::move(result);
}

}  // namespace qv
