// The configuration file system/config.dat.
#pragma once

#include <string>

#include "core/game.h"
#include "data/program_files.h"

namespace qv {

// The longest configuration file read: its eleven items take a few hundred
// bytes; a longer file is no configuration.
inline constexpr size_t kMaxConfigFileBytes = 64u << 10;

// Reads the eleven items from the file's bytes into their fields; a failure
// at an item stops the reading there, leaving that field and the later ones
// as they were.
void ReadConfigFile(Game& game, const std::string& bytes);
// Reads the configuration the program starts from (ReadStartingConfig) into
// the fields. A file that is there but cannot be read is told to the user
// with `outcome` and leaves the fields as they were. The result is the read's
// failure number: 0 read, a missing file's number when there is none.
int ReadConfiguration(Game& game, const char* outcome);
// The start game's file name, relative to the system folder: the name, or the bytes it was read
// from when some of them read as no character.
std::string StartGameFileName(const Game& game);
// Writes the eleven fields as one record, atomically; raises a failure when
// it cannot (the system folder must exist: EnsureSystemFolder).
void WriteConfigFile(Game& game);

}  // namespace qv
