// What the checker finds in a game file's text that the loaded game cannot
// show: line ends that read as two, a header with too few or too many items,
// map cells that are no numbers and map lines of another length than the
// header's column count.
#pragma once

#include <string>
#include <vector>

#include "authoring/check.h"
#include "data/game_file.h"

namespace qv {

struct TextCheck {
  std::vector<CheckNote> notes;
  // The file does not read as it was written (doubled line ends, items
  // missing from the header): every other note would follow from that.
  bool misread = false;
  // The map's columns are not the header's: notes about the map as loaded would follow from that.
  bool mapMisread = false;
};

// `bytes` is the whole game file; `layout` where the load found its parts; `mapRead` whether the
// load read every map line.
TextCheck CheckGameText(std::string bytes, const MapLayout& layout, bool mapRead);

}  // namespace qv
