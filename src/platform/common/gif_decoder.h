// GIF pictures: the first image of the file, sized from its header, then
// decoded by giflib. The picture library's own GIF decoder follows a crafted
// file's code table round in a circle until its stack runs past its end, so
// GIFs never go there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/surface.h"

namespace qv {

// Where the parts of a GIF's first image lie, found the way decoders walk
// the file (extensions skipped block by block, stray bytes one by one).
struct GifImage {
  uint32_t screenWidth = 0, screenHeight = 0;
  uint32_t background = 0;         // the screen's colour (0x00BBGGRR) round the image
  uint32_t left = 0, top = 0;      // the image's place on the screen
  uint32_t width = 0, height = 0;  // the image's; never 0
  bool interlaced = false;
  size_t colours = 0;      // entries in the colour table the image uses, 0 for none
  size_t colourTable = 0;  // where that table starts
  size_t codeSize = 0;     // where the minimum code size byte lies; its data blocks follow
};

// False when the bytes are no GIF with a first image whose header is whole.
bool FindGifImage(std::string_view bytes, GifImage& out);

// The logical screen with the first image at its place into `out`, the screen
// grown to hold the image if it lies past the screen's edge; false when it cannot
// be decoded (a code size outside 2..8, a first image giflib does not find where
// its header said). Round the image the screen has its background colour (the
// global table's entry, black without one). Data that ends early leaves the rest
// of the image as it is: pixels its data does not reach take the table's first
// colour; indices past the table are black.
bool DecodeGif(std::string_view bytes, Surface& out);

}  // namespace qv
