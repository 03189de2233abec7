// One editing session: the model, the view's zoom and scroll, the cursor,
// selection and clipboard, the header item being typed, and a play-test.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/editor_check.h"
#include "authoring/editor_host.h"
#include "authoring/editor_model.h"
#include "authoring/editor_view.h"
#include "core/game.h"

namespace qv {

class EditorSession {
 public:
  EditorSession(EditorHost& host, std::string path, EditorModel model);
  ~EditorSession();

  // One turn: input handled, the picture drawn. False once the session ends.
  bool Turn(const EditorInput& input);
  const Surface& window() const { return window_; }

  // What the state line shows.
  const std::string& path() const { return path_; }
  const EditorModel& model() const { return model_; }
  int code() const { return code_; }
  Tool tool() const { return tool_; }
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  int zoom() const { return zoom_; }
  int scrollX() const { return scrollX_; }
  int scrollY() const { return scrollY_; }
  ViewRect mapView() const { return layout_.map; }
  const std::vector<EditorWarning>& warnings() const { return warnings_; }
  int currentWarning() const { return currentWarning_; }  // the one last jumped to, or -1
  bool playTesting() const { return playGame_ != nullptr; }
  const Game* playGame() const { return playGame_.get(); }
  const std::optional<CellRect>& selection() const { return selection_; }
  int editingItem() const { return editingItem_; }
  const std::string& editText() const { return editText_; }
  const std::string& status() const { return status_; }
  bool Save();
  // A turn ended early by `failure`: told on the status line, the document as it was.
  void ShowFailure(const RuntimeFailure& failure);

 private:
  friend void DrawEditor(EditorSession& s, Surface& window, const Platform& platform);
  void Resize(int width, int height);
  void HandleKeys(const EditorInput& in);
  void HandleKey(int vk, const EditorInput& in);
  void HandleEditingKey(int vk, const EditorInput& in);
  void HandleMouse(const EditorInput& in);
  void MapMouse(const EditorInput& in, int row, int col);
  void MoveCursor(int dRow, int dCol, bool extend);
  void KeepCursorVisible();
  void ClampScroll();
  void SetZoom(int zoom, int anchorX, int anchorY);
  void StepCode(int step);
  void BeginEditing(int item);
  void CommitEditing();
  void Note(const std::string& text) { status_ = text; }
  void NoteProblem();
  bool CellAt(int x, int y, int& row, int& col) const;
  CellRect SelectedOrCursor() const;
  bool AskToClose();
  void StartPlayTest(bool fromCursor);
  void PlayTurn(const EditorInput& in);
  void EndPlayTest();
  void ClampCursor();
  void RunCheck();
  void JumpToWarning(int index);

  EditorHost& host_;
  std::string path_;
  EditorModel model_;
  Surface window_;
  EditorLayout layout_;
  TileCache tiles_;
  Surface sheet_;      // the game's tileset, as the loader would load it
  std::string folder_; // the game file's folder, with its separator
  int code_ = 2;
  Tool tool_ = Tool::Paint;
  int cursorRow_ = 0, cursorCol_ = 0;
  int zoom_ = 32;
  int scrollX_ = 0, scrollY_ = 0;
  std::optional<CellRect> selection_;
  int anchorRow_ = 0, anchorCol_ = 0;  // where a selection or a fill drag began
  bool dragging_ = false;               // the left button's action on the map is under way
  int dragButton_ = -1;
  int lastMouseX_ = 0, lastMouseY_ = 0;
  Clip clipboard_;
  int editingItem_ = -1;
  std::string editText_;
  std::string status_;
  EditorChecker checker_;
  std::vector<EditorWarning> warnings_;  // the checker's, for the document as it stands
  uint64_t checkedRevision_ = UINT64_MAX;  // the model revision they were made for
  int currentWarning_ = -1;
  std::unique_ptr<Game> playGame_;
  bool ended_ = false;
};

}  // namespace qv
