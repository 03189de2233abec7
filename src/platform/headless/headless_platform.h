// A scripted platform: keys, focus, close requests and dialog answers come
// from a script by turn; the clock is simulated; everything the game asks of
// the outside world is recorded as events.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/common/effects.h"
#include "platform/common/common_pictures.h"
#include "platform/common/sound_check.h"
#include "platform/platform.h"
#include "platform/archive/mounted_files.h"
#include "platform/disk_files.h"

namespace qv {

class HeadlessMusic;

// The files a test chose, switched while a game runs on them.
struct SwitchedFiles : Files {
  explicit SwitchedFiles(Files* files) : target(files) {}
  Files* target;
  using Files::ReadFile;
  int ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) override {
    return target->ReadFile(path, maxBytes, out, onPiece);
  }
  int WriteFileAtomically(const std::string& path, const std::string& bytes) override {
    return target->WriteFileAtomically(path, bytes);
  }
  bool HasFileNamed(std::string_view folder, std::string_view name) override { return target->HasFileNamed(folder, name); }
  std::string NonFileKind(const std::string& path) override { return target->NonFileKind(path); }
  std::string RefusalReason(const std::string& path) override { return target->RefusalReason(path); }
  bool Exists(const std::string& path) override { return target->Exists(path); }
  bool IsFolder(const std::string& path) override { return target->IsFolder(path); }
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override {
    return target->ListFolder(folder, names);
  }
  int MakeFolder(const std::string& path) override { return target->MakeFolder(path); }
  int RemoveFile(const std::string& path) override { return target->RemoveFile(path); }
  void RemoveLeftovers(const std::string& folder) override { target->RemoveLeftovers(folder); }
  std::string AbsolutePath(const std::string& path) override { return target->AbsolutePath(path); }
};

struct HeadlessScript {
  struct Hold { int vk; long from, to; };
  struct Tap { int vk; long turn; };
  struct Range { long from, to; };
  struct Drop { std::string path; long turn; };
  std::string programDir = ".";
  std::string configBeside;             // the configuration shipped beside the program (empty: none)
  std::string commandLine;
  long maxTurns = -1;                   // close request after this many turns (-1: never)
  std::vector<Hold> holds;
  std::vector<Tap> taps;
  std::vector<Range> inactive;
  std::vector<long> closeTurns;
  std::vector<Drop> drops;              // files dropped on the window just before a turn's pump
  std::deque<std::string> openAnswers;  // answers of the open-file dialog and the choice lists, in order
  uint32_t seed = 1;
  bool anotherInstance = false;
  std::string sampleGamesFolder;        // empty: games/ in the program folder
};

enum class EventKind { Sound, Music, MsgBox, Dialog, Caption, Failure, File, Problem };
const char* EventKindName(EventKind kind);  // sound, music, msgbox, dialog, caption, failure, file, problem

// One thing that happened: its kind and its fields in a fixed order, e.g. a
// sound with its "path" or a failure with its "routine", "number" and
// "description". The replay tool prints them as lines of JSON.
struct HeadlessEvent {
  using Value = std::variant<std::string, long>;  // a text or a number
  struct Field {
    const char* name;
    Value value;
  };
  long turn = 0;
  EventKind kind = EventKind::Sound;
  std::vector<Field> fields;

  // The field's value; std::out_of_range when there is no such field of that type.
  const std::string& Text(std::string_view name) const;
  long Number(std::string_view name) const;
};

// The parts of one scripted run. It is its own window, input, dialogs, sound
// and host, since they share its turn counter, clock and event log; pictures
// and text are the common part every platform uses (a test may override
// them here), files the disk with archives mounted.
class HeadlessPlatform : public Window, public Input, public Dialogs, public Sound, public Pictures, public Host {
 public:
  explicit HeadlessPlatform(HeadlessScript script = {});
  ~HeadlessPlatform() override;

  // The script and the direct controls tests use between turns.
  HeadlessScript& script() { return script_; }
  void SetKey(int vk, bool down);       // press (latched) or release
  void TapKey(int vk);                  // pressed and released before the next query
  void SetActive(bool active);         // keys are not seen while inactive
  void RequestClose() { ++pendingCloses_; }
  void DropFile(const std::string& path) { dropped_.push_back(path); }
  // The files the game sees from now on (the real ones when null); `files` must outlive the platform.
  void UseFiles(Files* files) { files_.target = files ? files : &mountedFiles_; }
  // The platform a game runs on, assembled from these parts.
  Platform parts() { return {*this, *this, *this, *this, *this, files_, *this}; }
  operator Platform() { return parts(); }
  Files& files() { return files_; }

