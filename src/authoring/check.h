// The game checker: every load failure of a game file, in plain words, and
// the warnings about traps a game that loads can still hold.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "core/game.h"
#include "data/game_file.h"

namespace qv {

enum class CheckLevel { Error, Warning };

struct CheckNote {
  size_t line = 1, col = 1;  // 1-based in the game file; a map cell's column is its character column
  CheckLevel level = CheckLevel::Warning;
  std::string text;
};

// Loads the file exactly as the player would and reports its failure or its warnings, in file order.
// `shownPath`, when given, is set to the path the notes are about: `path`, or for an archive named
// alone, `path` followed by the game file's place inside it ("pack.zip/stage1/stage1.qvg").
std::vector<CheckNote> CheckGameFile(const Platform& platform, const std::string& path, std::string* shownPath = nullptr);

// Which warnings to look for: those about what the game holds in memory (header, map,
// tileset size), those about the effects and tune it names (they touch files), or both.
enum class CheckPart { Everything, InMemory, Files };

// The warnings about a game already in memory (its record, sheet and folder), with `layout`
// saying where its parts stand in the file; an editor calls it on the game it changes.
std::vector<CheckNote> CheckLoadedGame(Game& game, const MapLayout& layout, CheckPart part = CheckPart::Everything);

// A load failure as the checker reports it: its number and text, then what to fix.
CheckNote LoadFailureNote(const LoadFailure& failure);

// "FILE:LINE:COL: error: text", the line that editors and build tools read.
std::string FormatCheckNote(const std::string& file, const CheckNote& note);

}  // namespace qv
