// Loading picture files (BMP, PNG, GIF and JPEG) into surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/surface.h"
#include "platform/files.h"

namespace qv {

// The longest picture file read: far beyond any tileset sheet.
inline constexpr size_t kMaxPictureFileBytes = 96u << 20;
// The largest picture decoded, far beyond any tileset sheet (the widest a
// sheet's sprite row can need is 3360 pixels): a picture whose header claims
// more is refused before a pixel of it is decoded.
inline constexpr uint32_t kMaxPictureSide = 8192;
inline constexpr uint64_t kMaxPicturePixels = 16u << 20;

enum class PictureFormat { Bmp, Png, Gif, Jpeg };

// What a picture file's header says: its format and its size in pixels.
struct PictureHeader {
  PictureFormat format = PictureFormat::Bmp;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t components = 0;  // a JPEG's colour components (1 grey, 3 YCbCr or RGB, 4 CMYK or YCCK)
};

// The header of a picture in one of the formats read, as their decoders will
// take it; false for any other file, or a header cut short.
bool ReadPictureHeader(std::string_view bytes, PictureHeader& out);

// Reads the picture file through `files`. Raises 53 when the file does not
// exist, 76 when its folder does not, 481 when it is not a picture that can be
// read or is larger than the limits above, and the other failures of a read
// (75 no regular file, 7 too long, ...).
void LoadPictureFile(Files& files, const std::string& path, Surface& out);
// The same from the bytes of a picture file.
void DecodePicture(const std::string& bytes, Surface& out);

}  // namespace qv
