#include "authoring/editor_model.h"

#include <charconv>

#include <algorithm>

#include "core/rules.h"

namespace qv {

const char* ToolName(Tool tool) {
  switch (tool) {
    case Tool::Paint: return "paint";
    case Tool::Erase: return "erase";
    case Tool::Fill: return "fill";
    case Tool::Pick: return "pick";
    case Tool::Select: return "select";
  }
  return "?";
}

CellRect CellRect::Spanning(int r0, int c0, int r1, int c1) {
  return CellRect{std::min(r0, r1), std::min(c0, c1), std::max(r0, r1), std::max(c0, c1)};
}

EditorModel::EditorModel(GameDocument doc) : doc_(std::move(doc)) {
  for (int r = 0; r < doc_.rows(); ++r) {
    const int8_t* row = doc_.RowCells(r);
    for (int c = 0; c < doc_.cols(); ++c) Count(row[c], 1);
  }
}

bool EditorModel::dirty() const { return !savedReachable_ || undo_.size() != savedDepth_ || stroke_.has_value(); }

void EditorModel::MarkUnsaved() { savedReachable_ = false; }

void EditorModel::MarkSaved() {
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

bool EditorModel::Refuse(const std::string& why) {
  problem_ = why;
  return false;
}

bool EditorModel::CanHold(int code, int extra) {
  if (code == kTileBouncerStart && bouncers_ + extra > kMaxBouncers)
    return Refuse("a map holds at most " + std::to_string(kMaxBouncers) + " bouncers");
  if (code == kTileWalkerStart && walkers_ + extra > kMaxWalkers)
    return Refuse("a map holds at most " + std::to_string(kMaxWalkers) + " walkers");
  return true;
}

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

void EditorModel::Push(Change change) {
  // A new change after undoing past the saved state makes it unreachable.
  if (undo_.size() < savedDepth_) savedReachable_ = false;
  undo_.push_back(std::move(change));
  redo_.clear();
}

void EditorModel::BeginStroke() {
  if (!stroke_) stroke_ = Change{};
}

void EditorModel::EndStroke() {
  if (!stroke_) return;
  Change done = std::move(*stroke_);
  stroke_.reset();
  if (!done.cells.empty()) Push(std::move(done));
}

bool EditorModel::Paint(int row, int col, int code) {
  problem_.clear();
  if (code < kMinCode || code > kMaxCode) return Refuse("no such tile code");
  if (stroke_) return SetCellTracked(row, col, static_cast<int8_t>(code), stroke_->cells);
  Change change;
  if (!SetCellTracked(row, col, static_cast<int8_t>(code), change.cells)) return false;
  Push(std::move(change));
  return true;
}

bool EditorModel::Fill(const CellRect& rect, int code) {
  problem_.clear();
  EndStroke();
  Change change;
  CellRect r = rect;
  r.row1 = std::min(r.row1, doc_.rows() - 1);
  r.col1 = std::min(r.col1, doc_.cols() - 1);
  for (int row = std::max(0, r.row0); row <= r.row1; ++row)
    for (int col = std::max(0, r.col0); col <= r.col1; ++col)
      if (!SetCellTracked(row, col, static_cast<int8_t>(code), change.cells) && !problem_.empty()) break;
  if (change.cells.empty()) return false;
  Push(std::move(change));
  return true;
}

Clip EditorModel::Copy(const CellRect& rect) const {
  Clip clip;
  clip.rows = rect.rows();
  clip.cols = rect.cols();
  clip.codes.reserve(static_cast<size_t>(clip.rows) * clip.cols);
  for (int r = rect.row0; r <= rect.row1; ++r)
    for (int c = rect.col0; c <= rect.col1; ++c)
      clip.codes.push_back(r < doc_.rows() && c < doc_.cols() ? doc_.Cell(r, c) : int8_t(0));
  return clip;
}

bool EditorModel::Paste(const Clip& clip, int row, int col) {
  problem_.clear();
  EndStroke();
  Change change;
  for (int r = 0; r < clip.rows; ++r)
    for (int c = 0; c < clip.cols; ++c)
      SetCellTracked(row + r, col + c, clip.codes[static_cast<size_t>(r) * clip.cols + c], change.cells);
  if (change.cells.empty()) return false;
  Push(std::move(change));
  return true;
}

bool EditorModel::AddLine(Edge edge) {
  problem_.clear();
  EndStroke();
  Change change;
  if (edge == Edge::Top || edge == Edge::Bottom) {
    if (doc_.rows() >= kMaxRows) return Refuse("a map has at most " + std::to_string(kMaxRows) + " rows");
    change.kind = Change::AddRow;
    change.at = edge == Edge::Top ? 0 : doc_.rows();
  } else {
    if (doc_.cols() >= kMaxMapColumns) return Refuse("a map has at most " + std::to_string(kMaxMapColumns) + " columns");
    change.kind = Change::AddCol;
    change.at = edge == Edge::Left ? 0 : doc_.cols();
  }
  change.line.assign(static_cast<size_t>(change.kind == Change::AddRow ? doc_.cols() : doc_.rows()), 0);
  Apply(change, true);
  Push(std::move(change));
  return true;
}

bool EditorModel::RemoveLine(Edge edge) {
  problem_.clear();
  EndStroke();
  Change change;
  if (edge == Edge::Top || edge == Edge::Bottom) {
    if (doc_.rows() <= 1) return Refuse("a map has at least one row");
    change.kind = Change::RemoveRow;
    change.at = edge == Edge::Top ? 0 : doc_.rows() - 1;
  } else {
    if (doc_.cols() <= 1) return Refuse("a map has at least one column");
    change.kind = Change::RemoveCol;
    change.at = edge == Edge::Left ? 0 : doc_.cols() - 1;
  }
  Apply(change, true);
  Push(std::move(change));
  return true;
}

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
    if (error != std::errc() || stop != end || number < -32768 || number > 32767)
      return Refuse(std::string(HeaderItemOf(item).title) + " must be a whole number from -32768 to 32767");
  }
  if (value == doc_.Item(item)) return false;
  Change change;
  change.kind = Change::Item;
  change.item = item;
  change.before = doc_.Item(item);
  change.after = value;
  Apply(change, true);
  Push(std::move(change));
  return true;
}

