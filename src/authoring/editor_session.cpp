#include "authoring/editor_session.h"

#include <algorithm>

#include "audio/sound.h"
#include "core/keys.h"
#include "loop/main_loop.h"
#include "data/game_file.h"
#include "data/map_cells.h"
#include "play/stage_start.h"

namespace qv {

namespace {

constexpr int kDefaultWidth = 1024, kDefaultHeight = 720;
constexpr int kMinWidth = 640, kMinHeight = 400;
constexpr int kWheelCells = 3;

std::string FileNameOf(const std::string& path) {
  size_t cut = path.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The last whole UTF-8 character removed.
void DropLastCharacter(std::string& s) {
  while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
  if (!s.empty()) s.pop_back();
}

}  // namespace

EditorSession::EditorSession(EditorHost& host, std::string path, EditorModel model)
    : host_(host), path_(std::move(path)), model_(std::move(model)) {
  size_t cut = path_.rfind('/');
  folder_ = cut == std::string::npos ? "./" : path_.substr(0, cut + 1);
  try {
    host_.platform().pictures.LoadPicture(folder_ + model_.doc().Item(kItemTileset), sheet_);
  } catch (const RuntimeFailure& f) {
    Note("the tileset " + model_.doc().Item(kItemTileset) + " cannot be shown: " + f.description);
  }
  checker_.Rebase(host_.platform(), path_, model_.doc());
  RunCheck();
  Resize(kDefaultWidth, kDefaultHeight);
  host_.SetWindowTitle(FileNameOf(path_) + " - Quorvelin editor");
}

EditorSession::~EditorSession() = default;

void EditorSession::Resize(int width, int height) {
  width = std::max(width, kMinWidth);
  height = std::max(height, kMinHeight);
  if (width == window_.width && height == window_.height) return;
  window_.Resize(width, height);
  layout_ = EditorLayout::For(width, height);
  ClampScroll();
}

bool EditorSession::Turn(const EditorInput& in) {
  if (in.width > 0 && in.height > 0) Resize(in.width, in.height);
  for (int i = 0; i < in.closeRequests && !ended_; ++i)
    if (AskToClose()) ended_ = true;
  if (ended_) {
    if (playGame_) EndPlayTest();
    return false;
  }
  if (playGame_) {
    PlayTurn(in);
  } else {
    HandleMouse(in);
    HandleKeys(in);
    // A check of a 1023 x 1023 map takes milliseconds: it waits for the first
    // turn after a change with no key, button, wheel or text, and no drag under way.
    const bool idle = in.keys.empty() && in.text.empty() && in.wheel == 0 && !dragging_ &&
                      !in.pressed[kButtonLeft] && !in.pressed[kButtonMiddle] && !in.pressed[kButtonRight];
    if (idle && model_.revision() != checkedRevision_) RunCheck();
  }
  DrawEditor(*this, window_, host_.platform());
  return !ended_;
}

// --- keys ---

void EditorSession::HandleKeys(const EditorInput& in) {
  if (editingItem_ >= 0 && !in.text.empty()) editText_ += in.text;
  for (int vk : in.keys) {
    if (playGame_) return;  // a play-test took over mid-turn
    if (editingItem_ >= 0) HandleEditingKey(vk, in);
    else HandleKey(vk, in);
  }
}

void EditorSession::HandleEditingKey(int vk, const EditorInput& in) {
  const std::vector<int>& items = PanelItems();
  switch (vk) {
    case kVkReturn: CommitEditing(); break;
    case kVkEscape:
      editingItem_ = -1;
      host_.SetTextInput(false);
      break;
    case kVkBack: DropLastCharacter(editText_); break;
    case kVkTab: {
      auto at = std::find(items.begin(), items.end(), editingItem_) - items.begin();
      int step = in.shift ? -1 : 1;
      int next = items[static_cast<size_t>((at + step + static_cast<long>(items.size())) % static_cast<long>(items.size()))];
      CommitEditing();
      BeginEditing(next);
      break;
    }
    default: break;
  }
}

void EditorSession::HandleKey(int vk, const EditorInput& in) {
  if (in.ctrl) {
    switch (vk) {
      case 'Z':
        if (in.shift ? model_.Redo() : model_.Undo()) ClampCursor();
        return;
      case 'Y':
        if (model_.Redo()) ClampCursor();
        return;
      case 'S': Save(); return;
      case 'C':
      case 'X':
        clipboard_ = model_.Copy(SelectedOrCursor());
        if (vk == 'X') model_.Fill(SelectedOrCursor(), kTileEmpty);
        Note(std::to_string(clipboard_.rows) + " x " + std::to_string(clipboard_.cols) + (vk == 'X' ? " cut" : " copied"));
        return;
      case 'V':
        if (clipboard_.rows > 0 && !model_.Paste(clipboard_, cursorRow_, cursorCol_)) NoteProblem();
        return;
      case 'A':
        selection_ = CellRect{0, 0, model_.doc().rows() - 1, model_.doc().cols() - 1};
        return;
      default: break;
    }
  }
  if (in.alt) {
    const Edge edge = vk == kVkUp ? Edge::Top : vk == kVkDown ? Edge::Bottom : vk == kVkLeft ? Edge::Left : Edge::Right;
    if (vk == kVkUp || vk == kVkDown || vk == kVkLeft || vk == kVkRight) {
      if (!(in.shift ? model_.RemoveLine(edge) : model_.AddLine(edge))) NoteProblem();
      ClampCursor();
      return;
    }
  }
  const int pageRows = std::max(1, layout_.map.h / zoom_ - 1);
  switch (vk) {
    case kVkLeft: MoveCursor(0, -1, in.shift); break;
    case kVkRight: MoveCursor(0, 1, in.shift); break;
    case kVkUp: MoveCursor(-1, 0, in.shift); break;
    case kVkDown: MoveCursor(1, 0, in.shift); break;
    case kVkPrior: MoveCursor(-pageRows, 0, in.shift); break;
    case kVkNext: MoveCursor(pageRows, 0, in.shift); break;
    case kVkHome: MoveCursor(0, -cursorCol_, in.shift); break;
    case kVkEnd: MoveCursor(0, model_.doc().cols() - 1 - cursorCol_, in.shift); break;
    case kVkSpace:
      if (!model_.Paint(cursorRow_, cursorCol_, code_)) NoteProblem();
      break;
    case kVkDelete:
    case kVkBack:
      model_.Fill(SelectedOrCursor(), kTileEmpty);
      break;
    case 'F':
      if (!model_.Fill(SelectedOrCursor(), code_)) NoteProblem();
      break;
    case 'P': code_ = model_.doc().Cell(cursorRow_, cursorCol_); break;
    case kVkOem4: StepCode(-1); break;
    case kVkOem6: StepCode(1); break;
    case kVkTab: tool_ = static_cast<Tool>((static_cast<int>(tool_) + (in.shift ? 4 : 1)) % 5); break;
    case kVkOemPlus:
    case kVkAdd: SetZoom(zoom_ * 2, layout_.map.x + layout_.map.w / 2, layout_.map.y + layout_.map.h / 2); break;
    case kVkOemMinus:
    case kVkSubtract: SetZoom(zoom_ / 2, layout_.map.x + layout_.map.w / 2, layout_.map.y + layout_.map.h / 2); break;
    case kVkEscape: selection_.reset(); break;
    case kVkF1 + 1: BeginEditing(PanelItems().front()); break;  // F2
    case kVkF1 + 4: StartPlayTest(in.shift); break;             // F5
    case kVkF1 + 7:                                             // F8
      if (!warnings_.empty()) {
        const int n = static_cast<int>(warnings_.size());
        JumpToWarning(currentWarning_ < 0 ? (in.shift ? n - 1 : 0) : (currentWarning_ + (in.shift ? n - 1 : 1)) % n);
      }
      break;
    default: break;
  }
}

void EditorSession::StepCode(int step) {
  int slot = (PaletteSlotOf(code_) + step + kPaletteCodes) % kPaletteCodes;
  code_ = PaletteCode(slot);
}

void EditorSession::MoveCursor(int dRow, int dCol, bool extend) {
  if (extend && !selection_) {
    anchorRow_ = cursorRow_;
    anchorCol_ = cursorCol_;
  }
  cursorRow_ = std::clamp(cursorRow_ + dRow, 0, model_.doc().rows() - 1);
  cursorCol_ = std::clamp(cursorCol_ + dCol, 0, model_.doc().cols() - 1);
  if (extend) selection_ = CellRect::Spanning(anchorRow_, anchorCol_, cursorRow_, cursorCol_);
  else selection_.reset();
  KeepCursorVisible();
}

void EditorSession::ClampCursor() {
  cursorRow_ = std::clamp(cursorRow_, 0, model_.doc().rows() - 1);
  cursorCol_ = std::clamp(cursorCol_, 0, model_.doc().cols() - 1);
  if (selection_) {
    CellRect& s = *selection_;
    s.row1 = std::min(s.row1, model_.doc().rows() - 1);
    s.col1 = std::min(s.col1, model_.doc().cols() - 1);
    if (s.row0 > s.row1 || s.col0 > s.col1) selection_.reset();
  }
  ClampScroll();
}

void EditorSession::KeepCursorVisible() {
  // Scroll positions are map pixels at 32 per cell.
  const int viewW = layout_.map.w * kTileSize / zoom_, viewH = layout_.map.h * kTileSize / zoom_;
  const int x = cursorCol_ * kTileSize, y = cursorRow_ * kTileSize;
  if (x < scrollX_) scrollX_ = x;
  if (x + kTileSize > scrollX_ + viewW) scrollX_ = x + kTileSize - viewW;
  if (y < scrollY_) scrollY_ = y;
  if (y + kTileSize > scrollY_ + viewH) scrollY_ = y + kTileSize - viewH;
  ClampScroll();
}

void EditorSession::ClampScroll() {
  if (zoom_ <= 0 || layout_.map.w <= 0) return;
  const int viewW = layout_.map.w * kTileSize / zoom_, viewH = layout_.map.h * kTileSize / zoom_;
  const int maxX = std::max(0, model_.doc().cols() * kTileSize - viewW);
  const int maxY = std::max(0, model_.doc().rows() * kTileSize - viewH);
  // Whole window pixels only, so cells line up with the grid at every zoom.
  const int step = std::max(1, kTileSize / zoom_);
  scrollX_ = std::clamp(scrollX_, 0, maxX) / step * step;
  scrollY_ = std::clamp(scrollY_, 0, maxY) / step * step;
}

void EditorSession::SetZoom(int zoom, int anchorX, int anchorY) {
  zoom = std::clamp(zoom, kZooms[3], kZooms[0]);
  if (zoom == zoom_) return;
  // The map point under the anchor stays under it.
  const int ax = anchorX - layout_.map.x, ay = anchorY - layout_.map.y;
  const long long mapX = scrollX_ + static_cast<long long>(ax) * kTileSize / zoom_;
  const long long mapY = scrollY_ + static_cast<long long>(ay) * kTileSize / zoom_;
  zoom_ = zoom;
  scrollX_ = static_cast<int>(mapX - static_cast<long long>(ax) * kTileSize / zoom_);
  scrollY_ = static_cast<int>(mapY - static_cast<long long>(ay) * kTileSize / zoom_);
  ClampScroll();
  tiles_.Clear();
}

// --- the mouse ---

bool EditorSession::CellAt(int x, int y, int& row, int& col) const {
  if (!layout_.map.Contains(x, y)) return false;
  const long long mx = static_cast<long long>(scrollX_) * zoom_ / kTileSize + (x - layout_.map.x);
  const long long my = static_cast<long long>(scrollY_) * zoom_ / kTileSize + (y - layout_.map.y);
  row = static_cast<int>(my / zoom_);
  col = static_cast<int>(mx / zoom_);
  return row < model_.doc().rows() && col < model_.doc().cols();
}

void EditorSession::HandleMouse(const EditorInput& in) {
  const int x = in.mouseX, y = in.mouseY;
  // Middle drag scrolls; the wheel scrolls, with Shift sideways, with Ctrl it zooms.
  if (in.down[kButtonMiddle] && !in.pressed[kButtonMiddle]) {
    scrollX_ -= (x - lastMouseX_) * kTileSize / zoom_;
    scrollY_ -= (y - lastMouseY_) * kTileSize / zoom_;
    ClampScroll();
  }
  lastMouseX_ = x;
  lastMouseY_ = y;
  if (in.wheel != 0) {
    if (in.ctrl) {
      SetZoom(in.wheel > 0 ? zoom_ * 2 : zoom_ / 2, x, y);
    } else {
      int& scroll = in.shift ? scrollX_ : scrollY_;
      scroll -= in.wheel * kWheelCells * kTileSize;
      ClampScroll();
    }
  }

  int row = 0, col = 0;
  const bool onCell = CellAt(x, y, row, col);
  if (in.pressed[kButtonLeft] || in.pressed[kButtonRight]) {
    if (onCell) {
      dragButton_ = in.pressed[kButtonLeft] ? kButtonLeft : kButtonRight;
      dragging_ = true;
      anchorRow_ = row;
      anchorCol_ = col;
      cursorRow_ = row;
      cursorCol_ = col;
      if (dragButton_ == kButtonRight || tool_ == Tool::Paint || tool_ == Tool::Erase) model_.BeginStroke();
      if (dragButton_ == kButtonLeft && tool_ == Tool::Select) selection_.reset();
    } else if (in.pressed[kButtonLeft]) {
      int slot = layout_.PaletteSlotAt(x, y);
      if (slot >= 0) code_ = PaletteCode(slot);
      for (int t = 0; t < 5; ++t)
        if (layout_.ToolButton(t).Contains(x, y)) tool_ = static_cast<Tool>(t);
      const std::vector<int>& items = PanelItems();
      for (size_t i = 0; i < items.size(); ++i)
        if (layout_.ItemBox(static_cast<int>(i)).Contains(x, y)) BeginEditing(items[i]);
      for (int i = 0; i < static_cast<int>(warnings_.size()) && i < layout_.WarningRows(); ++i)
        if (layout_.WarningRow(i).Contains(x, y)) JumpToWarning(i);
    }
  }
  if (dragging_ && onCell) MapMouse(in, row, col);
  if (dragging_ && !in.down[dragButton_]) {
    if (dragButton_ == kButtonLeft && tool_ == Tool::Fill &&
        !model_.Fill(CellRect::Spanning(anchorRow_, anchorCol_, cursorRow_, cursorCol_), code_))
      NoteProblem();
    if (dragButton_ == kButtonLeft && tool_ == Tool::Fill) selection_.reset();  // the drag's outline only
    model_.EndStroke();
    dragging_ = false;
    dragButton_ = -1;
  }
}

void EditorSession::MapMouse(const EditorInput& in, int row, int col) {
  (void)in;
  if (dragButton_ == kButtonRight) {
    model_.Paint(row, col, kTileEmpty);
    return;
  }
  cursorRow_ = row;
  cursorCol_ = col;
  switch (tool_) {
    case Tool::Paint:
      if (!model_.Paint(row, col, code_) && !model_.problem().empty()) NoteProblem();
      break;
    case Tool::Erase: model_.Paint(row, col, kTileEmpty); break;
    case Tool::Pick: code_ = model_.doc().Cell(row, col); break;
    case Tool::Fill:
    case Tool::Select: selection_ = CellRect::Spanning(anchorRow_, anchorCol_, row, col); break;
  }
}

CellRect EditorSession::SelectedOrCursor() const {
  return selection_ ? *selection_ : CellRect{cursorRow_, cursorCol_, cursorRow_, cursorCol_};
}

void EditorSession::NoteProblem() {
  if (!model_.problem().empty()) Note(model_.problem());
}

// --- the checker's warnings ---

void EditorSession::RunCheck() {
  warnings_ = checker_.Check(model_.doc(), model_.headerRevision());
  checkedRevision_ = model_.revision();
  if (currentWarning_ >= static_cast<int>(warnings_.size())) currentWarning_ = -1;
}

// A warning on a map cell puts the cursor there; one on a header item names it.
void EditorSession::JumpToWarning(int index) {
  if (index < 0 || index >= static_cast<int>(warnings_.size())) return;
  currentWarning_ = index;
  const EditorWarning& w = warnings_[static_cast<size_t>(index)];
  const long long row = w.line - static_cast<long long>(model_.doc().Places().firstMapLine);
  const long long col = (w.col - 1) / 2;
  if (row >= 0 && row < model_.doc().rows() && col >= 0 && col < model_.doc().cols()) {
    selection_.reset();
    cursorRow_ = static_cast<int>(row);
    cursorCol_ = static_cast<int>(col);
    KeepCursorVisible();
  }
  Note(std::to_string(w.line) + ":" + std::to_string(w.col) + " " + w.text);
}

// --- header items ---

void EditorSession::BeginEditing(int item) {
  editingItem_ = item;
  editText_ = model_.doc().Item(item);
  host_.SetTextInput(true);
}

void EditorSession::CommitEditing() {
  if (editingItem_ < 0) return;
  if (!model_.SetItem(editingItem_, editText_)) NoteProblem();
  editingItem_ = -1;
  host_.SetTextInput(false);
}

// --- saving and closing ---

bool EditorSession::Save() {
  try {
    WriteEditedFile(host_.platform().files, path_, model_.doc().Serialize());
    host_.platform().host.NoteFile("write", path_);
    model_.MarkSaved();
    checker_.Rebase(host_.platform(), path_, model_.doc());
    RunCheck();
    Note("saved " + FileNameOf(path_));
    return true;
  } catch (const RuntimeFailure& f) {
    Note("cannot save " + path_ + ": " + f.description);
    host_.platform().dialogs.ShowMessage("cannot save " + path_ + ":\n" + f.description, "Quorvelin editor",
                                 MessageIcon::Warning);
    return false;
  }
}

bool EditorSession::AskToClose() {
  if (!model_.dirty()) return true;
  switch (host_.AskSaveChanges(FileNameOf(path_))) {
    case SaveAnswer::Save: return Save();
    case SaveAnswer::Discard: return true;
    case SaveAnswer::Cancel: return false;
  }
  return false;
}

// --- play-test ---

void EditorSession::StartPlayTest(bool fromCursor) {
  CommitEditing();
  auto game = std::make_unique<Game>(host_.platform());
  SetStartValues(*game);
  LoadGameFile(*game, path_);
  GameGlobals& g = game->g;
  if (!g.gameLoaded) {
    Note("the game does not load: play-test needs a loadable file");
    return;
  }
  // The edited map and header stand in for what the file holds.
  const GameDocument& doc = model_.doc();
  if (std::optional<StartCellFailure> f =
          InstallMapRows(*game, doc.rows(), doc.cols(), [&](int row) { return doc.RowCells(row); })) {
    Note("play-test cannot start: " + f->failure.description);
    return;
  }
  TakeHeaderItems(g, doc);
  if (fromCursor) {
    g.startX = static_cast<Integer>(cursorCol_ * kTileSize);
    g.startY = static_cast<Integer>(cursorRow_ * kTileSize);
  }
  if (!StartStage(*game, false)) return;
  g.mode = ModePlay;
  playGame_ = std::move(game);
  Note(fromCursor ? "play-test from the cursor: Escape returns" : "play-test: Escape returns");
}

void EditorSession::PlayTurn(const EditorInput& in) {
  if (std::find(in.keys.begin(), in.keys.end(), kVkEscape) != in.keys.end()) {
    EndPlayTest();
    return;
  }
  Game& game = *playGame_;
  RunModeScreen(game);  // the stage, its pause and its result, as the player runs them
  game.g.frameCount += 1;
  // The stage is over once the game would go back to its title menu.
  if (game.g.mode == ModeTitle || game.g.mode == ModeQuit || game.g.mode == ModeOptions) EndPlayTest();
}

void EditorSession::ShowFailure(const RuntimeFailure& failure) {
  Note("that did not work: " + std::to_string(failure.number) + " " + failure.description);
  // A play-test that failed to start may have given the window the game's title.
  if (!playGame_) host_.SetWindowTitle(FileNameOf(path_) + " - Quorvelin editor");
  DrawEditor(*this, window_, host_.platform());
}

void EditorSession::EndPlayTest() {
  if (!playGame_) return;
  if (playGame_->g.bgmLoaded) CloseBgm(*playGame_);
  playGame_.reset();
  host_.SetWindowTitle(FileNameOf(path_) + " - Quorvelin editor");
  Note("back from the play-test");
}

}  // namespace qv
