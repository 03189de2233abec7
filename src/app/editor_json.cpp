/*
 * Builds the editor's state as one line of JSON by joining text. EditorObject describes the
 * session itself; EditorStateJson either splices that object into the running game's StateJson
 * line or starts a line of its own, to which the map can be added.
 */
#include "app/editor_json.h"

#include "app/json_text.h"
#include "app/state_json.h"

namespace qv {

namespace {

std::string EditorObject(const EditorSession& s) {
  const GameDocument& doc = s.model().doc();
  const ViewRect v = s.mapView();
  // The conversion n takes a long long so that one helper serves all the counts and positions;
  // undo and redo depths are cast to it.
  auto b = [](bool x) { return std::string(x ? "true" : "false"); };
  auto n = [](long long x) { return std::to_string(x); };
  std::string warnings = "[";
  for (size_t i = 0; i < s.warnings().size(); ++i) {
    const EditorWarning& w = s.warnings()[i];
    // The comma goes before every entry but the first, so no warnings give "[]".
    if (i) warnings += ',';
    warnings += "{\"line\":" + n(w.line) + ",\"col\":" + n(w.col) + ",\"level\":" + JsonString(w.level) +
                ",\"text\":" + JsonString(w.text) + "}";
  }
  warnings += "]";
  return "{\"file\":" + JsonString(s.path()) + ",\"dirty\":" + b(s.model().dirty()) + ",\"code\":" + n(s.code()) +
         ",\"tool\":" + JsonString(ToolName(s.tool())) + ",\"cursorRow\":" + n(s.cursorRow()) +
         ",\"cursorCol\":" + n(s.cursorCol()) + ",\"undo\":" + n(static_cast<long long>(s.model().undoDepth())) +
         ",\"redo\":" + n(static_cast<long long>(s.model().redoDepth())) + ",\"zoom\":" + n(s.zoom()) +
         ",\"scrollX\":" + n(s.scrollX()) + ",\"scrollY\":" + n(s.scrollY()) + ",\"view\":[" + n(v.x) + "," + n(v.y) +
         "," + n(v.w) + "," + n(v.h) + "],\"rows\":" + n(doc.rows()) + ",\"cols\":" + n(doc.cols()) +
         ",\"warnings\":" + warnings + ",\"playTest\":" + b(s.playTesting()) + "}";
}

}  // namespace

std::string EditorStateJson(const EditorSession& s, long turn, const std::string& caption, bool withMap) {
  if (s.playGame()) {
    std::string line = StateJson(*s.playGame(), turn, caption, withMap);
    // This relies on StateJson ending in exactly '}'. A trailing newline or space there would be
    // removed instead, and the line would no longer be valid JSON.
    line.pop_back();  // the closing brace
    return line + ",\"editor\":" + EditorObject(s) + "}";
  }
  std::string line = "{\"turn\":" + std::to_string(turn) + ",\"state\":true,\"editor\":" + EditorObject(s);
  if (withMap) {
    const GameDocument& doc = s.model().doc();
    line += ",\"tileMap\":[";
    for (int r = 0; r < doc.rows(); ++r) {
      line += r ? ",[" : "[";
      const int8_t* cells = doc.RowCells(r);
      for (int c = 0; c < doc.cols(); ++c) {
        if (c) line += ',';
        // An int8_t is a character type, but std::to_string promotes it, so a cell of 5 is written
        // as the digit 5.
        line += std::to_string(cells[c]);
      }
      line += "]";
    }
    line += "]";
  }
  return line + ",\"caption\":" + JsonString(caption) + "}";
}

}  // namespace qv
