/*
 * Runs the editing of one open game a turn at a time. Each turn takes the input gathered since the
 * last one, lets the mouse and then the keys act on the model, or gives the turn to a running
 * play-test, and redraws when something visible may have changed. Edits go through model_, which
 * accepts or refuses them, and a refusal reaches the user as a note. Revision counters tell when
 * the checker must run again, and content stamps tell when the file or its tileset changed on
 * disk. After a change that can shrink the map, the cursor and scroll must be clamped before they
 * are used again.
 */
#include "authoring/editor_session.h"

#include <algorithm>
#include <charconv>

#include "audio/sound.h"
#include "authoring/editor_codes.h"
#include "authoring/editor_extension.h"
#include "core/keys.h"
#include "loop/main_loop.h"
#include "authoring/editor_playtest.h"
#include "core/keyboard.h"
#include "data/config_file.h"
#include "data/game_file.h"
#include "core/file_names.h"
#include "data/map_cells.h"
#include "play/stage_start.h"

namespace qv {

namespace {

constexpr int kDefaultWidth = 1024, kDefaultHeight = 720;
constexpr int kMinWidth = 640, kMinHeight = 400;
constexpr int kWheelCells = 3;
constexpr long kDiskCheckTurns = 80;  // two seconds at the player's pace
constexpr long kTypingTurns = 40;  // digits typed within a second make one code

// The byte where the UTF-8 character before or after `at` begins.
size_t PreviousCharacter(const std::string& s, size_t at) {
  if (at == 0) return 0;
  // Bytes of the form 10xxxxxx continue a character, so the walk goes on to the byte that starts
  // one. In "aé" (61 C3 A9) it goes from 3 to 2, finds A9, and stops at 1.
  --at;
  while (at > 0 && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) --at;
  return at;
}
size_t NextCharacter(const std::string& s, size_t at) {
  if (at >= s.size()) return s.size();
  // Continuation bytes are skipped forwards: in "aé" it goes from 1 to 2, finds A9, and ends at 3,
  // the size of the text.
  ++at;
  while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
  return at;
}

}  // namespace

EditorSession::EditorSession(EditorHost& host, std::string path, EditorModel model)
    : host_(host), path_(std::move(path)), model_(std::move(model)) {
  size_t cut = path_.rfind('/');
  // A path without a slash gets "./", so a file name can be appended to folder_ in either case.
  folder_ = cut == std::string::npos ? "./" : path_.substr(0, cut + 1);
  try {
    // A tileset that cannot be loaded costs only a note; the map can still be edited without its
    // pictures.
    host_.platform().pictures.LoadPicture(folder_ + model_.doc().Item(kItemTileset), sheet_);
  } catch (const RuntimeFailure& f) {
    Note("the tileset " + model_.doc().Item(kItemTileset) + " cannot be shown: " + f.description);
  }
  checker_.Rebase(host_.platform(), path_, model_.doc());
  RunCheck();
  Resize(kDefaultWidth, kDefaultHeight);
  host_.SetWindowTitle(FileNameOf(path_) + " - Quorvelin editor");
  // Two stamps with two uses: diskStamp_ is the content the editor last took in or wrote, which
  // Save compares, and seenStamp_ is the content the user was last asked about. Both come from the
  // file and not from the model, which may hold recovered edits.
  diskStamp_ = seenStamp_ = StampOf(host_.platform().files, path_);
  tilesetStamp_ = StampOf(host_.platform().files, TilesetPath());
  droppedSeen_ = model_.droppedSteps();
}

// Worked out anew on each call, because the tileset's name is a header item that can be edited at
// any time.
std::string EditorSession::TilesetPath() {
  return ResolveGamePath(host_.platform().files, folder_ + model_.doc().Item(kItemTileset));
}

// Defaulted here, where Game, PlayTestFiles and PlayTestHost are complete types, as deleting them
// through their owning pointers requires.
EditorSession::~EditorSession() = default;

// Sizes are raised to the minimum: a request for 300 x 500 gives 640 x 500. An unchanged size
// returns early and leaves window and layout alone; a new one clamps the scroll again, since a
// larger view leaves less to scroll.
void EditorSession::Resize(int width, int height) {
  width = std::max(width, kMinWidth);
  height = std::max(height, kMinHeight);
  if (width == window_.width && height == window_.height) return;
  window_.Resize(width, height);
  layout_ = EditorLayout::For(width, height);
  ClampScroll();
}

// The order matters: the new size comes first, so the mouse is tested against the current layout,
// then the close requests, then the input, and the drawing last. A result of false tells EditOne
// to leave its loop. An exception skips the drawing, which ShowFailure then does.
bool EditorSession::Turn(const EditorInput& in) {
  if (in.width > 0 && in.height > 0) Resize(in.width, in.height);
  // Several requests may arrive in one turn; each is asked about until one is agreed to, and the
  // rest are then dropped.
  for (int i = 0; i < in.closeRequests && !ended_; ++i)
    if (AskToClose()) ended_ = true;
  if (ended_) {
    // Ends the play-test properly, so that its music is closed before the session goes.
    if (playGame_) EndPlayTest();
    return false;
  }
  ++turn_;
  const uint64_t revisionBefore = model_.revision();
  const std::string statusBefore = status_;
  const bool inputSeen = !in.keys.empty() || !in.text.empty() || in.wheel != 0 || in.closeRequests > 0 ||
                         in.mouseX != lastInX_ || in.mouseY != lastInY_ || in.down[kButtonLeft] ||
                         in.down[kButtonMiddle] || in.down[kButtonRight] || in.pressed[kButtonLeft] ||
                         in.pressed[kButtonMiddle] || in.pressed[kButtonRight] || in.space;
  lastInX_ = in.mouseX;
  lastInY_ = in.mouseY;
  if (playGame_) {
    PlayTurn(in);
  } else {
    HandleMouse(in);
    HandleKeys(in);
    // A check of a 1023 x 1023 map takes milliseconds: it waits for the first
    // turn after a change with no key, button, wheel or text, and no drag under way.
    const bool idle = in.keys.empty() && in.text.empty() && in.wheel == 0 && !dragging_ && !panning_ &&
                      !in.pressed[kButtonLeft] && !in.pressed[kButtonMiddle] && !in.pressed[kButtonRight];
    if (idle && model_.revision() != checkedRevision_) RunCheck();
    // Not while an item is being typed: reading the file again would replace the model under the
    // open text.
    if (idle && editingItem_ < 0 && turn_ % kDiskCheckTurns == 0) WatchDisk();
  }
  if (model_.droppedSteps() != droppedSeen_) {
    droppedSeen_ = model_.droppedSteps();
    // Shown in whole megabytes from 1 MB up: the default budget of 256 << 20 bytes reads "256 MB",
    // while 5000 reads "5000 bytes".
    const size_t budget = model_.undoBudget();
    Note("the undo history reached its " +
         (budget >= (size_t{1} << 20) ? std::to_string(budget >> 20) + " MB" : std::to_string(budget) + " bytes") +
         ": its oldest steps were dropped");
  }
  // An idle editor draws nothing: the window keeps showing the last picture.
  if (inputSeen || playGame_ || needsDraw_ || window_.width != drawnWidth_ || window_.height != drawnHeight_ ||
      model_.revision() != revisionBefore || status_ != statusBefore) {
    DrawEditor(*this, window_, host_.platform());
    drawnWidth_ = window_.width;
    drawnHeight_ = window_.height;
    needsDraw_ = false;
    drawn_ = true;
  } else {
    // EditOne presents the window only when drawn_ is set, so an idle turn costs no presentation
    // either.
    drawn_ = false;
  }
  // Read at the very end, because a key handled above may have chosen another game and set ended_.
  return !ended_;
}

// --- keys ---

void EditorSession::HandleKeys(const EditorInput& in) {
  // Text goes in before the keys run, so an Enter in the same turn commits what was typed with it.
  // The caret counts bytes: "é" moves it by 2.
  if (editingItem_ >= 0 && !in.text.empty()) {
    const std::string typed = Encodable(in.text);
    editText_.insert(caret_, typed);
    caret_ += typed.size();
  }
  for (int vk : in.keys) {
    // Checked before each key, since the one before may have started a play-test or ended the
    // session; the remaining keys were not meant for that new state.
    if (playGame_ || ended_) return;  // a play-test took over mid-turn, or another game is to open
    if (showHelp_) {
      // The help shows until a key, which does nothing else.
      showHelp_ = false;
      continue;
    }
    if (editingItem_ >= 0) HandleEditingKey(vk, in);
    else HandleKey(vk, in);
  }
  // Space paints at the cursor when it is let go without having panned.
  if (spacePaint_ && !in.space) {
    spacePaint_ = false;
    if (!panned_ && !model_.Paint(cursorRow_, cursorCol_, code_)) NoteProblem();
    panned_ = false;
  }
}

// What of `text` the file can hold: a code page 932 file takes no character
// that code page lacks (it would be saved as '?'), so such a character is refused as it is typed.
std::string EditorSession::Encodable(const std::string& text) {
  if (model_.doc().encoding() != TextEncoding::Cp932) return text;
  // Characters are converted one at a time, so one that does not fit costs only itself: "aéb"
  // keeps "ab" and the note names "é".
  std::string kept, refused, scratch;
  for (size_t at = 0; at < text.size();) {
    const size_t next = NextCharacter(text, at);
    const std::string ch = text.substr(at, next - at);
    (Utf8ToCp932(ch, scratch) ? kept : refused) += ch;
    at = next;
  }
  if (!refused.empty()) Note("this file is in code page 932, which has no " + refused + ": not typed");
  return kept;
}

// Keys go here instead of HandleKey while an item is open. Escape drops the typed text and leaves
// the model untouched; Enter and Tab commit it.
void EditorSession::HandleEditingKey(int vk, const EditorInput& in) {
  const std::vector<int>& items = PanelItems();
  switch (vk) {
    case kVkReturn: CommitEditing(); break;
    case kVkEscape:
      editingItem_ = -1;
      host_.SetTextInput(false);
      break;
    case kVkTab: {
      if (editingItem_ >= kExtensionItem) {
        // The next item that can be edited, around the block.
        const std::vector<ExtensionField> fields = ReadExtension(model_.doc());
        const int n = static_cast<int>(fields.size());
        int next = editingItem_ - kExtensionItem;
        // Adding n - 1 steps backwards without going negative: with 5 fields, Shift from field 0
        // gives (0 + 4) % 5 = 4. Fields that cannot be edited are passed over, and after n steps
        // the walk is back at the field it began with.
        for (int k = 0; k < n; ++k) {
          next = (next + (in.shift ? n - 1 : 1)) % n;
          if (fields[static_cast<size_t>(next)].editable) break;
        }
        // The next field is worked out before this call, because committing sets editingItem_ to
        // -1.
        CommitEditing();
        BeginEditing(kExtensionItem + next);
        break;
      }
      auto at = std::find(items.begin(), items.end(), editingItem_) - items.begin();
      int step = in.shift ? -1 : 1;
      // The size is added before the remainder is taken, so a step back from index 0 wraps to the
      // last item: with 8 items, (0 - 1 + 8) % 8 = 7. The casts keep the sum signed.
      int next = items[static_cast<size_t>((at + step + static_cast<long>(items.size())) % static_cast<long>(items.size()))];
      CommitEditing();
      BeginEditing(next);
      break;
    }
    default: EditCaretKey(vk); break;
  }
}

void EditorSession::EditCaretKey(int vk) {
  // The caret is a byte offset into editText_, so it is brought within the text before it is used
  // to cut or step.
  caret_ = std::min(caret_, editText_.size());
  switch (vk) {
    case kVkLeft: caret_ = PreviousCharacter(editText_, caret_); break;
    case kVkRight: caret_ = NextCharacter(editText_, caret_); break;
    case kVkHome: caret_ = 0; break;
    case kVkEnd: caret_ = editText_.size(); break;
    case kVkBack: {
      // A whole character goes, not one byte: in "aé" with the caret at 3, `from` is 1 and two
      // bytes are erased.
      const size_t from = PreviousCharacter(editText_, caret_);
      editText_.erase(from, caret_ - from);
      caret_ = from;
      break;
    }
    // At the end of the text NextCharacter returns its size, so zero bytes are erased.
    case kVkDelete: editText_.erase(caret_, NextCharacter(editText_, caret_) - caret_); break;
    default: break;
  }
}

// Ctrl chords are tried first; one that the first switch does not list falls through and acts as
// the plain key. Then come digits, the minus that follows them, Alt with an arrow, and the plain
// keys, so a key with two meanings takes the earlier one that applies.
void EditorSession::HandleKey(int vk, const EditorInput& in) {
  if (in.ctrl) {
    switch (vk) {
      case 'Z':
        // Undo and redo can add or remove rows and columns, so the cursor may be left beyond the
        // map until it is clamped.
        if (in.shift ? model_.Redo() : model_.Undo()) ClampCursor();
        return;
      case 'Y':
        if (model_.Redo()) ClampCursor();
        return;
      case 'S':
        if (in.shift) SaveAs();
        else Save();
        return;
      case 'O':
        if (in.shift) AskRecent();
        else AskOpen();
        return;
      case 'C':
      case 'X':
        // Copied before a cut empties the cells. Without a selection both halves work on the
        // single cell under the cursor.
        clipboard_ = selection_ ? CopyCells(model_.doc(), *selection_) : model_.Copy(SelectedOrCursor());
        if (vk == 'X') ApplyTool(SelectionCells(kTileEmpty));
        Note(std::to_string(clipboard_.rows) + " x " + std::to_string(clipboard_.cols) + (vk == 'X' ? " cut" : " copied"));
        return;
      case 'V':
        if (clipboard_.rows > 0 && !model_.Paste(clipboard_, cursorRow_, cursorCol_)) NoteProblem();
        return;
      case 'A':
        if (in.shift) SelectCode(code_);
        else selection_ = Selection{CellRect{0, 0, model_.doc().rows() - 1, model_.doc().cols() - 1}, {}};
        return;
      case 'R': {
        // Every cell of the code under the cursor, within the selection when there is one.
        const int from = model_.doc().Cell(cursorRow_, cursorCol_);
        const std::vector<CellEdit> edits =
            ReplaceCells(model_.doc(), from, code_, selection_ ? &*selection_ : nullptr);
        if (ApplyTool(edits))
          Note(std::to_string(edits.size()) + " cells of code " + std::to_string(from) + " now " + std::to_string(code_));
        return;
      }
      // Zoom 32 shows one map pixel as one window pixel; the middle of the view stays in place.
      case '0': SetZoom(32, layout_.map.x + layout_.map.w / 2, layout_.map.y + layout_.map.h / 2); return;
      case kVkLeft: MoveSelection(0, -1); return;
      case kVkRight: MoveSelection(0, 1); return;
      case kVkUp: MoveSelection(-1, 0); return;
      case kVkDown: MoveSelection(1, 0); return;
      case kVkDelete:
        if (!(in.shift ? model_.RemoveCol(cursorCol_) : model_.RemoveRow(cursorRow_))) NoteProblem();
        ClampCursor();
        return;
      default: break;
    }
  }
  if (vk >= '0' && vk <= '9') {
    TypeDigit(vk);
    return;
  }
  // Typing 3 and then a minus within the typing time gives code -3. After a 0, or once the time
  // has run out, the minus is left for the zoom further down.
  if ((vk == kVkOemMinus || vk == kVkSubtract) && turn_ - typedTurn_ <= kTypingTurns && typedCode_ > 0) {
    // A minus right after the digits makes the typed code negative.
    if (-typedCode_ >= kMinCode) code_ = -typedCode_;
    // Moves the last digit far into the past, so the next digit starts a new code and the next
    // minus zooms.
    typedTurn_ = -100;
    return;
  }
  if (in.alt) {
    // Keys other than the arrows come out as Right here too, but the test below lets only arrows
    // use the edge; other keys go on to the plain ones.
    const Edge edge = vk == kVkUp ? Edge::Top : vk == kVkDown ? Edge::Bottom : vk == kVkLeft ? Edge::Left : Edge::Right;
    if (vk == kVkUp || vk == kVkDown || vk == kVkLeft || vk == kVkRight) {
      if (!(in.shift ? model_.RemoveLine(edge) : model_.AddLine(edge))) NoteProblem();
      ClampCursor();
      return;
    }
  }
  // One row less than fits, so a page step keeps a row in view: a map view 600 high at zoom 32
  // shows 18 rows and moves by 17. A very low view still moves by 1.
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
    // in.space tells whether the key is still down. A tap already let go within the turn paints at
    // once; otherwise HandleKeys paints on release.
    case kVkSpace:
      // Held, it may begin a pan; it paints when it is let go without one.
      if (in.space) {
        spacePaint_ = true;
        panned_ = false;
      } else if (!model_.Paint(cursorRow_, cursorCol_, code_)) {
        NoteProblem();
      }
      break;
    case kVkInsert:
      if (!(in.shift ? model_.InsertCol(cursorCol_) : model_.InsertRow(cursorRow_))) NoteProblem();
      ClampCursor();
      break;
    case kVkDelete:
    case kVkBack:
      ApplyTool(SelectionCells(kTileEmpty));
      break;
    case 'F':
      ApplyTool(SelectionCells(code_));
      break;
    case 'P': code_ = model_.doc().Cell(cursorRow_, cursorCol_); break;
    case kVkOem4: StepCode(-1); break;
    case kVkOem6: StepCode(1); break;
    // With 9 tools, adding 8 is a step back: from Paint (0) it gives Stamp (8), and one step on
    // from Stamp gives Paint again. Going through ToolKey lets Stamp find a brush when it has
    // none.
    case kVkTab: ToolKey(static_cast<Tool>((static_cast<int>(tool_) + (in.shift ? kToolCount - 1 : 1)) % kToolCount)); break;
    case 'B': ToolKey(Tool::Paint); break;
    case 'E': ToolKey(Tool::Erase); break;
    case 'K': ToolKey(Tool::Flood); break;
    case 'L': ToolKey(Tool::Line); break;
    case 'R': ToolKey(in.shift ? Tool::Fill : Tool::Rect); break;
    case 'S': TakeBrush(); break;
    case 'H':
    case 'V':
      if (brush_.rows > 0) {
        brush_ = Flipped(brush_, vk == 'H');
        Note(vk == 'H' ? "brush flipped left to right" : "brush flipped top to bottom");
      }
      break;
    case 'G': showGrid_ = !showGrid_; break;
    case 'O': showOverlay_ = !showOverlay_; tiles_.Clear(); break;
    case 'M': showOverview_ = !showOverview_; break;
    case kVkF1: showHelp_ = true; break;
    case kVkOemPlus:
    case kVkAdd: SetZoom(zoom_ * 2, layout_.map.x + layout_.map.w / 2, layout_.map.y + layout_.map.h / 2); break;
    case kVkOemMinus:
    case kVkSubtract: SetZoom(zoom_ / 2, layout_.map.x + layout_.map.w / 2, layout_.map.y + layout_.map.h / 2); break;
    case kVkEscape:
      selection_.reset();
      movingSelection_ = false;
      break;
    case kVkF1 + 1: BeginEditing(PanelItems().front()); break;  // F2
    case kVkF1 + 2:                                             // F3
      extensionPage_ = !extensionPage_;
      panelScroll_ = 0;
      if (extensionPage_ && ReadExtension(model_.doc()).empty()) Note("this game has no extension block");
      break;
    case kVkF1 + 4: StartPlayTest(in.shift); break;             // F5
    case kVkF1 + 7:                                             // F8
      if (!warnings_.empty()) {
        const int n = static_cast<int>(warnings_.size());
        // With no warning visited yet, it starts at the first, or with Shift at the last. After
        // that it wraps: of 4 warnings, index 3 is followed by 0, and Shift from 0 gives (0 + 3) %
        // 4 = 3.
        JumpToWarning(currentWarning_ < 0 ? (in.shift ? n - 1 : 0) : (currentWarning_ + (in.shift ? n - 1 : 1)) % n);
      }
      break;
    default: break;
  }
}

