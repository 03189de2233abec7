#include "data/map_cells.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>

#include "core/rules.h"
#include "data/item_text.h"
#include "data/map_starts.h"
#include "data/wide_vectors.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_CELLS_AVX2 1
#endif

namespace qv {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsStartCode(int code) {
  return code == kTilePlayerStart || code == kTileBouncerStart || code == kTileWalkerStart;
}

// The scalar way, one cell at a time.
bool ReadCellsOneByOne(std::string_view positions, int from, int to, Integer* codes, int8_t* tiles) {
  bool start = false;
  for (int col = from; col < to; ++col) {
    const int code = CellCode(positions, col);
    codes[col] = code;
    tiles[col] = static_cast<int8_t>(std::clamp(TileIndexOf(code), -127, 127));
    start |= IsStartCode(code);
  }
  return start;
}

#if defined(__SSE2__)
// The codes are stored as the 16-bit lanes they are computed in.
static_assert(std::is_trivially_copyable_v<Integer> && sizeof(Integer) == sizeof(int16_t));

constexpr int kCellsPerStep = 8;  // 16 characters, one vector

// A blank before a digit reads as a leading zero (" 2" is 2), so it becomes '0':
// blank 0x20 and '0' 0x30 differ in one bit, set here in the first byte of each cell.
inline __m128i BlankTensAsZero(__m128i chars) {
  const __m128i blankTens = _mm_and_si128(_mm_cmpeq_epi8(chars, _mm_set1_epi8(' ')), _mm_set1_epi16(0x00FF));
  return _mm_or_si128(chars, _mm_and_si128(blankTens, _mm_set1_epi8(0x10)));
}

// Eight cells of two digits each, or a blank and a digit (the forms map lines
// are written in): their codes and tile indices without a branch per cell.
// False (nothing written) when some cell has another form.
inline bool ReadEightDigitCells(const char* text, Integer* codes, int8_t* tiles, bool& start) {
  const __m128i chars = BlankTensAsZero(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text)));
  const __m128i digits = _mm_sub_epi8(chars, _mm_set1_epi8('0'));
  // A digit is 0..9 as an unsigned byte.
  const __m128i ok = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
  if (_mm_movemask_epi8(ok) != 0xFFFF) return false;
  // Each cell is one 16-bit lane: tens in its low byte, units in its high byte.
  const __m128i tens = _mm_and_si128(digits, _mm_set1_epi16(0x00FF));
  const __m128i units = _mm_srli_epi16(digits, 8);
  const __m128i code = _mm_add_epi16(_mm_mullo_epi16(tens, _mm_set1_epi16(10)), units);
  std::memcpy(static_cast<void*>(codes), &code, sizeof code);
  // Tile indices: code + 5, but 0, 1, 4, 5 show tile 11, 2 shows 12, 3 shows 13, 6 shows 14.
  const __m128i pair = _mm_and_si128(code, _mm_set1_epi16(~1));  // 0,1 -> 0 and 4,5 -> 4
  const __m128i empty = _mm_or_si128(_mm_cmpeq_epi16(pair, _mm_setzero_si128()),
                                     _mm_cmpeq_epi16(pair, _mm_set1_epi16(4)));
  const __m128i wall = _mm_cmpeq_epi16(code, _mm_set1_epi16(kTileWall));
  const __m128i hazard = _mm_cmpeq_epi16(code, _mm_set1_epi16(kTileHazard));
  const __m128i goal = _mm_cmpeq_epi16(code, _mm_set1_epi16(kTileGoal));
  const __m128i special = _mm_or_si128(_mm_or_si128(empty, wall), _mm_or_si128(hazard, goal));
  __m128i index = _mm_andnot_si128(special, _mm_add_epi16(code, _mm_set1_epi16(kDecorationTileOffset)));
  index = _mm_or_si128(index, _mm_and_si128(empty, _mm_set1_epi16(kSheetTileFloor)));
  index = _mm_or_si128(index, _mm_and_si128(wall, _mm_set1_epi16(kSheetTileWall)));
  index = _mm_or_si128(index, _mm_and_si128(hazard, _mm_set1_epi16(kSheetTileHazard)));
  index = _mm_or_si128(index, _mm_and_si128(goal, _mm_set1_epi16(kSheetTileGoal)));
  const __m128i packed = _mm_packs_epi16(index, index);
  std::memcpy(tiles, &packed, kCellsPerStep);
  // Start codes 1, 4 and 5: the empty-looking codes other than 0.
  const __m128i starts = _mm_andnot_si128(_mm_cmpeq_epi16(code, _mm_setzero_si128()), empty);
  start |= _mm_movemask_epi8(starts) != 0;
  return true;
}
#endif

#if defined(QV_CELLS_AVX2)
constexpr int kCellsPerWideStep = 32;  // 64 characters, two 256-bit vectors

