// A file's bytes read a piece at a time into a buffer that stays in the
// processor's cache, where the sink scans it, then appended: the file's own
// storage is written once and never cleared first. Each platform supplies the read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/files.h"

namespace qv {

// Appends up to `total` bytes to `out` (emptied by the caller), stopping early at
// the file's end; `read(buffer, most)` returns the bytes read, 0 at the end, or
// a negative number for a failure, which ends this with false.
template <typename Read>
bool ReadInPieces(size_t total, std::string& out, const Files::PieceSink& onPiece, Read read) {
  constexpr size_t kPiece = 64 * 1024;
  out.reserve(total);
  std::unique_ptr<char[]> piece(new char[std::min(kPiece, total)]);
  while (out.size() < total) {
    const long long n = read(piece.get(), std::min(kPiece, total - out.size()));
    if (n < 0) return false;
    if (n == 0) break;
    if (onPiece) onPiece(piece.get(), static_cast<size_t>(n));
    out.append(piece.get(), static_cast<size_t>(n));
  }
  return true;
}

}  // namespace qv
