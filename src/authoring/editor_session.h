// One editing session: the model, the view's zoom and scroll, the cursor,
// selection and clipboard, the header item being typed, and a play-test.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/editor_check.h"
#include "authoring/editor_host.h"
#include "authoring/editor_model.h"
#include "authoring/editor_playtest.h"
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
  const PlayTestFiles* playFiles() const { return playFiles_.get(); }
  const std::string& playFailure() const { return playFailure_; }
  const std::optional<Selection>& selection() const { return selection_; }
  int editingItem() const { return editingItem_; }
  const std::string& editText() const { return editText_; }
  size_t caret() const { return caret_; }  // the byte in editText() the caret stands before
  // What the view shows besides the map.
  bool grid() const { return showGrid_; }
  bool overlay() const { return showOverlay_; }
  bool overview() const { return showOverview_; }
  bool help() const { return showHelp_; }
  bool allCodes() const { return showAllCodes_; }
  // The panel lists the extension block's items instead of the header's (F3).
  bool extensionPage() const { return extensionPage_; }
  int panelScroll() const { return panelScroll_; }
  static constexpr int kExtensionItem = 1000;  // editingItem() of the extension block's item i is this + i
  int hoverRow() const { return hoverRow_; }  // the cell under the mouse, or -1
  int hoverCol() const { return hoverCol_; }
  int hoverCode() const { return hoverCode_; }  // the palette slot's code under the mouse, or INT_MIN
  const Clip& brush() const { return brush_; }
  // The cells the tool would set if the drag or click ended now (shown as a preview).
  std::vector<CellEdit> Preview() const;
  const Surface& sheet() const { return sheet_; }
  const std::string& status() const { return status_; }
  bool Save();
  bool SaveAs();
  // Drawn in the last turn; an idle turn draws nothing and the window keeps its picture.
  bool drawn() const { return drawn_; }
  // The game the user chose to open next (Ctrl+O), once this session has ended.
  const std::string& openNext() const { return openNext_; }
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
  void TypeDigit(int vk);
  bool ApplyTool(const std::vector<CellEdit>& edits);
  void ToolKey(Tool tool);
  void TakeBrush();
  void PanBy(int dx, int dy);
  void OverviewMouse(int x, int y);
  void EditCaretKey(int vk);
  void MoveSelection(int dRow, int dCol);
  void SelectCode(int code);
  void BeginEditing(int item);
  void CommitEditing();
  void Note(const std::string& text) { status_ = text; }
  void NoteProblem();
  bool CellAt(int x, int y, int& row, int& col) const;
  CellRect SelectedOrCursor() const;
  std::vector<CellEdit> SelectionCells(int code) const;
  bool AskToClose();
  bool WriteTo(const std::string& path);
  void AskOpen();
  void AskRecent();
  void WatchDisk();
  std::string Encodable(const std::string& text);
  std::string TilesetPath();
  static FileStamp StampOf(Files& files, const std::string& path);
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
  OverviewCache overview_;
  Surface sheet_;      // the game's tileset, as the loader would load it
  std::string folder_; // the game file's folder, with its separator
  int code_ = 2;
  Tool tool_ = Tool::Paint;
  int cursorRow_ = 0, cursorCol_ = 0;
  int zoom_ = 32;
  int scrollX_ = 0, scrollY_ = 0;
  std::optional<Selection> selection_;
  bool showGrid_ = true, showOverlay_ = false, showOverview_ = true, showHelp_ = false, showAllCodes_ = false;
  int hoverRow_ = -1, hoverCol_ = -1, hoverCode_ = INT32_MIN;
  Clip brush_;
  long turn_ = 0;
  long typedTurn_ = -100;  // when the last digit of a typed code came
  int typedCode_ = 0;
  int panButton_ = -1;  // the button of a pan under way
  bool panning_ = false, panned_ = false;  // Space+drag or the middle button; whether it moved
  bool spacePaint_ = false;  // Space went down: it paints at the cursor when let go without a pan
  bool movingSelection_ = false;
  bool overviewDrag_ = false;
  size_t caret_ = 0;
  int paletteScroll_ = 0;
  bool extensionPage_ = false;
  int panelScroll_ = 0;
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
  std::unique_ptr<PlayTestFiles> playFiles_;  // these two outlive the game that runs on them
  std::unique_ptr<PlayTestHost> playHost_;
  std::unique_ptr<Game> playGame_;
  std::string playFailure_;  // why the play-test's last frame failed, or empty
  bool ended_ = false;
  std::string openNext_;
  FileStamp diskStamp_;     // the game file as last read or written by this editor
  FileStamp seenStamp_;     // the content last offered for reading again
  FileStamp tilesetStamp_;
  uint64_t droppedSeen_ = 0;
  int lastInX_ = -1, lastInY_ = -1;
  int drawnWidth_ = 0, drawnHeight_ = 0;
  bool needsDraw_ = true, drawn_ = false;
};

}  // namespace qv