// The next or previous code, 0 up to 99 and then -9 to -1, among the codes the palette shows.
void EditorSession::StepCode(int step) {
  std::vector<int> codes;
  for (int code = 0; code <= kMaxCode; ++code) codes.push_back(code);
  for (int code = kMinCode; code < 0; ++code) codes.push_back(code);
  if (!showAllCodes_)
    codes.erase(std::remove_if(codes.begin(), codes.end(),
                               [&](int code) { return KindOf(code) == CodeKind::Decoration && !SheetDraws(code, sheet_.width); }),
                codes.end());
  const auto at = std::find(codes.begin(), codes.end(), code_);
  const long n = static_cast<long>(codes.size());
  // A current code that the palette hides is not in the list, so stepping starts over at its first
  // entry. Otherwise it wraps: with all 109 codes shown, a step back from 0 gives index 108, which
  // is -1.
  const long i = at == codes.end() ? 0 : (at - codes.begin() + step + n) % n;
  code_ = codes[static_cast<size_t>(i)];
}

void EditorSession::TypeDigit(int vk) {
  const int digit = vk - '0';
  // Digits join while they come quickly and the result stays within kMaxCode: 4 and then 2 gives
  // 42, but a 7 after that would make 427, so it starts a new code 7.
  const int longer = typedCode_ * 10 + digit;
  typedCode_ = turn_ - typedTurn_ <= kTypingTurns && longer <= kMaxCode ? longer : digit;
  typedTurn_ = turn_;
  code_ = typedCode_;
  Note(CodeMeaning(code_));
}