__attribute__((target("avx2"))) inline __m256i BlankTensAsZeroWide(__m256i chars) {
  const __m256i blankTens =
      _mm256_and_si256(_mm256_cmpeq_epi8(chars, _mm256_set1_epi8(' ')), _mm256_set1_epi16(0x00FF));
  return _mm256_or_si256(chars, _mm256_and_si256(blankTens, _mm256_set1_epi8(0x10)));
}

// Thirty-two cells of the same forms, where the processor has 256-bit
// vectors: the same codes and indices as the eight-cell step, four times over.
__attribute__((target("avx2"))) bool ReadThirtyTwoDigitCells(const char* text, Integer* codes, int8_t* tiles,
                                                             bool& start) {
  const __m256i zero = _mm256_set1_epi8('0'), nine = _mm256_set1_epi8(9);
  const __m256i first =
      _mm256_sub_epi8(BlankTensAsZeroWide(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text))), zero);
  const __m256i second =
      _mm256_sub_epi8(BlankTensAsZeroWide(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + 32))), zero);
  // A digit is 0..9 as an unsigned byte: nothing is left above 9.
  const __m256i above = _mm256_or_si256(_mm256_subs_epu8(first, nine), _mm256_subs_epu8(second, nine));
  if (!_mm256_testz_si256(above, above)) return false;
  // Tens times 10 plus units, pair by pair: sixteen 16-bit codes a vector.
  const __m256i weights = _mm256_set1_epi16(0x010A);  // bytes 10, 1
  const __m256i codesA = _mm256_maddubs_epi16(first, weights), codesB = _mm256_maddubs_epi16(second, weights);
  std::memcpy(static_cast<void*>(codes), &codesA, sizeof codesA);
  std::memcpy(static_cast<void*>(codes + 16), &codesB, sizeof codesB);
  // All 32 codes as bytes, in order (the pack works within 128-bit halves).
  const __m256i code = _mm256_permute4x64_epi64(_mm256_packus_epi16(codesA, codesB), 0xD8);
  // Looked up by the code, capped at 15: codes 0..6 show 11, 11, 12, 13, 11, 11, 14
  // and every other code shows code + 5, so the table holds index - code.
  const __m256i capped = _mm256_min_epu8(code, _mm256_set1_epi8(15));
  const __m256i indexLessCode =
      _mm256_setr_epi8(11, 10, 10, 10, 7, 6, 8, 5, 5, 5, 5, 5, 5, 5, 5, 5, 11, 10, 10, 10, 7, 6, 8, 5, 5, 5, 5, 5, 5, 5, 5, 5);
  const __m256i index = _mm256_add_epi8(code, _mm256_shuffle_epi8(indexLessCode, capped));
  std::memcpy(tiles, &index, sizeof index);
  // Start codes 1, 4 and 5 have their top bit set in this table.
  constexpr char kS = static_cast<char>(0x80);
  const __m256i startTable =
      _mm256_setr_epi8(0, kS, 0, 0, kS, kS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kS, 0, 0, kS, kS, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i starts = _mm256_shuffle_epi8(startTable, capped);
  start |= _mm256_movemask_epi8(starts) != 0;
  return true;
}

// The 32-cell steps inline here, so a row costs one call.
__attribute__((target("avx2"))) int ReadDigitCellsAheadWide(const char* text, int inside, Integer* codes,
                                                            int8_t* tiles, bool& start) {
  int col = 0;
  bool any = false;  // kept in a register, not stored at every step
  for (; col + kCellsPerWideStep <= inside; col += kCellsPerWideStep)
    if (!ReadThirtyTwoDigitCells(text + 2 * col, codes + col, tiles + col, any)) break;
  start |= any;
  return col;
}
#endif

}  // namespace

Integer CellCode(std::string_view positions, long long col) {
  size_t first = static_cast<size_t>(col) * 2;
  if (first >= positions.size()) return 0;
  char a = positions[first];
  char b = first + 1 < positions.size() ? positions[first + 1] : ' ';
  // The common forms without a decimal point, in whole numbers.
  if (IsDigit(a) && IsDigit(b)) return (a - '0') * 10 + (b - '0');
  if (a == ' ' && IsDigit(b)) return b - '0';
  if (IsDigit(a) && b != '.') return a - '0';
  if (a == '-' && IsDigit(b)) return '0' - b;
  size_t count = std::min<size_t>(2, positions.size() - first);
  return Integer(ParseLeadingNumber(positions.data() + first, count));
}

int TileIndexOf(int code) {
  switch (code) {
    case kTileEmpty: case kTilePlayerStart: case kTileBouncerStart: case kTileWalkerStart: return kSheetTileFloor;
    case kTileWall: return kSheetTileWall;
    case kTileHazard: return kSheetTileHazard;
    case kTileGoal: return kSheetTileGoal;
    default: return code + kDecorationTileOffset;
  }
}

int ReadDigitCellsAhead(std::string_view text, int count, Integer* codes, int8_t* tiles, bool& start) {
#if defined(QV_CELLS_AVX2)
  if (!HasWideVectors()) return 0;
  const int inside = static_cast<int>(std::min<size_t>(static_cast<size_t>(count), text.size() / 2));
  return ReadDigitCellsAheadWide(text.data(), inside, codes, tiles, start);
#else
  (void)text, (void)count, (void)codes, (void)tiles, (void)start;
  return 0;
#endif
}

