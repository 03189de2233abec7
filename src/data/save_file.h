// The quick save of the loaded game and its integrity check.
#pragma once

#include <string>

#include "core/game.h"
#include "data/program_files.h"

namespace qv {

// The longest save file read: ten slots of a title that fits a file name
// take well under a kilobyte; a longer file is no save.
inline constexpr size_t kMaxSaveFileBytes = 64u << 10;

bool SaveFileExists(Game& game);
void EnsureSystemFolder(Game& game);  // raises a failure when it cannot create it
void WriteSaveFile(Game& game);       // raises a failure; the old file then stays
bool RestoreFromSave(Game& game);
void DeleteSaveFile(Game& game);
std::string ScrambleText(Game& game, const std::string& utf8);  // result as code page 932 bytes

// The digest of map row `row` with position sum `sum` (raises 9 outside the map).
std::string SaveDigest(Game& game, long long row, long long sum);

// The file form of the ten slots, and back; false when the bytes end early
// or hold a type the writer never makes.
std::string EncodeSaveRecord(const FixedArray<Variant, kSaveSlots>& slots);
bool DecodeSaveRecord(const std::string& bytes, FixedArray<Variant, kSaveSlots>& slots);

}  // namespace qv