  long turn() const { return turn_; }
  long nowMs() const { return clockMs_; }
  const std::vector<HeadlessEvent>& events() const { return events_; }
  std::vector<HeadlessEvent> EventsOf(EventKind kind) const;
  void ClearEvents() { events_.clear(); }
  const Surface& lastPresented() const { return lastPresented_; }
  long presentCount() const { return presentCount_; }
  const std::string& caption() const { return caption_; }
  // The folder each open-file dialog started in, in order; kept apart from the
  // events so that the replay tool's lines stay as they are.
  const std::vector<std::string>& dialogFolders() const { return dialogFolders_; }
  // The filter each open-file dialog had chosen as it opened, in order.
  const std::vector<std::string>& dialogFilters() const { return dialogFilters_; }
  // The entries each choice list offered, in order.
  const std::vector<std::vector<std::string>>& choiceLists() const { return choiceLists_; }
  bool windowShown() const { return shown_; }
  std::function<void(const HeadlessEvent&)> onEvent;  // e.g. print as it happens
  bool keepEvents = true;  // long runs turn this off and only watch onEvent

  // the services
  void ShowWindow() override { shown_ = true; }
  void SetCaption(const std::string& utf8) override;
  void SetIcon(const Surface&) override {}
  bool IsWindowActive() override;
  int PumpEvents() override;
  void CloseWindow() override { open_ = false; }
  bool IsWindowOpen() override { return open_; }
  void Present(const Surface& backBuffer) override;
  void Sleep(int ms) override;
  std::string TakeDroppedFile() override;
  bool QueryKey(int vk) override;
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;
  std::string AskChoice(const std::string& title, const std::string& text,
                        const std::vector<std::string>& choices) override;
  void PlayEffect(const std::string& path) override;
  bool MusicOpen(const std::string& path) override;
  void MusicSeekToStart() override;
  void MusicPlay() override;
  void MusicPause() override;
  void MusicStop() override;
  void MusicClose() override;
  long MusicLengthMs() override;
  bool CanPlayEffect(const std::string& path) override { return EffectFileDecodes(files_, path); }
  bool CanOpenTune(const std::string& path) override { return TuneFileParses(files_, path); }
  void SetPadBindings(const KeyBindings&) override {}
  void LoadPicture(const std::string& path, Surface& out) override { pictures_.LoadPicture(path, out); }
  void DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) override {
    pictures_.DrawText(dest, x, y, sizePoints, colour, utf8);
  }
  void DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                        const std::string& utf8) override {
    pictures_.DrawOutlinedText(dest, x, y, sizePoints, outline, fill, utf8);
  }
  long MusicPositionMs() override;
  std::string ProgramFolder() override;
  std::string SampleGamesFolder() override;
  const std::string& ProgramFolderRef() override;
  std::string CommandLine() override { return script_.commandLine; }
  bool AnotherInstanceRunning() override { return script_.anotherInstance; }
  std::string ConfigBesideProgram() override { return script_.configBeside; }
  uint32_t TimeOfDaySeed() override { return script_.seed; }
  void SetDevelopMode(bool on) override { develop_ = on; }
  void ReportFrameFailure(const char* routine, const RuntimeFailure& f) override;
  void NoteFile(const char* op, const std::string& path) override;
  void ReportProblem(const std::string& text) override;

 private:
  std::string NextDialogAnswer();
  void Record(EventKind kind, std::vector<HeadlessEvent::Field> fields);
  void ApplyScriptForTurn();

  HeadlessScript script_;
  long turn_ = 0;
  long clockMs_ = 0;
  bool shown_ = false, open_ = true, active_ = true, develop_ = false;
  int pendingCloses_ = 0;
  std::deque<std::string> dropped_;
  std::array<bool, 256> down_{};
  std::array<bool, 256> latch_{};
  std::vector<HeadlessEvent> events_;
  std::vector<std::string> dialogFolders_;
  std::vector<std::string> dialogFilters_;
  std::vector<std::vector<std::string>> choiceLists_;
  std::string caption_ = "Quorvelin";
  Surface lastPresented_;
  long presentCount_ = 0;
  std::unique_ptr<HeadlessMusic> music_;
  EffectCache effects_;  // decoded as the desktop decodes them, so their cost and faults show here too
  DiskFiles diskFiles_;
  MountedFiles mountedFiles_{diskFiles_};  // the disk with its archives as folders
  SwitchedFiles files_{&mountedFiles_};
  CommonPictures pictures_{files_};
  std::string programFolderFrom_;  // the script's folder that programFolder_ was made from
  std::string programFolder_;
};

}  // namespace qv
