// A ZIP archive written from files in memory (libarchive), member names in UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace qv {

// Writes `members` (path inside the archive, bytes) to `zipPath` through `files`,
// in one atomic replace; empty, or what went wrong.
std::string WriteZip(Files& files, const std::string& zipPath,
                     const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace qv