void EditorSession::ToolKey(Tool tool) {
  tool_ = tool;
  // Choosing the stamp without a brush tries to take one at once; a brush already there is kept.
  if (tool_ == Tool::Stamp && brush_.rows == 0) TakeBrush();
}

// The brush is the selection when there is one, else the copied block.
void EditorSession::TakeBrush() {
  // When there is neither a selection nor a copied block, the brush from before stays in use.
  if (selection_) brush_ = CopyCells(model_.doc(), *selection_);
  else if (clipboard_.rows > 0) brush_ = clipboard_;
  tool_ = Tool::Stamp;
  if (brush_.rows == 0) Note("the stamp needs a selection or a copied block");
  else Note("stamp " + std::to_string(brush_.rows) + " x " + std::to_string(brush_.cols) + ": H and V flip it");
}

// The model takes all the edits or none. The result tells the caller whether to go on, as
// MoveSelection does before it shifts its box.
bool EditorSession::ApplyTool(const std::vector<CellEdit>& edits) {
  if (model_.Apply(edits)) return true;
  NoteProblem();
  return false;
}

void EditorSession::MoveSelection(int dRow, int dCol) {
  if (!selection_) return;
  Selection& sel = *selection_;
  // The whole box must stay on the map: with rows 2 to 4 selected on a map of 10 rows, 5 down is
  // accepted (4 + 5 = 9) and 6 is refused.
  if (sel.box.row0 + dRow < 0 || sel.box.col0 + dCol < 0 || sel.box.row1 + dRow >= model_.doc().rows() ||
      sel.box.col1 + dCol >= model_.doc().cols()) {
    Note("the selection cannot leave the map");
    return;
  }
  // The box follows only when the cells really moved, so the selection keeps marking the same
  // contents.
  if (!ApplyTool(MoveCells(model_.doc(), sel, dRow, dCol))) return;
  sel.box = CellRect{sel.box.row0 + dRow, sel.box.col0 + dCol, sel.box.row1 + dRow, sel.box.col1 + dCol};
}

