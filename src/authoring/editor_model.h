// The map being edited and every change made to it, undoable without limit.
// Changes are kept as the cells they altered, so a large map stays cheap.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "authoring/editor_file.h"

namespace qv {

enum class Tool { Paint, Erase, Fill, Pick, Select };
const char* ToolName(Tool tool);  // "paint", "erase", "fill", "pick", "select"

enum class Edge { Top, Bottom, Left, Right };

struct CellRect {
  int row0 = 0, col0 = 0, row1 = 0, col1 = 0;  // inclusive corners, row0 <= row1, col0 <= col1
  static CellRect Spanning(int r0, int c0, int r1, int c1);
  int rows() const { return row1 - row0 + 1; }
  int cols() const { return col1 - col0 + 1; }
};

struct Clip {
  int rows = 0, cols = 0;
  std::vector<int8_t> codes;  // row-major
};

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
  bool AddLine(Edge edge);
  bool RemoveLine(Edge edge);
  bool SetItem(int item, const std::string& utf8);
  bool Undo();
  bool Redo();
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
    enum Kind { Cells, AddRow, RemoveRow, AddCol, RemoveCol, Item } kind = Cells;
    std::vector<CellChange> cells;
    int at = 0;                  // the row or column added or removed
    std::vector<int8_t> line;    // the cells of a removed row or column
    int origin = -1;             // the file line a removed row came from
    int item = 0;
    std::string before, after;   // a header item
  };
  bool Refuse(const std::string& why);
  bool CanHold(int code, int extra);  // the loader's limits on starts
  bool SetCellTracked(int row, int col, int8_t code, std::vector<CellChange>& into);
  void Apply(Change& change, bool forward);
  void Count(int8_t code, int delta);
  void Push(Change change);

  GameDocument doc_;
  std::vector<Change> undo_, redo_;
  std::optional<Change> stroke_;
  std::string problem_;
  size_t savedDepth_ = 0;       // undo depth when last saved
  bool savedReachable_ = true;  // that state can still be reached by undo and redo
  int players_ = 0, bouncers_ = 0, walkers_ = 0;
  uint64_t revision_ = 0, headerRevision_ = 0;
};

}  // namespace qv