bool ReadCellRow(std::string_view positions, int count, Integer* codes, int8_t* tiles, int from) {
  bool start = false;
  int col = from;
#if defined(__SSE2__)
  // Whole steps of eight cells that lie inside the line; none when the scalar readers are forced.
  const int inside =
      UseVectorReaders() ? static_cast<int>(std::min<size_t>(static_cast<size_t>(count), positions.size() / 2)) : 0;
#if defined(QV_CELLS_AVX2)
  if (HasWideVectors()) {
    for (; col + kCellsPerWideStep <= inside; col += kCellsPerWideStep) {
      if (ReadThirtyTwoDigitCells(positions.data() + 2 * col, codes + col, tiles + col, start)) continue;
      for (int part = col; part < col + kCellsPerWideStep; part += kCellsPerStep)
        if (!ReadEightDigitCells(positions.data() + 2 * part, codes + part, tiles + part, start))
          start |= ReadCellsOneByOne(positions, part, part + kCellsPerStep, codes, tiles);
    }
  }
#endif
  for (; col + kCellsPerStep <= inside; col += kCellsPerStep) {
    if (!ReadEightDigitCells(positions.data() + 2 * col, codes + col, tiles + col, start))
      start |= ReadCellsOneByOne(positions, col, col + kCellsPerStep, codes, tiles);
  }
#endif
  start |= ReadCellsOneByOne(positions, col, count, codes, tiles);
  return start;
}

std::string NarrowToPositions(std::string_view line) {
  std::string narrow;
  narrow.reserve(line.size());
  for (unsigned char c : line) {
    if (c < 0x80) narrow += static_cast<char>(c);
    else if (c >= 0xC0) narrow += '\x01';  // the lead byte of a sequence; its continuation bytes are dropped
  }
  return narrow;
}

// --- putting a map into a game ---

void SizeMap(GameGlobals& g, MapCanvas& canvas, long long rows, int cols) {
  if (g.tileMap.rows() == rows && g.tileMap.cols() == cols && canvas.rows == rows && canvas.cols == cols) return;
  g.tileMap.RedimUnset(rows, cols);
  canvas.SetCellsUnset(static_cast<int>(rows), cols);
}

std::optional<StartCellFailure> InstallMap(GameGlobals& g, MapCanvas& canvas, long long rows, int cols, long long filled,
                                           const MapRowSource& source) {
  SizeMap(g, canvas, rows, cols);
  ClearStarts(g);
  std::optional<StartCellFailure> failure;
  for (long long row = 0; row < rows; ++row) {
    Integer* codes = g.tileMap.Row(row);
    int8_t* tiles = &canvas.tiles[static_cast<size_t>(row) * canvas.cols];
    if (row >= filled) {
      std::fill_n(codes, cols, Integer(0));
      std::fill_n(tiles, cols, MapCanvas::kNoTile);
      continue;
    }
    // Only a row with start cells is looked at again.
    if (!source(row, codes, tiles) || failure) continue;
    for (int col = 0; col < cols && !failure; ++col) {
      const int code = codes[col];
      if (!IsStartCode(code)) continue;
      try {
        RecordStart(g, code, row, col);
      } catch (const RuntimeFailure& e) {
        failure = StartCellFailure{e, code, row, col};
      }
    }
  }
  return failure;
}

std::optional<StartCellFailure> InstallMapRows(Game& game, int rows, int cols,
                                               const std::function<const int8_t*(int row)>& rowCodes) {
  GameGlobals& g = game.g;
  auto failure = InstallMap(g, game.picture2, rows, cols, rows, [&](long long row, Integer* codes, int8_t* tiles) {
    // An editor installs its map at every check: the codes' tiles come from a table, with no branch a cell.
    static const auto kTiles = [] {
      std::array<int8_t, 256> t{};
      for (int code = -128; code < 128; ++code)
        t[static_cast<uint8_t>(code)] = static_cast<int8_t>(std::clamp(TileIndexOf(code), -127, 127));
      return t;
    }();
    const int8_t* cells = rowCodes(static_cast<int>(row));
    int starts = 0;
    for (int col = 0; col < cols; ++col) {
      const int8_t code = cells[col];
      codes[col] = code;
      tiles[col] = kTiles[static_cast<uint8_t>(code)];
      starts |= IsStartCode(code);
    }
    return starts != 0;
  });
  g.mapLastRow = Variant::OfInteger(rows - 1);
  g.mapLastCol = static_cast<Integer>(cols - 1);
  game.picture2.outerWidth = static_cast<Integer>(cols * kTileSize + kCanvasFrame);
  game.picture2.outerHeight = static_cast<Long>(rows) * kTileSize + kCanvasFrame;
  return failure;
}

}  // namespace qv