void EditorSession::SelectCode(int code) {
  selection_ = CellsOfCode(model_.doc(), code);
  if (!selection_) {
    Note("no cell holds code " + std::to_string(code));
    return;
  }
  size_t count = 0;
  // The selected cells may lie scattered within the box, so each one is asked about instead of
  // multiplying the box's sides.
  for (int r = selection_->box.row0; r <= selection_->box.row1; ++r)
    for (int c = selection_->box.col0; c <= selection_->box.col1; ++c) count += selection_->Has(r, c);
  Note(std::to_string(count) + " cells of code " + std::to_string(code) + " selected");
}

void EditorSession::MoveCursor(int dRow, int dCol, bool extend) {
  // The anchor is set only when a selection begins. From column 5, Shift+Right twice selects
  // columns 5 to 7, and Shift+Left then shrinks it to 5 to 6.
  if (extend && !selection_) {
    anchorRow_ = cursorRow_;
    anchorCol_ = cursorCol_;
  }
  cursorRow_ = std::clamp(cursorRow_ + dRow, 0, model_.doc().rows() - 1);
  cursorCol_ = std::clamp(cursorCol_ + dCol, 0, model_.doc().cols() - 1);
  if (extend) selection_ = Selection{CellRect::Spanning(anchorRow_, anchorCol_, cursorRow_, cursorCol_), {}};
  else selection_.reset();
  KeepCursorVisible();
}

void EditorSession::ClampCursor() {
  // To be called after anything that can make the map smaller: undo, redo, a removed line, a new
  // size or a file read again. Other methods index the map with the cursor without testing it.
  cursorRow_ = std::clamp(cursorRow_, 0, model_.doc().rows() - 1);
  cursorCol_ = std::clamp(cursorCol_, 0, model_.doc().cols() - 1);
  // A reshaped map keeps no selection: its cells may have moved under it.
  if (selection_ && (selection_->box.row1 >= model_.doc().rows() || selection_->box.col1 >= model_.doc().cols()))
    selection_.reset();
  ClampScroll();
}

void EditorSession::KeepCursorVisible() {
  // Scroll positions are map pixels at 32 per cell.
  const int viewW = layout_.map.w * kTileSize / zoom_, viewH = layout_.map.h * kTileSize / zoom_;
  const int x = cursorCol_ * kTileSize, y = cursorRow_ * kTileSize;
  if (x < scrollX_) scrollX_ = x;
  // Scrolls just far enough to show the whole cell. At zoom 64 a view 640 wide covers 320 map
  // pixels; with the cursor in column 12 (x = 384) and no scroll, it becomes 384 + 32 - 320 = 96.
  if (x + kTileSize > scrollX_ + viewW) scrollX_ = x + kTileSize - viewW;
  if (y < scrollY_) scrollY_ = y;
  if (y + kTileSize > scrollY_ + viewH) scrollY_ = y + kTileSize - viewH;
  ClampScroll();
}

void EditorSession::ClampScroll() {
  // Without a zoom or a laid-out view there is nothing to clamp against, and a zoom of 0 would be
  // divided by below.
  if (zoom_ <= 0 || layout_.map.w <= 0) return;
  const int viewW = layout_.map.w * kTileSize / zoom_, viewH = layout_.map.h * kTileSize / zoom_;
  // A map narrower than the view gives a limit of 0, which pins it to the left edge; the next line
  // does the same for its height.
  const int maxX = std::max(0, model_.doc().cols() * kTileSize - viewW);
  const int maxY = std::max(0, model_.doc().rows() * kTileSize - viewH);
  // Whole window pixels only, so cells line up with the grid at every zoom.
  const int step = std::max(1, kTileSize / zoom_);
  // Rounded down to a multiple of step: at zoom 16 a window pixel is 2 map pixels, so 101 becomes
  // 100.
  scrollX_ = std::clamp(scrollX_, 0, maxX) / step * step;
  scrollY_ = std::clamp(scrollY_, 0, maxY) / step * step;
}

void EditorSession::SetZoom(int zoom, int anchorX, int anchorY) {
  // kZooms runs from the largest to the smallest, hence the last index as the lower bound.
  // Doubling or halving past either end stops there, and the next line then leaves everything as
  // it was.
  zoom = std::clamp(zoom, kZooms[3], kZooms[0]);
  if (zoom == zoom_) return;
  // The map point under the anchor stays under it.
  const int ax = anchorX - layout_.map.x, ay = anchorY - layout_.map.y;
  // With scroll 0 and the anchor 320 into the view, going from zoom 32 to 64 finds map pixel 320
  // and sets the scroll to 320 - 320 * 32 / 64 = 160. Results outside the map are left to
  // ClampScroll.
  const long long mapX = scrollX_ + static_cast<long long>(ax) * kTileSize / zoom_;
  const long long mapY = scrollY_ + static_cast<long long>(ay) * kTileSize / zoom_;
  zoom_ = zoom;
  scrollX_ = static_cast<int>(mapX - static_cast<long long>(ax) * kTileSize / zoom_);
  scrollY_ = static_cast<int>(mapY - static_cast<long long>(ay) * kTileSize / zoom_);
  ClampScroll();
  // Emptied whenever cells are to look different, as with a new zoom, the overlay switched or a
  // tileset read again.
  tiles_.Clear();
}

// --- the mouse ---

bool EditorSession::CellAt(int x, int y, int& row, int& col) const {
  // Outside the map view `row` and `col` stay untouched; beyond the map's last cell they are set
  // but the result is false, so use them only on true.
  if (!layout_.map.Contains(x, y)) return false;
  // The scroll is turned into window pixels before the pointer's offset is added: at zoom 64 with
  // scroll 96, a point 10 into the view gives 192 + 10 = 202, which is column 3.
  const long long mx = static_cast<long long>(scrollX_) * zoom_ / kTileSize + (x - layout_.map.x);
  const long long my = static_cast<long long>(scrollY_) * zoom_ / kTileSize + (y - layout_.map.y);
  row = static_cast<int>(my / zoom_);
  col = static_cast<int>(mx / zoom_);
  return row < model_.doc().rows() && col < model_.doc().cols();
}

