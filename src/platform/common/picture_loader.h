// Loading picture files (BMP, PNG, GIF, JPEG, ...) into surfaces.
#pragma once

#include <string>

#include "gfx/surface.h"
#include "platform/files.h"

namespace qv {

// The longest picture file read: far beyond any tileset sheet.
inline constexpr size_t kMaxPictureFileBytes = 96u << 20;

// Reads the picture file through `files`. Raises 53 when the file does not
// exist, 76 when its folder does not, 481 when it is not a picture that can be
// read, and the other failures of a read (75 no regular file, 7 too long, ...).
void LoadPictureFile(Files& files, const std::string& path, Surface& out);
// The same from the bytes of a picture file: 481 when they are no picture.
void DecodePicture(const std::string& bytes, Surface& out);

}  // namespace qv
