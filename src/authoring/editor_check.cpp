#include "authoring/editor_check.h"

#include "authoring/editor_extension.h"

#include <algorithm>

#include "audio/sound.h"
#include "loop/main_loop.h"
#include "data/map_cells.h"

namespace qv {

namespace {

EditorWarning WarningOf(const CheckNote& note) {
  return EditorWarning{static_cast<int>(note.line), static_cast<int>(note.col),
                       note.level == CheckLevel::Error ? "error" : "warning", note.text};
}

void Shift(FilePlace& place, long long lines) {
  if (place.line) place.line = static_cast<size_t>(std::max<long long>(1, static_cast<long long>(place.line) + lines));
}

}  // namespace

EditorChecker::EditorChecker() = default;
EditorChecker::~EditorChecker() = default;

void EditorChecker::Rebase(const Platform& platform, const std::string& path, const GameDocument& doc) {
  game_.reset();  // before the quiet parts it runs on
  quiet_ = std::make_unique<QuietPlatform>(platform);
  auto game = std::make_unique<Game>(quiet_->parts());
  SetStartValues(*game);
  MapLayout layout;
  std::optional<LoadFailure> failure = LoadGameFileQuietly(*game, path, layout);
  // The checker only reads the tune's name: the one the load opened is not kept.
  if (game->g.bgmLoaded) CloseBgm(*game);
  filesChecked_ = false;
  if (failure) {
    game_.reset();
    failure_ = {LoadFailureNote(*failure)};
    return;
  }
  failure_.clear();
  game_ = std::move(game);
  base_ = layout;
  baseEnd_ = static_cast<long long>(layout.firstMapLine) + doc.rows();
}

std::vector<EditorWarning> EditorChecker::Check(const GameDocument& doc, uint64_t headerRevision) {
  std::vector<EditorWarning> out;
  if (!game_) {
    for (const CheckNote& n : failure_) out.push_back(WarningOf(n));
    return out;
  }
  GameGlobals& g = game_->g;
  const int rows = doc.rows(), cols = doc.cols();
  // The model keeps starts within the record's limits; a file read with more is the loader's to report.
  (void)InstallMapRows(*game_, rows, cols, [&](int row) { return doc.RowCells(row); });
  TakeHeaderItems(g, doc);
  TakeExtensionItems(g, doc);

  // The header as a save would write it; the extension block moves with the map's rows.
  MapLayout layout = base_;
  const HeaderPlaces places = doc.Places();
  layout.header = places.items;
  layout.firstMapLine = places.firstMapLine;
  const long long moved = static_cast<long long>(places.firstMapLine) + rows - baseEnd_;
  for (FilePlace* p : {&layout.customFlag, &layout.menuStyle, &layout.cursorSound, &layout.decideSound}) Shift(*p, moved);
  for (FilePlace& p : layout.skinRects) Shift(p, moved);
  layout.tilesetFile = doc.Item(kItemTileset);
  layout.tuneFile = doc.Item(kItemTune);

  std::vector<CheckNote> notes = CheckLoadedGame(*game_, layout, CheckPart::InMemory);
  if (!filesChecked_ || filesHeader_ != headerRevision || filesRows_ != rows) {
    fileNotes_ = CheckLoadedGame(*game_, layout, CheckPart::Files);
    filesChecked_ = true;
    filesHeader_ = headerRevision;
    filesRows_ = rows;
  }
  notes.insert(notes.end(), fileNotes_.begin(), fileNotes_.end());
  std::stable_sort(notes.begin(), notes.end(), [](const CheckNote& a, const CheckNote& b) {
    return a.line != b.line ? a.line < b.line : a.col < b.col;
  });
  out.reserve(notes.size());
  for (const CheckNote& n : notes) out.push_back(WarningOf(n));
  return out;
}

}  // namespace qv