void EditorSession::PanBy(int dx, int dy) {
  // Set by any movement, even when the scroll is already at its limit, so a drag there is not
  // taken for a click afterwards.
  if (dx || dy) panned_ = true;
  // Subtracted, so the map follows the pointer: dragging right shows what lies to the left.
  scrollX_ -= dx * kTileSize / zoom_;
  scrollY_ -= dy * kTileSize / zoom_;
  ClampScroll();
}

// A point of the overview puts the middle of the view there.
void EditorSession::OverviewMouse(int x, int y) {
  const ViewRect box = OverviewBox(layout_.map, model_.doc().rows(), model_.doc().cols());
  // Clamped to the box, so a drag that leaves the overview holds at its edge. In a box 100 wide
  // for 50 columns, a point 50 in gives 50 * 50 * 32 / 100 = 800, the middle of the 1600 map
  // pixels; half the view is then taken off to centre it.
  const long long mapX = static_cast<long long>(std::clamp(x - box.x, 0, box.w)) * model_.doc().cols() * kTileSize / box.w;
  const long long mapY = static_cast<long long>(std::clamp(y - box.y, 0, box.h)) * model_.doc().rows() * kTileSize / box.h;
  scrollX_ = static_cast<int>(mapX - static_cast<long long>(layout_.map.w) * kTileSize / zoom_ / 2);
  scrollY_ = static_cast<int>(mapY - static_cast<long long>(layout_.map.h) * kTileSize / zoom_ / 2);
  ClampScroll();
}

// Works in a fixed order: closing the help, panning, the wheel, the hover, the overview, then
// presses, drags and releases. The early returns keep a press that serves one of the first from
// also painting a cell.
void EditorSession::HandleMouse(const EditorInput& in) {
  const int x = in.mouseX, y = in.mouseY;
  const bool anyPress = in.pressed[kButtonLeft] || in.pressed[kButtonMiddle] || in.pressed[kButtonRight];
  if (showHelp_ && anyPress) {
    showHelp_ = false;
    return;
  }
  // Space+drag and the middle button pan; a middle click that does not move picks the code under it.
  int row = 0, col = 0;
  const bool onCell = CellAt(x, y, row, col);
  // panButton_ holds the button that pans, or -1. The turn of the press only records it; movement
  // counts from the next turn, against the position stored below.
  if (in.pressed[kButtonMiddle] && panButton_ < 0) {
    panButton_ = kButtonMiddle;
    panned_ = false;
  } else if (panButton_ >= 0) {
    PanBy(x - lastMouseX_, y - lastMouseY_);
  }
  if (panButton_ >= 0 && !in.down[panButton_]) {
    // panned_ is still false only when the pointer did not move between press and release, which
    // makes it a click.
    if (panButton_ == kButtonMiddle && !panned_ && onCell) {
      code_ = model_.doc().Cell(row, col);
      Note("picked " + CodeMeaning(code_));
    }
    panButton_ = -1;
  }
  panning_ = panButton_ >= 0;
  lastMouseX_ = x;
  lastMouseY_ = y;
  if (in.wheel != 0) {
    const PaletteLayout palette = ArrangePalette(layout_.palette, sheet_.width, showAllCodes_, paletteScroll_);
    if (layout_.palette.Contains(x, y)) {
      paletteScroll_ = std::clamp(paletteScroll_ - in.wheel * 28, 0, std::max(0, palette.height - layout_.palette.h));
    } else if (extensionPage_ && layout_.panel.Contains(x, y)) {
      const int count = static_cast<int>(ReadExtension(model_.doc()).size());
      panelScroll_ = std::clamp(panelScroll_ - in.wheel * 60, 0,
                                std::max(0, layout_.ExtensionBox(count, 0).y - layout_.panel.y - layout_.panel.h + 8));
    } else if (in.ctrl) {
      SetZoom(in.wheel > 0 ? zoom_ * 2 : zoom_ / 2, x, y);
    } else {
      int& scroll = in.shift ? scrollX_ : scrollY_;
      // A positive wheel scrolls towards the top or left, by 3 cells or 96 map pixels for each
      // unit.
      scroll -= in.wheel * kWheelCells * kTileSize;
      ClampScroll();
    }
  }

  hoverRow_ = onCell ? row : -1;
  hoverCol_ = onCell ? col : -1;
  // Stands for no code under the pointer; 0 and small negative numbers cannot, since they are real
  // codes.
  hoverCode_ = INT32_MIN;
  // Arranged again, as the wheel may just have moved paletteScroll_ and the slots must match what
  // is drawn.
  const PaletteLayout palette = ArrangePalette(layout_.palette, sheet_.width, showAllCodes_, paletteScroll_);
  for (const PaletteSlotPlace& slot : palette.slots)
    if (slot.rect.Contains(x, y) && layout_.palette.Contains(x, y)) hoverCode_ = slot.code;

  const bool onOverview = showOverview_ && OverviewBox(layout_.map, model_.doc().rows(), model_.doc().cols()).Contains(x, y);
  // Once begun, the drag goes on outside the box until the button is let go, and takes the whole
  // turn so that no tool acts beneath it.
  if (overviewDrag_) {
    OverviewMouse(x, y);
    if (!in.down[kButtonLeft]) overviewDrag_ = false;
    return;
  }
  if (in.pressed[kButtonLeft] && onOverview) {
    overviewDrag_ = true;
    OverviewMouse(x, y);
    return;
  }
  if (in.pressed[kButtonLeft] && in.space && layout_.map.Contains(x, y) && panButton_ < 0) {
    panButton_ = kButtonLeft;
    panning_ = true;
    spacePaint_ = false;  // the Space held for it paints nothing
    return;
  }
  // While the view is being panned, neither a new press nor a drag reaches the tools.
  if (panning_) return;
  if (in.pressed[kButtonLeft] || in.pressed[kButtonRight]) {
    if (onCell) {
      dragButton_ = in.pressed[kButtonLeft] ? kButtonLeft : kButtonRight;
      dragging_ = true;
      anchorRow_ = row;
      anchorCol_ = col;
      // The cursor moves at the press itself, so MapMouse sees no movement in this turn; the stamp
      // allows for that with the anchor.
      cursorRow_ = row;
      cursorCol_ = col;
      movingSelection_ = false;
      // These change cells while the pointer moves, so their cells are gathered into a stroke and
      // undone as one step. The bucket works once at the press, and the shapes once at the
      // release.
      if (dragButton_ == kButtonRight || tool_ == Tool::Paint || tool_ == Tool::Erase || tool_ == Tool::Stamp)
        model_.BeginStroke();
      if (dragButton_ == kButtonLeft && tool_ == Tool::Select) {
        // A press inside the selection drags its cells; a press outside drops it and begins a new
        // one in MapMouse.
        if (selection_ && selection_->Has(row, col)) movingSelection_ = true;
        else selection_.reset();
      }
      if (dragButton_ == kButtonLeft && tool_ == Tool::Flood) {
        if (selection_ && !selection_->Has(row, col)) Note("the bucket fills within the selection: click inside it");
        else ApplyTool(FloodCells(model_.doc(), row, col, code_, selection_ ? &*selection_ : nullptr));
      }
    } else if (in.pressed[kButtonLeft]) {
      for (const PaletteSlotPlace& slot : palette.slots)
        if (slot.rect.Contains(x, y) && layout_.palette.Contains(x, y)) code_ = slot.code;
      if (palette.allCodes.Contains(x, y)) {
        showAllCodes_ = !showAllCodes_;
        paletteScroll_ = 0;
      }
      for (int t = 0; t < kToolCount; ++t)
        if (layout_.ToolButton(t).Contains(x, y)) ToolKey(static_cast<Tool>(t));
      if (extensionPage_) {
        const int count = static_cast<int>(ReadExtension(model_.doc()).size());
        for (int i = 0; i < count; ++i)
          if (layout_.ExtensionBox(i, panelScroll_).Contains(x, y) && layout_.panel.Contains(x, y))
            BeginEditing(kExtensionItem + i);
      } else {
        const std::vector<int>& items = PanelItems();
        for (size_t i = 0; i < items.size(); ++i)
          if (layout_.ItemBox(static_cast<int>(i)).Contains(x, y)) BeginEditing(items[i]);
        // Only rows that fit the panel can be clicked; F8 reaches the warnings beyond them.
        for (int i = 0; i < static_cast<int>(warnings_.size()) && i < layout_.WarningRows(); ++i)
          if (layout_.WarningRow(i).Contains(x, y)) JumpToWarning(i);
      }
    }
  }
  // Runs in the turn of the press as well, so a click without movement paints its cell. Off the
  // map the drag waits and keeps the last cell it had.
  if (dragging_ && onCell) MapMouse(in, row, col);
  if (dragging_ && !in.down[dragButton_]) {
    if (dragButton_ == kButtonLeft) {
      switch (tool_) {
        case Tool::Fill:
        case Tool::Rect:
        // Must come before dragging_ is cleared: Preview gives the shape only while the drag is
        // under way. Using it here sets the very cells that were shown.
        case Tool::Line: ApplyTool(Preview()); break;
        case Tool::Select:
          // The cells move once, at the release, by the distance from the anchor; until then the
          // map is unchanged.
          if (movingSelection_) MoveSelection(cursorRow_ - anchorRow_, cursorCol_ - anchorCol_);
          break;
        default: break;
      }
    }
    movingSelection_ = false;
    model_.EndStroke();
    dragging_ = false;
    dragButton_ = -1;
  }
}