void EditorModel::Apply(Change& change, bool forward) {
  ++revision_;
  if (change.kind == Change::Item) ++headerRevision_;
  switch (change.kind) {
    case Change::Cells:
      if (forward) {
        for (const CellChange& c : change.cells) {
          Count(doc_.Cell(c.row, c.col), -1);
          Count(c.after, 1);
          doc_.SetCell(c.row, c.col, c.after);
        }
      } else {
        for (auto it = change.cells.rbegin(); it != change.cells.rend(); ++it) {
          Count(doc_.Cell(it->row, it->col), -1);
          Count(it->before, 1);
          doc_.SetCell(it->row, it->col, it->before);
        }
      }
      break;
    case Change::AddRow:
    case Change::RemoveRow:
      if ((change.kind == Change::AddRow) == forward) {
        for (int8_t code : change.line) Count(code, 1);
        doc_.InsertRow(change.at, change.line, change.origin);
      } else {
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
  }
}

bool EditorModel::Undo() {
  EndStroke();
  if (undo_.empty()) return false;
  Change change = std::move(undo_.back());
  undo_.pop_back();
  Apply(change, false);
  redo_.push_back(std::move(change));
  return true;
}

bool EditorModel::Redo() {
  EndStroke();
  if (redo_.empty()) return false;
  Change change = std::move(redo_.back());
  redo_.pop_back();
  Apply(change, true);
  undo_.push_back(std::move(change));
  return true;
}

}  // namespace qv
