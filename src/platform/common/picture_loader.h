// Loading picture files (BMP, PNG, GIF, JPEG, ...) into surfaces.
#pragma once

#include <string>

#include "gfx/surface.h"

namespace qv {

// Raises 53 when the file does not exist, 76 when its folder does not, 481
// when it is not a picture that can be read.
void LoadPictureFile(const std::string& path, Surface& out);

}  // namespace qv
