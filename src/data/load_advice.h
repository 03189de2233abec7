// What a failed load of a game file says: the failure as the message box
// shows it, and what the author should do about it, in plain words.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

// What the load was doing when it failed: it decides the words that tell the
// author what to fix.
enum class LoadStep {
  Path,         // taking the game file's folder from its path
  GameFile,     // opening the game file
  HeaderItem,   // reading header item `item`
  RowCount,     // the number of map rows
  ColumnCount,  // the number of map columns
  ColumnLimit,  // sizing the canvas: too many columns
  MapLines,     // reading the map lines
  StartCells,   // recording the start cells
  Extension,    // reading the extension block
  Tileset,      // loading the tileset picture
  Tune,         // opening the tune
};

struct LoadFailure {
  int number = 0;
  std::string description;
  std::string where;  // shown in brackets after the description
  LoadStep step = LoadStep::GameFile;
  int item = 0;             // the header item (1..12) being read, or the start code that failed
  std::string subject;      // the full path tried, or the item's text as written
  long long count = 0;      // the rows or columns the header gives, or the map row of a start cell
  size_t line = 0, col = 0;  // where the author looks in the game file (1-based; 0: not in it)
  std::string reason;       // why an archive refused the file, said in place of the advice
};

// Where the path of a load came from: the configuration's start game is relative to system/.
enum class LoadOrigin { User, Configuration };

// "NUMBER ： Description (where)", the message a failed load shows.
std::string LoadFailureText(const LoadFailure& f);
// Differs #26: what the author should do about it, in plain words, the message's second line.
std::string LoadFailureAdvice(const LoadFailure& f, LoadOrigin origin = LoadOrigin::User);

// "64 MB", for the limits in messages.
std::string MegabytesText(size_t bytes);

}  // namespace qv
