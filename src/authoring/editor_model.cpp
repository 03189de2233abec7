/*
 * Applies edits to a map document and keeps the history that undoes and redoes them. Edits are
 * checked first, then carried out and recorded as a Change, which is pushed onto the undo stack;
 * undoing and redoing move it between the two stacks and replay it backward or forward. The start
 * counts, the revision numbers and the byte total of the history must be updated with each such
 * move, since limits and the memory budget are judged from them alone. Cells painted during a
 * stroke gather in one open Change, which has to be closed before the map's shape or a header item
 * changes.
 */
#include "authoring/editor_model.h"

#include <charconv>

#include <algorithm>

#include "authoring/editor_extension.h"
#include "core/rules.h"
#include "platform/text_codec.h"

namespace qv {

const char* ToolName(Tool tool) {
  switch (tool) {
    case Tool::Paint: return "paint";
    case Tool::Erase: return "erase";
    case Tool::Fill: return "fill";
    case Tool::Pick: return "pick";
    case Tool::Select: return "select";
    case Tool::Flood: return "flood";
    case Tool::Line: return "line";
    case Tool::Rect: return "rect";
    case Tool::Stamp: return "stamp";
  }
  return "?";
}

// The starts are counted once here; from then on the totals follow each cell change through Count,
// so a cell written to the document without it would falsify the limits.
EditorModel::EditorModel(GameDocument doc) : doc_(std::move(doc)) {
  for (int r = 0; r < doc_.rows(); ++r) {
    const int8_t* row = doc_.RowCells(r);
    for (int c = 0; c < doc_.cols(); ++c) Count(row[c], 1);
  }
}

// The saved state is remembered as an undo depth. Saved at depth 3, one undo gives 2 and the map
// is dirty; a redo gives 3 and it is clean again. Cells of an open stroke are not on the stack
// yet, so they are asked for separately.
bool EditorModel::dirty() const {
  return !savedReachable_ || undo_.size() != savedDepth_ || (stroke_ && !stroke_->cells.empty());
}

void EditorModel::SetUndoBudget(size_t bytes) {
  undoBudget_ = bytes;
  KeepWithinBudget();
}

// Counts reserved capacity, not used size, and descends into the parts of a group. The result can
// change when Apply refills a line, so a step is measured again after it is replayed.
size_t EditorModel::BytesOf(const Change& change) {
  size_t bytes = sizeof(Change) + change.cells.capacity() * sizeof(CellChange) + change.line.capacity() +
                 change.before.capacity() + change.after.capacity();
  for (const Change& part : change.parts) bytes += BytesOf(part);
  return bytes;
}

void EditorModel::KeepWithinBudget() {
  // Redo steps go first: they are the furthest from what the user sees.
  while (historyBytes_ > undoBudget_ && !redo_.empty()) {
    // The front of the redo stack is the step furthest ahead. With 2 steps to undo and 3 to redo,
    // it leads to depth 5, so a save made at depth 5 is lost with it.
    if (savedDepth_ >= undo_.size() + redo_.size()) savedReachable_ = false;  // it was the step dropped
    historyBytes_ -= BytesOf(redo_.front());
    redo_.pop_front();
    ++droppedSteps_;
  }
  // The newest undo step stays even when it alone exceeds the budget. Each step dropped from the
  // old end moves the remaining depths down by one, so a saved depth of 4 becomes 3.
  while (historyBytes_ > undoBudget_ && undo_.size() > 1) {
    historyBytes_ -= BytesOf(undo_.front());
    undo_.pop_front();
    ++droppedSteps_;
    // The saved state lay before the dropped step: it can no longer be reached.
    if (savedDepth_ == 0) savedReachable_ = false;
    else --savedDepth_;
  }
}

// No undo depth counts as saved after this, until MarkSaved sets a new one.
void EditorModel::MarkUnsaved() { savedReachable_ = false; }

void EditorModel::MarkSaved() {
  EndStroke();  // the cells saved are one step of their own, so undoing them makes the map differ from the file
  savedDepth_ = undo_.size();
  savedReachable_ = true;
}

int EditorModel::startCount(int code) const {
  switch (code) {
    case kTilePlayerStart: return players_;
    case kTileBouncerStart: return bouncers_;
    case kTileWalkerStart: return walkers_;
    default: return 0;
  }
}

void EditorModel::Count(int8_t code, int delta) {
  if (code == kTilePlayerStart) players_ += delta;
  else if (code == kTileBouncerStart) bouncers_ += delta;
  else if (code == kTileWalkerStart) walkers_ += delta;
}

// Returns false so that a caller can refuse in one statement. A filled problem_ is also what tells
// a refusal from an edit that merely changed nothing.
bool EditorModel::Refuse(const std::string& why) {
  problem_ = why;
  return false;
}

// Tests the total before the new start is counted. SetCellTracked has by then ruled out an equal
// code, so the cell being replaced is never one of the same kind that would free a place.
bool EditorModel::CanHold(int code, int extra) {
  if (code == kTileBouncerStart && bouncers_ + extra > kMaxBouncers)
    return Refuse("a map holds at most " + std::to_string(kMaxBouncers) + " bouncers");
  if (code == kTileWalkerStart && walkers_ + extra > kMaxWalkers)
    return Refuse("a map holds at most " + std::to_string(kMaxWalkers) + " walkers");
  return true;
}

// False has two meanings: with problem_ empty the cell lies outside the map or already holds the
// code, with problem_ set the change was refused. Callers therefore clear problem_ beforehand.
bool EditorModel::SetCellTracked(int row, int col, int8_t code, std::vector<CellChange>& into) {
  if (row < 0 || col < 0 || row >= doc_.rows() || col >= doc_.cols()) return false;
  int8_t before = doc_.Cell(row, col);
  if (before == code) return false;
  if ((code == kTilePlayerStart || code == kTileBouncerStart || code == kTileWalkerStart) && row > kLastStartRow)
    return Refuse("a start must lie within the first " + std::to_string(kLastStartRow + 1) + " rows");
  if (!CanHold(code, 1)) return false;
  Count(before, -1);
  Count(code, 1);
  doc_.SetCell(row, col, code);
  ++revision_;
  into.push_back(CellChange{row, col, before, code});
  return true;
}

// Expects a change already carried out on the document; it only records it. Saved at depth 5 and
// undone to 3, a new edit makes depth 4, and a later depth 5 would be another map, which is why
// the flag is needed besides the number.
void EditorModel::Push(Change change) {
  // A new change after undoing past the saved state makes it unreachable.
  if (undo_.size() < savedDepth_) savedReachable_ = false;
  for (const Change& undone : redo_) historyBytes_ -= BytesOf(undone);
  redo_.clear();
  historyBytes_ += BytesOf(change);
  undo_.push_back(std::move(change));
  KeepWithinBudget();
}

// A second call while a stroke is open continues that stroke.
void EditorModel::BeginStroke() {
  if (!stroke_) stroke_ = Change{};
}

// A stroke that changed no cell leaves no undo step and keeps the redo steps. Closing it before a
// line is added or removed matters because its recorded rows and columns hold only for the present
// shape.
void EditorModel::EndStroke() {
  if (!stroke_) return;
  Change done = std::move(*stroke_);
  stroke_.reset();
  if (!done.cells.empty()) Push(std::move(done));
}

bool EditorModel::Paint(int row, int col, int code) {
  problem_.clear();
  // Checked before the cast to int8_t, where 300 would wrap to 44 and pass for a valid code.
  if (code < kMinCode || code > kMaxCode) return Refuse("no such tile code");
  if (stroke_) return SetCellTracked(row, col, static_cast<int8_t>(code), stroke_->cells);
  Change change;
  if (!SetCellTracked(row, col, static_cast<int8_t>(code), change.cells)) return false;
  Push(std::move(change));
  return true;
}

// Clips the rectangle to the map: with 10 rows, rows 8 to 14 become 8 to 9, while 12 to 14 become
// 12 to 9 and nothing is filled. Corners given in reverse order also fill nothing.
bool EditorModel::Fill(const CellRect& rect, int code) {
  problem_.clear();
  if (code < kMinCode || code > kMaxCode) return Refuse("no such tile code");
  CellRect r = rect;
  r.row0 = std::max(0, r.row0);
  r.col0 = std::max(0, r.col0);
  r.row1 = std::min(r.row1, doc_.rows() - 1);
  r.col1 = std::min(r.col1, doc_.cols() - 1);
  if (r.row0 > r.row1 || r.col0 > r.col1) return false;
  return Apply(RectCells(r, code, true));
}

Clip EditorModel::Copy(const CellRect& rect) const { return CopyCells(doc_, Selection{rect, {}}); }

bool EditorModel::Paste(const Clip& clip, int row, int col) { return Apply(StampCells(doc_, clip, row, col)); }

bool EditorModel::Apply(const std::vector<CellEdit>& edits) {
  problem_.clear();
  // Within a stroke the cells join it; each call is still all or nothing.
  Change change;
  std::vector<CellChange>& into = stroke_ ? stroke_->cells : change.cells;
  // Cells before this mark belong to earlier calls of the same stroke and must survive a refusal
  // here.
  const size_t mark = into.size();
  for (const CellEdit& e : edits) {
    // A cell outside the map or already right is skipped; only a refusal, which fills problem_,
    // goes on to the rollback.
    if (SetCellTracked(e.row, e.col, e.code, into) || problem_.empty()) continue;
    // Refused: the cells set so far are put back, newest first.
    for (size_t i = into.size(); i-- > mark;) {
      Count(into[i].after, -1);
      Count(into[i].before, 1);
      doc_.SetCell(into[i].row, into[i].col, into[i].before);
    }
    into.resize(mark);
    ++revision_;
    return false;
  }
  if (into.size() == mark) return false;
  if (!stroke_) Push(std::move(change));
  return true;
}

bool EditorModel::AddLine(Edge edge) {
  switch (edge) {
    case Edge::Top: return InsertRow(0);
    case Edge::Bottom: return InsertRow(doc_.rows());
    case Edge::Left: return InsertCol(0);
    case Edge::Right: return InsertCol(doc_.cols());
  }
  return false;
}

bool EditorModel::RemoveLine(Edge edge) {
  switch (edge) {
    case Edge::Top: return RemoveRow(0);
    case Edge::Bottom: return RemoveRow(doc_.rows() - 1);
    case Edge::Left: return RemoveCol(0);
    case Edge::Right: return RemoveCol(doc_.cols() - 1);
  }
  return false;
}

// True means refused, the reverse of the other checks. Only the last row allowed to hold starts
// can cross the limit when a row is inserted at or above it, so that row alone is scanned.
bool EditorModel::RefuseStartPushedDown(int at) {
  if (at > kLastStartRow || doc_.rows() <= kLastStartRow) return false;
  const int8_t* cells = doc_.RowCells(kLastStartRow);
  for (int c = 0; c < doc_.cols(); ++c)
    if (cells[c] == kTilePlayerStart || cells[c] == kTileBouncerStart || cells[c] == kTileWalkerStart)
      return !Refuse("a start in row " + std::to_string(kLastStartRow) + " would be pushed past the last row starts may use");
  return false;
}

bool EditorModel::InsertRow(int at) {
  problem_.clear();
  EndStroke();
  if (at < 0 || at > doc_.rows()) return Refuse("no such row");
  if (doc_.rows() >= kMaxRows) return Refuse("a map has at most " + std::to_string(kMaxRows) + " rows");
  if (RefuseStartPushedDown(at)) return false;
  Change change;
  change.kind = Change::AddRow;
  change.at = at;
  change.line.assign(static_cast<size_t>(doc_.cols()), 0);
  Apply(change, true);
  Push(std::move(change));
  return true;
}

bool EditorModel::InsertCol(int at) {
  problem_.clear();
  EndStroke();
  if (at < 0 || at > doc_.cols()) return Refuse("no such column");
  if (doc_.cols() >= kMaxMapColumns) return Refuse("a map has at most " + std::to_string(kMaxMapColumns) + " columns");
  Change change;
  change.kind = Change::AddCol;
  change.at = at;
  change.line.assign(static_cast<size_t>(doc_.rows()), 0);
  Apply(change, true);
  Push(std::move(change));
  return true;
}

bool EditorModel::RemoveRow(int at) {
  problem_.clear();
  EndStroke();
  if (doc_.rows() <= 1) return Refuse("a map has at least one row");
  if (at < 0 || at >= doc_.rows()) return Refuse("no such row");
  Change change;
  change.kind = Change::RemoveRow;
  change.at = at;
  // Must run before Push: it moves the removed cells into the change, where undo finds them and
  // Push counts their bytes.
  Apply(change, true);
  Push(std::move(change));
  return true;
}

bool EditorModel::RemoveCol(int at) {
  problem_.clear();
  EndStroke();
  if (doc_.cols() <= 1) return Refuse("a map has at least one column");
  if (at < 0 || at >= doc_.cols()) return Refuse("no such column");
  Change change;
  change.kind = Change::RemoveCol;
  change.at = at;
  Apply(change, true);
  Push(std::move(change));
  return true;
}

bool EditorModel::BorderIsWalls() const {
  const int rows = doc_.rows(), cols = doc_.cols();
  for (int c = 0; c < cols; ++c)
    if (doc_.Cell(0, c) != kTileWall || doc_.Cell(rows - 1, c) != kTileWall) return false;
  for (int r = 0; r < rows; ++r)
    if (doc_.Cell(r, 0) != kTileWall || doc_.Cell(r, cols - 1) != kTileWall) return false;
  return true;
}

// The limits are tested up front because the parts go straight to Apply, which checks none. Lines
// are removed and added at the bottom and right, so existing cells keep their positions. All parts
// form one group and thus one undo step.
bool EditorModel::Resize(int rows, int cols) {
  problem_.clear();
  EndStroke();
  if (rows < 1 || cols < 1) return Refuse("a map has at least one row and one column");
  if (rows > kMaxRows) return Refuse("a map has at most " + std::to_string(kMaxRows) + " rows");
  if (cols > kMaxMapColumns) return Refuse("a map has at most " + std::to_string(kMaxMapColumns) + " columns");
  if (rows == doc_.rows() && cols == doc_.cols()) return false;
  // Read before any line goes, since the resizing itself alters the border.
  const bool walled = BorderIsWalls();
  // The parts are applied as they are made, and undone at once should none be wanted.
  Change group;
  group.kind = Change::Group;
  auto step = [&](Change part) {
    Apply(part, true);
    group.parts.push_back(std::move(part));
  };
  while (doc_.rows() > rows) {
    Change part;
    part.kind = Change::RemoveRow;
    part.at = doc_.rows() - 1;
    step(std::move(part));
  }
  while (doc_.cols() > cols) {
    Change part;
    part.kind = Change::RemoveCol;
    part.at = doc_.cols() - 1;
    step(std::move(part));
  }
  if (doc_.cols() < cols) {
    // Whole columns at once: one pass over the rows each.
    while (doc_.cols() < cols) {
      Change part;
      part.kind = Change::AddCol;
      part.at = doc_.cols();
      part.line.assign(static_cast<size_t>(doc_.rows()), 0);
      step(std::move(part));
    }
  }
  while (doc_.rows() < rows) {
    Change part;
    part.kind = Change::AddRow;
    part.at = doc_.rows();
    part.line.assign(static_cast<size_t>(doc_.cols()), 0);
    step(std::move(part));
  }
  if (walled) {
    Change border;
    std::vector<CellEdit> ring = RectCells(CellRect{0, 0, rows - 1, cols - 1}, kTileWall, false);
    // SetCellTracked changes the document as it records, so this part joins the group without
    // passing through step. Former border walls that now lie inside a grown map are not cleared.
    for (const CellEdit& e : ring) SetCellTracked(e.row, e.col, e.code, border.cells);
    if (!border.cells.empty()) group.parts.push_back(std::move(border));
  }
  ++revision_;
  Push(std::move(group));
  return true;
}

// The row and column counts are refused here, as they change with the map's shape. The value is
// kept as text, so "07" replacing "7" counts as a change.
bool EditorModel::SetItem(int item, const std::string& utf8) {
  problem_.clear();
  EndStroke();
  if (item < 0 || item >= kHeaderItems || item == kItemRows || item == kItemCols) return Refuse("not an item to edit");
  // A text item cannot hold a quote or a line end: the file could not say where it ends.
  std::string value;
  for (char ch : utf8)
    if (ch != '"' && ch != '\r' && ch != '\n') value += ch;
  if (IsNumberItem(item)) {
    // An optional '-' and digits, nothing else; a conversion that cannot throw, since no turn guard is needed here.
    long number = 0;
    const char* end = value.data() + value.size();
    auto [stop, error] = std::from_chars(value.data(), end, number);
    // An empty text gives a conversion error, "12a" stops before its end, and "+5" fails because
    // from_chars accepts no plus sign.
    if (error != std::errc() || stop != end || number < -32768 || number > 32767)
      return Refuse(std::string(HeaderItemOf(item).title) + " must be a whole number from -32768 to 32767");
  }
  if (value == doc_.Item(item)) return false;
  std::string encoded;
  if (doc_.encoding() == TextEncoding::Cp932 && !Utf8ToCp932(value, encoded))
    return Refuse(std::string(HeaderItemOf(item).title) + " holds a character code page 932 lacks, which this file is written in");
  Change change;
  change.kind = Change::Item;
  change.item = item;
  change.before = doc_.Item(item);
  change.after = value;
  Apply(change, true);
  Push(std::move(change));
  return true;
}

bool EditorModel::SetExtensionField(int index, const std::string& utf8) {
  problem_.clear();
  EndStroke();
  // A failure puts its reason in problem_ directly. The change then keeps the whole block before
  // and after, so undoing restores its exact bytes.
  std::optional<std::string> rest = WithExtensionField(doc_, index, utf8, problem_);
  if (!rest) return false;
  if (*rest == doc_.Rest()) return false;
  Change change;
  change.kind = Change::Rest;
  change.before = doc_.Rest();
  change.after = std::move(*rest);
  Apply(change, true);
  Push(std::move(change));
  return true;
}

// Replays a recorded change without checking limits or touching the stacks. The change is not
// const because a removed line is stored back into it.
void EditorModel::Apply(Change& change, bool forward) {
  ++revision_;
  // The checker reads the extension block with the header.
  if (change.kind == Change::Item || change.kind == Change::Rest) ++headerRevision_;
  switch (change.kind) {
    case Change::Cells:
      if (forward) {
        for (const CellChange& c : change.cells) {
          Count(doc_.Cell(c.row, c.col), -1);
          Count(c.after, 1);
          doc_.SetCell(c.row, c.col, c.after);
        }
      } else {
        // Backward, so a cell painted 0 to 3 and then to 5 returns to 3 and then to 0; in forward
        // order it would end at 3.
        for (auto it = change.cells.rbegin(); it != change.cells.rend(); ++it) {
          Count(doc_.Cell(it->row, it->col), -1);
          Count(it->before, 1);
          doc_.SetCell(it->row, it->col, it->before);
        }
      }
      break;
    case Change::AddRow:
    case Change::RemoveRow:
      // Redoing an addition and undoing a removal both insert; the other two cases remove.
      if ((change.kind == Change::AddRow) == forward) {
        for (int8_t code : change.line) Count(code, 1);
        doc_.InsertRow(change.at, change.line, change.origin);
      } else {
        // The origin is taken along with the cells so that putting the row back ties it to its
        // file line again.
        change.line = doc_.RemoveRow(change.at, &change.origin);
        for (int8_t code : change.line) Count(code, -1);
      }
      break;
    case Change::AddCol:
    case Change::RemoveCol:
      if ((change.kind == Change::AddCol) == forward) {
        for (int8_t code : change.line) Count(code, 1);
        doc_.InsertCol(change.at, change.line);
      } else {
        change.line = doc_.RemoveCol(change.at);
        for (int8_t code : change.line) Count(code, -1);
      }
      break;
    case Change::Item: doc_.SetItem(change.item, forward ? change.after : change.before); break;
    case Change::Rest: doc_.SetRest(forward ? change.after : change.before); break;
    case Change::Group:
      // Each part's position fits the shape left by the parts before it, so undoing has to start
      // from the last.
      if (forward)
        for (Change& part : change.parts) Apply(part, true);
      else
        for (auto it = change.parts.rbegin(); it != change.parts.rend(); ++it) Apply(*it, false);
      break;
  }
}

// An open stroke is closed first and so becomes the step undone.
bool EditorModel::Undo() {
  EndStroke();
  if (undo_.empty()) return false;
  Change change = std::move(undo_.back());
  undo_.pop_back();
  historyBytes_ -= BytesOf(change);
  Apply(change, false);  // a removed line comes back into the change
  historyBytes_ += BytesOf(change);
  redo_.push_back(std::move(change));
  KeepWithinBudget();
  return true;
}

// If an open stroke holds cells, closing it pushes a new change, which empties the redo stack, and
// there is nothing left to redo.
bool EditorModel::Redo() {
  EndStroke();
  if (redo_.empty()) return false;
  Change change = std::move(redo_.back());
  redo_.pop_back();
  historyBytes_ -= BytesOf(change);
  Apply(change, true);
  historyBytes_ += BytesOf(change);
  undo_.push_back(std::move(change));
  KeepWithinBudget();
  return true;
}

}  // namespace qv
