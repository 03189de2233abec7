// A ZIP archive written from files in memory (libarchive), member names in UTF-8.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace qv {

// Writes `members` (path inside the archive, bytes) to `zipPath` through a temporary file
// beside it, renamed when whole; empty, or what went wrong.
std::string WriteZip(const std::string& zipPath, const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace qv
