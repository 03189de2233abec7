// The presented picture written as a PNG file, scaled up without smoothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// `picture` holds size x size pixels 0x00BBGGRR; each becomes a block of
// scale x scale in the file. False, with `error` set, when it cannot be written.
bool SaveScaledPng(const std::vector<uint32_t>& picture, int size, int scale, const std::string& path,
                   std::string& error);

}  // namespace qv
