// The game checker run on the game being edited: the document's map and header
// put into a game loaded once from its file, so each warning points into the
// file as a save would write it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "authoring/check.h"
#include "authoring/editor_file.h"
#include "core/game.h"
#include "data/game_file.h"
#include "platform/quiet.h"

namespace qv {

// One finding of the game checker, shown in the side panel; `line` and `col`
// point into the file.
struct EditorWarning {
  int line = 0, col = 0;
  std::string level;  // "error" or "warning"
  std::string text;
};

class EditorChecker {
 public:
  EditorChecker();
  ~EditorChecker();
  // Loads the file as the player would, on `platform` kept quiet: what the editor does not change (the
  // tileset, the extension block, the folder) comes from it. Done again after a save.
  void Rebase(const Platform& platform, const std::string& path, const GameDocument& doc);
  // The warnings about `doc`. The effects and the tune are looked up again only
  // when `headerRevision` moved or the rows moved the extension block.
  std::vector<EditorWarning> Check(const GameDocument& doc, uint64_t headerRevision);

 private:
  // The checked game changes no caption of the editor's window and shows no message box.
  std::unique_ptr<QuietPlatform> quiet_;
  std::unique_ptr<Game> game_;  // null when the file does not load
  MapLayout base_;
  long long baseEnd_ = 0;  // the line after the map in the file as loaded
  std::vector<CheckNote> failure_;
  std::vector<CheckNote> fileNotes_;
  bool filesChecked_ = false;
  uint64_t filesHeader_ = 0;
  int filesRows_ = -1;
};

}  // namespace qv
