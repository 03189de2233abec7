// What the editor needs from a window: its input turn by turn, a place to
// show its picture and a save question. The SDL window and
// the scripted headless one both provide it.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace qv {

class EditorSession;
struct Game;

enum MouseButton : int { kButtonLeft, kButtonMiddle, kButtonRight, kButtons };

// What happened since the previous turn.
struct EditorInput {
  int mouseX = -1, mouseY = -1;  // window pixels
  bool down[kButtons] = {};      // held now
  bool pressed[kButtons] = {};   // went down since the previous turn
  int wheel = 0;                 // steps, positive away from the user
  std::string text;              // typed text, UTF-8
  std::vector<int> keys;         // virtual-key codes pressed (repeats included)
  bool ctrl = false, shift = false, alt = false;
  bool space = false;            // the space bar held now (Space+drag pans)
  int width = 0, height = 0;     // the window's size now
  int closeRequests = 0;
  bool hungUp = false;  // the session went away: no one is left to answer a question
};

enum class SaveAnswer { Save, Discard, Cancel };

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // The platform a play-test runs on: its keys, pictures, text, sound and music.
  virtual Platform platform() = 0;
  // Waits for the next turn and fills `input`; false when the host ends the
  // session at once (no question asked). While play-testing only Escape is
  // read, so the play frame sees the keys.
  virtual bool NextTurn(EditorInput& input, bool playTesting) = 0;
  virtual void PresentWindow(const Surface& window) = 0;
  virtual SaveAnswer AskSaveChanges(const std::string& fileName) = 0;
  // Whether to open the unsaved edits that `recoveredName` kept of `fileName` when the editor last failed.
  virtual bool AskOpenRecovered(const std::string& fileName, const std::string& recoveredName) = 0;
  // A yes-or-no question (a file changed on disk: save over it, reload it); false when not answered.
  virtual bool AskYesNo(const std::string& question) = 0;
  // Where Save As writes the game: a path chosen in `startFolder` offering `fileName`, or empty.
  virtual std::string AskSaveAsPath(const std::string& startFolder, const std::string& fileName) = 0;
  // Whether the games opened go into the recent list of the program folder (a scripted run keeps it only when asked).
  virtual bool KeepsRecentGames() { return true; }
  virtual void SetTextInput(bool on) { (void)on; }
  virtual void SetWindowTitle(const std::string& utf8) { platform().window.SetCaption(utf8); }
  // Told after every turn (the replay tool prints the state here).
  virtual void AfterTurn(const EditorSession& session) { (void)session; }
};

// The editor's whole run on a host: `path` is opened, or made first when
// `makeNew`; with no path the user is asked for a file (none chosen: 0).
// Returns the exit status (0, or 1 when the file cannot be opened).
// A turn's run-time failure is told on the status line; any other exception
// ends the run, after unsaved edits were written to the recovery file beside `path`.
int RunEditor(EditorHost& host, const std::string& path, bool makeNew);

// Where the edits of `path` are kept when the editor ends by a fault of its own.
inline std::string RecoveryPath(const std::string& path) { return path + ".recovered"; }

}  // namespace qv
