// Every service the game needs from the outside world, in the game's terms.
// The SDL build shows a real window and plays real sound; the headless build
// runs a script for the tests and the replay tool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/keys.h"
#include "core/values.h"
#include "gfx/surface.h"
#include "platform/files.h"

namespace qv {

enum class MessageIcon { Information, Warning };

class Platform {
 public:
  virtual ~Platform() = default;

  // --- window ---
  virtual void ShowWindow() = 0;                              // show it; showing twice changes nothing
  virtual void SetCaption(const std::string& utf8) = 0;       // window caption
  virtual void SetIcon(const Surface& icon) = 0;              // window icon from a picture
  virtual bool IsWindowActive() = 0;                          // does our window have keyboard focus?
  virtual int PumpEvents() = 0;                               // run pending events; returns close requests seen
  virtual void CloseWindow() = 0;                             // the window goes away for good
  virtual bool IsWindowOpen() = 0;                            // not yet closed
  virtual void Present(const Surface& backBuffer) = 0;        // copy the 224x224 back buffer to the window
  virtual void Sleep(int ms) = 0;                             // wait about that long
  // A file dropped on the window, oldest first; empty when none is waiting.
  virtual std::string TakeDroppedFile() { return {}; }

  // --- keyboard ---
  // Windows virtual-key code: down now, or pressed since the previous query of that key.
  virtual bool QueryKey(int vk) = 0;
  // The virtual-key codes a game pad's directions and buttons stand for.
  virtual void SetPadBindings(const KeyBindings& keys) { (void)keys; }

  // --- dialogs ---
  virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;  // modal
  // Modal open-file dialog starting in `startFolder`; the chosen file's full path, or empty on cancel.
  // A second filter, when named, is offered after the first.
  virtual std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                                  const std::string& startFolder, const std::string& secondName = {},
                                  const std::string& secondPattern = {}) = 0;
  // Where the sample games that come with the program are.
  virtual std::string SampleGamesFolder() { return ProgramFolder() + "/games"; }

  // --- sound ---
  virtual void PlayEffect(const std::string& path) = 0;  // asynchronous; cuts off the effect playing

  // The music device: one tune at a time, lengths and positions in milliseconds.
  virtual bool MusicOpen(const std::string& path) = 0;  // false when it cannot be opened (then length 0)
  virtual void MusicSeekToStart() = 0;
  virtual void MusicPlay() = 0;                          // from the current position
  virtual void MusicPause() = 0;                         // keeps the position
  virtual void MusicStop() = 0;                          // keeps the position, silences all notes
  virtual void MusicClose() = 0;
  virtual long MusicLengthMs() = 0;
  virtual long MusicPositionMs() = 0;
  // Whether a file would play as an effect, or open as a tune, asked without playing anything.
  virtual bool CanPlayEffect(const std::string& path) = 0;
  virtual bool CanOpenTune(const std::string& path) = 0;

  // --- pictures and text ---
  // Loads a picture file into `out` (which takes its size). Raises 53 (no file),
  // 76 (no folder) or 481 (not a picture).
  virtual void LoadPicture(const std::string& path, Surface& out) = 0;
  // Prints one line with its top-left corner at (x, y): only the glyphs are painted.
  virtual void DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) = 0;
  // Prints one line outlined: in `outline` one pixel above, left, below and
  // right of (x, y), then in `fill` at (x, y); platforms may paint it in fewer passes.
  virtual void DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                                const std::string& utf8) {
    DrawText(dest, x, y - 1, sizePoints, outline, utf8);
    DrawText(dest, x - 1, y, sizePoints, outline, utf8);
    DrawText(dest, x, y + 1, sizePoints, outline, utf8);
    DrawText(dest, x + 1, y, sizePoints, outline, utf8);
    DrawText(dest, x, y, sizePoints, fill, utf8);
  }

  // --- system ---
  virtual Files& files() = 0;                     // every file the game reads or writes
  virtual std::string ProgramFolder() = 0;        // full path, no trailing separator
  // The same folder as the platform keeps it, for paths built in every frame:
  // no copy per call where the platform overrides it.
  virtual const std::string& ProgramFolderRef() {
    programFolderCopy_ = ProgramFolder();
    return programFolderCopy_;
  }
  virtual std::string CommandLine() = 0;          // the arguments as one text
  virtual bool AnotherInstanceRunning() = 0;      // takes the instance lock when free
  virtual uint32_t TimeOfDaySeed() = 0;           // seed for the random generator
  // The configuration to start from while the program folder holds none: the
  // one beside the program when the program's own files are kept elsewhere; else empty.
  virtual std::string ConfigBesideProgram() { return {}; }
  // Runs `lastChance` and ends the program when the window's display goes away for good.
  virtual void OnDisplayLost(std::function<void()> lastChance) { (void)lastChance; }
  // The menu sound played while no game is loaded.
  virtual std::string BuiltinSoundPath() { return ProgramFolder() + "/system/select.wav"; }

  // --- diagnostics (no effect on the game) ---
  virtual void SetDevelopMode(bool on) { (void)on; }
  virtual void ReportFrameFailure(const char* routine, const RuntimeFailure& f) { (void)routine; (void)f; }
  virtual void NoteFile(const char* op, const std::string& path) { (void)op; (void)path; }  // "write", "delete"
  // A setting that could not be used, told to the user (standard error on the desktop).
  virtual void ReportProblem(const std::string& text) { (void)text; }

 private:
  std::string programFolderCopy_;  // backs the default ProgramFolderRef
};

}  // namespace qv