void EditorSession::MapMouse(const EditorInput& in, int row, int col) {
  (void)in;
  if (dragButton_ == kButtonRight) {
    // Erases whatever tool is chosen and leaves the cursor where the press put it.
    model_.Paint(row, col, kTileEmpty);
    return;
  }
  // Compared before the cursor takes the new position; afterwards it would always be false.
  const bool moved = row != cursorRow_ || col != cursorCol_;
  cursorRow_ = row;
  cursorCol_ = col;
  switch (tool_) {
    case Tool::Paint:
      if (!model_.Paint(row, col, code_) && !model_.problem().empty()) NoteProblem();
      break;
    case Tool::Erase: model_.Paint(row, col, kTileEmpty); break;
    case Tool::Pick: code_ = model_.doc().Cell(row, col); break;
    case Tool::Select:
      if (!movingSelection_) selection_ = Selection{CellRect::Spanning(anchorRow_, anchorCol_, row, col), {}};
      break;
    // On the turn of the press `moved` is false, so the test against the anchor is what lets the
    // first print through.
    case Tool::Stamp:
      // Each cell the pointer enters gets one whole print of the brush.
      if ((moved || (row == anchorRow_ && col == anchorCol_)) && brush_.rows > 0 &&
          !model_.Apply(StampCells(model_.doc(), brush_, row, col)) && !model_.problem().empty())
        NoteProblem();
      break;
    case Tool::Fill:
    case Tool::Rect:
    case Tool::Line:
    case Tool::Flood: break;
  }
}

std::vector<CellEdit> EditorSession::Preview() const {
  // Works out cells without changing the map, so it can be called for drawing each turn as well as
  // for the final edit.
  if (dragging_ && dragButton_ == kButtonLeft) {
    switch (tool_) {
      case Tool::Fill:
      case Tool::Rect:
        return RectCells(CellRect::Spanning(anchorRow_, anchorCol_, cursorRow_, cursorCol_), code_, tool_ == Tool::Fill);
      case Tool::Line: return LineCells(anchorRow_, anchorCol_, cursorRow_, cursorCol_, code_);
      case Tool::Select:
        if (movingSelection_ && selection_) {
          // The selected cells shown where they would land: with the box starting at row 4, the
          // anchor at row 5 and the cursor at row 8, they begin at row 4 + 8 - 5 = 7.
          const Clip moved = CopyCells(model_.doc(), *selection_);
          return StampCells(model_.doc(), moved, selection_->box.row0 + cursorRow_ - anchorRow_,
                            selection_->box.col0 + cursorCol_ - anchorCol_);
        }
        return {};
      default: return {};
    }
  }
  // With no drag under way, the brush is shown at the cell under the pointer.
  if (tool_ == Tool::Stamp && brush_.rows > 0 && hoverRow_ >= 0) return StampCells(model_.doc(), brush_, hoverRow_, hoverCol_);
  return {};
}

// The selected cells, or the cursor's, set to `code`.
std::vector<CellEdit> EditorSession::SelectionCells(int code) const {
  if (!selection_) return {{cursorRow_, cursorCol_, static_cast<int8_t>(code)}};
  std::vector<CellEdit> edits;
  const CellRect& b = selection_->box;
  // The box is cut to the map's present size, so no edit names a cell outside it.
  for (int r = b.row0; r <= std::min(b.row1, model_.doc().rows() - 1); ++r)
    for (int c = b.col0; c <= std::min(b.col1, model_.doc().cols() - 1); ++c)
      if (selection_->Has(r, c)) edits.push_back({r, c, static_cast<int8_t>(code)});
  return edits;
}

CellRect EditorSession::SelectedOrCursor() const {
  return selection_ ? selection_->box : CellRect{cursorRow_, cursorCol_, cursorRow_, cursorCol_};
}

void EditorSession::NoteProblem() {
  if (!model_.problem().empty()) Note(model_.problem());
}

// --- the checker's warnings ---

void EditorSession::RunCheck() {
  // New warnings may appear without any change to the model in this turn, so the redraw is asked
  // for here.
  needsDraw_ = true;
  warnings_ = checker_.Check(model_.doc(), model_.headerRevision());
  // Marks this revision as checked; Turn runs the next check only once the model has moved on from
  // it.
  checkedRevision_ = model_.revision();
  // A shorter list may leave the index beyond its end; -1 makes F8 start over.
  if (currentWarning_ >= static_cast<int>(warnings_.size())) currentWarning_ = -1;
}

