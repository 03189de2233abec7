/*
 * Turns failure numbers into thrown RuntimeFailure records and gives the tile map its storage.
 * Both resizing methods raise failure 9 through Fail before they touch the map, and neither
 * carries old cells over.
 */
#include "core/values.h"

namespace qv {

std::string FailureDescription(int number) {
  switch (number) {
    case 5: return "Invalid procedure call or argument";
    case 6: return "Overflow";
    case 7: return "Out of memory";
    case 9: return "Subscript out of range";
    case 11: return "Division by zero";
    case 13: return "Type mismatch";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 70: return "Permission denied";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    case 481: return "Invalid picture";
    default: return "Application-defined or object-defined error";
  }
}

void Fail(int number) { throw RuntimeFailure{number, FailureDescription(number)}; }
void Fail(int number, std::string detail) { throw RuntimeFailure{number, FailureDescription(number), std::move(detail)}; }

void TileMapArray::Redim(long long rows, long long cols) {
  if (rows < 1 || cols < 1) Fail(kErrSubscript);
  // The new cells are built aside, so running out of memory here leaves the old cells and bounds
  // still matching.
  decltype(cells_) cells(static_cast<size_t>(rows * cols), Integer(0));
  cells_.swap(cells);
  rows_ = rows;
  cols_ = cols;
}

void TileMapArray::RedimUnset(long long rows, long long cols) {
  if (rows < 1 || cols < 1) Fail(kErrSubscript);
  decltype(cells_) cells;
  // Resizing without a value reaches UnsetOnGrowth's empty construct, so nothing is zeroed;
  // reading a cell before writing it gives an indeterminate value.
  cells.resize(static_cast<size_t>(rows * cols));
  cells_.swap(cells);
  rows_ = rows;
  cols_ = cols;
}

}  // namespace qv
