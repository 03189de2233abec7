// JPEGs written by libjpeg in the colour spaces the picture library cannot
// write: the picture tests read them, tests/hostile/uploads gives them to the page.
#pragma once

#include <cstdint>
#include <cstdio>  // libjpeg's header wants FILE declared first
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace qvtest {

// A 2x2 JPEG written by libjpeg with `components` channels of `colour` in the
// colour space `space` (CMYK stored inverted, as Adobe's programs write it).
inline std::string LibjpegBytes(J_COLOR_SPACE in, J_COLOR_SPACE space, int components, const std::vector<uint8_t>& colour) {
  jpeg_compress_struct c{};
  jpeg_error_mgr error{};
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = 2;
  c.image_height = 2;
  c.input_components = components;
  c.in_color_space = in;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, space);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row;
  for (int x = 0; x < 2; ++x) row.insert(row.end(), colour.begin(), colour.end());
  while (c.next_scanline < c.image_height) {
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&c);
  std::free(buffer);
  return bytes;
}

}  // namespace qvtest