// A warning on a map cell puts the cursor there; one on a header item names it.
void EditorSession::JumpToWarning(int index) {
  if (index < 0 || index >= static_cast<int>(warnings_.size())) return;
  currentWarning_ = index;
  const EditorWarning& w = warnings_[static_cast<size_t>(index)];
  const long long row = w.line - static_cast<long long>(model_.doc().Places().firstMapLine);
  // Two columns of text count as one cell: column 5 gives (5 - 1) / 2 = 2.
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
  // Copies the item's value into editText_; the model stays as it is until CommitEditing. Numbers
  // from kExtensionItem up mean fields of the extension block, and one that cannot be edited puts
  // editingItem_ back to -1.
  editingItem_ = item;
  if (item >= kExtensionItem) {
    const std::vector<ExtensionField> fields = ReadExtension(model_.doc());
    const size_t i = static_cast<size_t>(item - kExtensionItem);
    if (i >= fields.size() || !fields[i].editable) {
      editingItem_ = -1;
      Note("the custom flag, the menu style and the skin keyword decide which items follow: edit them in the file");
      return;
    }
    editText_ = fields[i].value;
    caret_ = editText_.size();
    host_.SetTextInput(true);
    return;
  }
  editText_ = item == kItemRows ? std::to_string(model_.doc().rows())
              : item == kItemCols ? std::to_string(model_.doc().cols())
                                  : model_.doc().Item(item);
  caret_ = editText_.size();
  host_.SetTextInput(true);
}

void EditorSession::CommitEditing() {
  // Does nothing when no item is open, so SaveAs and StartPlayTest can call it without asking. A
  // value the model refuses is noted and dropped, and the editing ends all the same.
  if (editingItem_ < 0) return;
  if (editingItem_ >= kExtensionItem) {
    if (!model_.SetExtensionField(editingItem_ - kExtensionItem, editText_)) NoteProblem();
  } else if (editingItem_ == kItemRows || editingItem_ == kItemCols) {
    // The map's size, set directly: the other side keeps its count.
    int count = 0;
    // The whole text must be a number: "12" is taken, while "12a" stops before its end and an
    // empty text gives an error, so both are refused.
    const auto [end, error] = std::from_chars(editText_.data(), editText_.data() + editText_.size(), count);
    const bool rows = editingItem_ == kItemRows;
    if (error != std::errc() || end != editText_.data() + editText_.size())
      Note("the map's size is a whole number");
    else if (!model_.Resize(rows ? count : model_.doc().rows(), rows ? model_.doc().cols() : count))
      NoteProblem();
    // A smaller map may have cut off the cell under the cursor.
    ClampCursor();
  } else if (!model_.SetItem(editingItem_, editText_)) {
    NoteProblem();
  }
  editingItem_ = -1;
  host_.SetTextInput(false);
}

// --- saving and closing ---

FileStamp EditorSession::StampOf(Files& files, const std::string& path) {
  std::string bytes;
  // A file that is missing or cannot be read gives the default stamp. The others are made from the
  // content and not from a file time.
  if (path.empty() || files.ReadFile(path, kMaxGameFileBytes, bytes) != 0) return FileStamp{};
  return FileStamp::Of(bytes);
}

bool EditorSession::Save() {
  Files& files = host_.platform().files;
  // Another editor or program may have written the file since it was read:
  // saving over it without asking would drop that work.
  const FileStamp now = StampOf(files, path_);
  if (now != diskStamp_ &&
      !host_.AskYesNo(FileNameOf(path_) + " was changed on disk after the editor read it (by another program or " +
                      "another editor). Save over those changes? (No keeps them; Ctrl+Shift+S saves elsewhere.)")) {
    Note("not saved: " + FileNameOf(path_) + " changed on disk");
    return false;
  }
  return WriteTo(path_);
}

// The model is marked saved and the stamps are renewed only after the write went through; when it
// throws, the unsaved state stays and the result is false.
bool EditorSession::WriteTo(const std::string& path) {
  try {
    // Serialized once, so that the stamp below is taken from exactly the bytes written.
    const std::string bytes = model_.doc().Serialize();
    WriteEditedFile(host_.platform().files, path, bytes);
    host_.platform().host.NoteFile("write", path);
    model_.MarkSaved();  // which ends a stroke under way: the rest of it is a step of its own
    if (dragging_) model_.BeginStroke();
    diskStamp_ = seenStamp_ = FileStamp::Of(bytes);
    // During a save under another name path_ is still the old file here; SaveAs calls Rebase again
    // once it has changed.
    checker_.Rebase(host_.platform(), path_, model_.doc());
    RunCheck();
    Note("saved " + FileNameOf(path));
    return true;
  } catch (const RuntimeFailure& f) {
    Note("cannot save " + path + ": " + f.description + "; Ctrl+Shift+S saves into another folder");
    host_.platform().dialogs.ShowMessage("cannot save " + path + ":\n" + f.description +
                                             "\n\nSave As (Ctrl+Shift+S) writes the game into another folder.",
                                         "Quorvelin editor", MessageIcon::Warning);
    return false;
  }
}

namespace {
// A name the game file gives that stays inside its folder: no absolute path, no "..".
bool StaysInFolder(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  std::string part;
  // Runs one step past the end, so the last part is tested like the others: "a/.." is refused,
  // while "a..b" passes because only a whole part counts.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (part == "..") return false;
      part.clear();
    } else {
      part += name[i];
    }
  }
  return true;
}
}  // namespace

// The files the game names are copied first, then the game is written, and only then do path_ and
// folder_ change. When the dialog is left or a write fails, the session stays with the old file.
bool EditorSession::SaveAs() {
  // An item still being typed may name one of the files to copy, so it is committed before the
  // names are read.
  CommitEditing();
  const std::string target = host_.AskSaveAsPath(folder_, FileNameOf(path_));
  if (target.empty()) return false;
  const size_t cut = target.rfind('/');
  const std::string folder = cut == std::string::npos ? "./" : target.substr(0, cut + 1);
  Files& files = host_.platform().files;
  // The files the game names come along; a file of the same name already there stays.
  const GameDocument& doc = model_.doc();
  std::vector<std::string> kept, missing;
  for (int item : {kItemTileset, kItemJumpSound, kItemStompSound, kItemClearSound, kItemMissSound, kItemTune}) {
    const std::string& name = doc.Item(item);
    if (name.empty() || (item == kItemTune && LowerAscii(name) == kNoTuneName)) continue;
    if (!StaysInFolder(name)) {
      missing.push_back(name);
      continue;
    }
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::string to = folder + relative;
    // In the same folder there is nothing to copy, and only a file found in another folder is
    // reported as kept.
    if (folder == folder_ || files.Exists(to)) {
      if (folder != folder_) kept.push_back(name);
      continue;
    }
    std::string bytes;
    if (!ReadEditedFile(files, ResolveGamePath(files, folder_ + name), bytes)) {
      missing.push_back(name);
      continue;
    }
    try {
      // Makes each folder on the way: for "snd/fx/a.wav" first "snd", then "snd/fx". A folder that
      // could not be made shows up when the write after it fails.
      for (size_t at = relative.find('/'); at != std::string::npos; at = relative.find('/', at + 1))
        files.MakeFolder(folder + relative.substr(0, at));
      WriteEditedFile(files, to, bytes);
      host_.platform().host.NoteFile("write", to);
    } catch (const RuntimeFailure& f) {
      Note("cannot write " + to + ": " + f.description);
      return false;
    }
  }
  if (!WriteTo(target)) return false;
  path_ = target;
  folder_ = folder;
  checker_.Rebase(host_.platform(), path_, model_.doc());
  RunCheck();
  tilesetStamp_ = StampOf(files, TilesetPath());
  host_.SetWindowTitle(FileNameOf(path_) + " - Quorvelin editor");
  Platform p = host_.platform();
  if (host_.KeepsRecentGames()) RememberRecentGame(p, files.AbsolutePath(path_));
  std::string note = "saved as " + path_;
  if (!kept.empty()) note += "; kept the folder's own " + kept.front() + (kept.size() > 1 ? " and others" : "");
  if (!missing.empty()) note += "; not copied: " + missing.front() + (missing.size() > 1 ? " and others" : "");
  Note(note);
  return true;
}

