// The map being edited and every change made to it, undoable within a memory
// budget. Changes are kept as the cells they altered, so a large map stays cheap.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "authoring/editor_file.h"
#include "authoring/editor_tools.h"

namespace qv {

// Fill is the filled rectangle, Flood the bucket, Rect the rectangle's edge.
enum class Tool { Paint, Erase, Fill, Pick, Select, Flood, Line, Rect, Stamp };
constexpr int kToolCount = 9;
const char* ToolName(Tool tool);  // "paint", "erase", "fill", "pick", "select", "flood", "line", "rect", "stamp"

enum class Edge { Top, Bottom, Left, Right };

class EditorModel {
 public:
  explicit EditorModel(GameDocument doc);

  const GameDocument& doc() const { return doc_; }
  bool dirty() const;  // the file on disk differs from what a save would write
  void MarkSaved();    // what is held now is what the file holds
  void MarkUnsaved();  // what is held now is not what the file holds (edits recovered from elsewhere)

  // Every edit below is one undo step (a stroke collects cells until EndStroke).
  // They return false and change nothing when the edit is refused; `problem` says why.
  bool Paint(int row, int col, int code);  // within a stroke when one is open
  void BeginStroke();
  void EndStroke();
  bool Fill(const CellRect& rect, int code);
  bool Paste(const Clip& clip, int row, int col);
  // Cells set in one step (or added to the open stroke), all or nothing:
  // refused whole when any cell would break a limit.
  bool Apply(const std::vector<CellEdit>& edits);
  bool AddLine(Edge edge);
  bool RemoveLine(Edge edge);
  // A row or column of empty cells before row or column `at` (0..count), or that one removed.
  bool InsertRow(int at);
  bool InsertCol(int at);
  bool RemoveRow(int at);
  bool RemoveCol(int at);
  // The map made rows x cols, cut or grown at the bottom and the right; when
  // every outer cell was a wall, the new outer cells are walls too.
  bool Resize(int rows, int cols);
  bool SetItem(int item, const std::string& utf8);
  // Item `index` of ReadExtension(doc()) set, its bytes alone rewritten.
  bool SetExtensionField(int index, const std::string& utf8);
  bool Undo();
  bool Redo();
  // The history's memory: past `bytes`, the oldest steps are dropped (the newest always stays).
  static constexpr size_t kDefaultUndoBudget = size_t{256} << 20;
  void SetUndoBudget(size_t bytes);
  size_t undoBudget() const { return undoBudget_; }
  size_t undoBytes() const { return historyBytes_; }
  uint64_t droppedSteps() const { return droppedSteps_; }  // how many were dropped so far
  size_t undoDepth() const { return undo_.size(); }
  size_t redoDepth() const { return redo_.size(); }
  Clip Copy(const CellRect& rect) const;
  const std::string& problem() const { return problem_; }
  int startCount(int code) const;  // cells holding 1, 4 or 5
  // Counters that grow with every change to the document, and to its header items alone.
  uint64_t revision() const { return revision_; }
  uint64_t headerRevision() const { return headerRevision_; }

 private:
  struct CellChange {
    int row, col;
    int8_t before, after;
  };
  struct Change {
    enum Kind { Cells, AddRow, RemoveRow, AddCol, RemoveCol, Item, Rest, Group } kind = Cells;
    std::vector<CellChange> cells;
    int at = 0;                  // the row or column added or removed
    std::vector<int8_t> line;    // the cells of a removed row or column
    int origin = -1;             // the file line a removed row came from
    int item = 0;
    std::string before, after;   // a header item, or the bytes after the map
    std::vector<Change> parts;   // a group, applied in order and undone in reverse
  };
  bool RefuseStartPushedDown(int at);  // a row inserted above a start in the last row starts may use
  bool BorderIsWalls() const;
  bool Refuse(const std::string& why);
  bool CanHold(int code, int extra);  // the loader's limits on starts
  bool SetCellTracked(int row, int col, int8_t code, std::vector<CellChange>& into);
  void Apply(Change& change, bool forward);
  void Count(int8_t code, int delta);
  void Push(Change change);
  static size_t BytesOf(const Change& change);
  void KeepWithinBudget();

  GameDocument doc_;
  std::deque<Change> undo_, redo_;
  size_t historyBytes_ = 0;  // of undo_ and redo_
  size_t undoBudget_ = kDefaultUndoBudget;
  uint64_t droppedSteps_ = 0;
  std::optional<Change> stroke_;
  std::string problem_;
  size_t savedDepth_ = 0;       // undo depth when last saved
  bool savedReachable_ = true;  // that state can still be reached by undo and redo
  int players_ = 0, bouncers_ = 0, walkers_ = 0;
  uint64_t revision_ = 0, headerRevision_ = 0;
};

}  // namespace qv