void EditorSession::AskOpen() {
  const std::string chosen = host_.platform().dialogs.AskOpenFile(
      "Open a Game to Edit", "Quorvelin games (*.qvg)", "*.qvg", folder_, "Game archives (*.zip;*.lzh)", "*.zip;*.lzh;*.lha");
  // Unsaved changes are asked about only after a game was chosen, so leaving the dialog costs
  // nothing.
  if (chosen.empty() || !AskToClose()) return;
  // The session does not open the game itself: it ends, EditOne hands openNext_ back, and
  // RunEditor starts a new session with it.
  openNext_ = chosen;
  ended_ = true;
}

void EditorSession::AskRecent() {
  Platform p = host_.platform();
  std::vector<std::string> games = RecentGames(p);
  const std::string here = p.files.AbsolutePath(path_);
  // The game being edited is taken off the list, compared by its absolute path.
  games.erase(std::remove(games.begin(), games.end(), here), games.end());
  if (games.empty()) {
    Note("no other game was edited lately");
    return;
  }
  const std::string chosen = p.dialogs.AskChoice("Recent games", "Open which game?", games);
  if (chosen.empty() || !AskToClose()) return;
  openNext_ = chosen;
  ended_ = true;
}

// The game file or its tileset changed on disk while the editor has it open.
void EditorSession::WatchDisk() {
  Files& files = host_.platform().files;
  const FileStamp tileset = StampOf(files, TilesetPath());
  if (tileset != tilesetStamp_) {
    // Stored before the picture is loaded, so one that fails is not tried again until its content
    // changes. A header edit that names another tileset is noticed by the same comparison.
    tilesetStamp_ = tileset;
    try {
      host_.platform().pictures.LoadPicture(folder_ + model_.doc().Item(kItemTileset), sheet_);
      tiles_.Clear();
      Note("the tileset changed on disk and was read again");
    } catch (const RuntimeFailure& f) {
      Note("the tileset changed on disk and cannot be shown: " + f.description);
    }
    needsDraw_ = true;
  }
  const FileStamp now = StampOf(files, path_);
  // A file that has vanished is passed over; the question comes only for content that can be read.
  if (now == seenStamp_ || !now.present) return;
  seenStamp_ = now;  // asked once for each new content
  const std::string question = FileNameOf(path_) + " was changed on disk. Read it again?" +
                               (model_.dirty() ? " Your unsaved changes would be lost." : "");
  if (!host_.AskYesNo(question)) {
    Note(FileNameOf(path_) + " changed on disk; a save asks before writing over it");
    return;
  }
  std::string bytes, error;
  std::optional<GameDocument> doc;
  if (ReadEditedFile(files, path_, bytes)) doc = GameDocument::Parse(bytes, error);
  if (!doc) {
    Note(FileNameOf(path_) + " on disk is no game file the editor can open" + (error.empty() ? "" : ": " + error));
    return;
  }
  // A new model starts with the default budget, so the present one is carried over. droppedSeen_
  // is matched to the new counter, or Turn would report dropped steps that never were.
  const size_t budget = model_.undoBudget();
  model_ = EditorModel(std::move(*doc));
  model_.SetUndoBudget(budget);
  droppedSeen_ = model_.droppedSteps();
  // Taken from the bytes that were parsed, since the file may have changed again while the
  // question was open.
  diskStamp_ = FileStamp::Of(bytes);
  selection_.reset();
  ClampCursor();
  checker_.Rebase(host_.platform(), path_, model_.doc());
  RunCheck();
  tiles_.Clear();
  Note("read " + FileNameOf(path_) + " again");
}

// True means the session may end. A save that fails, or that the user declines because the file
// changed on disk, gives false and keeps the editor open.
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
  // The play-test reads the game as it is held, unsaved items and tune
  // included, and writes only into its own memory: a quick save in it never
  // reaches the player's save of the game.
  Platform p = host_.platform();
  // Game, files and host stay in local pointers until the stage has started; a return or an
  // exception before that leaves playGame_ empty and the editor as it was.
  auto files = std::make_unique<PlayTestFiles>(p.files, path_, model_.doc().Serialize());
  auto host = std::make_unique<PlayTestHost>(p.host);
  auto game = std::make_unique<Game>(Platform{p.window, p.input, p.dialogs, p.sound, p.pictures, *files, *host});
  SetStartValues(*game);
  // The user's own keys and sound switches, as the player would start with them.
  ReadConfiguration(*game, "the play-test uses the default settings");
  game->g.autoStartGame.clear();
  LoadGameFile(*game, path_);
  GameGlobals& g = game->g;
  if (!g.gameLoaded) {
    Note("the game does not load: play-test needs a loadable file");
    return;
  }
  if (fromCursor) {
    // Cells become map pixels, 32 to a cell: column 5 gives 160. This has to come after the
    // loading and before StartStage.
    g.startX = static_cast<Integer>(cursorCol_ * kTileSize);
    g.startY = static_cast<Integer>(cursorRow_ * kTileSize);
  }
  p.input.SetPadBindings(BindingsOf(g));
  playFailure_.clear();
  if (!StartStage(*game, false)) return;
  g.mode = ModePlay;
  playFiles_ = std::move(files);
  playHost_ = std::move(host);
  playGame_ = std::move(game);
  Note(fromCursor ? "play-test from the cursor: Escape returns" : "play-test: Escape returns");
}

// Escape is looked for before the frame runs, so it ends the play-test without the stage running
// another frame.
void EditorSession::PlayTurn(const EditorInput& in) {
  if (std::find(in.keys.begin(), in.keys.end(), kVkEscape) != in.keys.end()) {
    EndPlayTest();
    return;
  }
  Game& game = *playGame_;
  RunModeScreen(game);  // the stage, its pause and its result, as the player runs them
  game.g.frameCount += 1;
  // A failed frame may have drawn nothing: the view says why instead of showing a black box.
  playFailure_ = playHost_->TakeFailure();
  // The stage is over once the game would go back to its title menu.
  if (game.g.mode == ModeTitle || game.g.mode == ModeQuit || game.g.mode == ModeOptions) EndPlayTest();
}

void EditorSession::ShowFailure(const RuntimeFailure& failure) {
  // Called by EditOne when a turn threw. That turn never reached its drawing, so the view is drawn
  // here, and drawn_ makes EditOne present it.
  Note("that did not work: " + std::to_string(failure.number) + " " + failure.description);
  // A play-test that failed to start may have given the window the game's title.
  if (!playGame_) host_.SetWindowTitle(FileNameOf(path_) + " - Quorvelin editor");
  DrawEditor(*this, window_, host_.platform());
  drawn_ = true;
}

void EditorSession::EndPlayTest() {
  if (!playGame_) return;
  // The music needs the game to close it, and the game was built on the files and the host, so the
  // three go in that order. Calling this with no play-test running does nothing.
  if (playGame_->g.bgmLoaded) CloseBgm(*playGame_);
  playGame_.reset();
  playFiles_.reset();
  playHost_.reset();
  playFailure_.clear();
  host_.SetWindowTitle(FileNameOf(path_) + " - Quorvelin editor");
  Note("back from the play-test");
}

}  // namespace qv
