/*
 * Runs a game without a screen, sound device or real clock. PumpEvents starts each turn: it moves
 * the counter on, applies the script to keys, focus, drops and close requests, and hands back the
 * closes gathered so far. Between pumps the game queries keys, sleeps and calls the services, most
 * of which go through Record and so carry the current turn. Sleep moves the simulated clock, from
 * which the music position is worked out.
 */
#include "platform/headless/headless_platform.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "core/escaped_text.h"
#include "platform/headless/headless_music.h"

namespace qv {

const char* EventKindName(EventKind kind) {
  switch (kind) {
    case EventKind::Sound: return "sound";
    case EventKind::Music: return "music";
    case EventKind::MsgBox: return "msgbox";
    case EventKind::Dialog: return "dialog";
    case EventKind::Caption: return "caption";
    case EventKind::Failure: return "failure";
    case EventKind::File: return "file";
    case EventKind::Problem: return "problem";
  }
  return "?";
}

namespace {
// Null both when no field has the name and when the field holds the other type, since get_if
// checks the type; Text and Number turn either case into the same exception.
template <class T>
const T* FieldOf(const HeadlessEvent& e, std::string_view name) {
  for (const auto& f : e.fields)
    if (name == f.name) return std::get_if<T>(&f.value);
  return nullptr;
}
}  // namespace

const std::string& HeadlessEvent::Text(std::string_view name) const {
  if (const auto* v = FieldOf<std::string>(*this, name)) return *v;
  throw std::out_of_range(std::string(EventKindName(kind)) + " event has no text field " + std::string(name));
}

long HeadlessEvent::Number(std::string_view name) const {
  if (const auto* v = FieldOf<long>(*this, name)) return *v;
  throw std::out_of_range(std::string(EventKindName(kind)) + " event has no number field " + std::string(name));
}

HeadlessPlatform::HeadlessPlatform(HeadlessScript script)
    : script_(std::move(script)), music_(std::make_unique<HeadlessMusic>()) {
  // Problems met by the mounted archives thus join the event log, stamped with the turn in which
  // they were reported.
  mountedFiles_.SetProblemSink([this](const std::string& text) { ReportProblem(text); });
}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::Record(EventKind kind, std::vector<HeadlessEvent::Field> fields) {
  HeadlessEvent e{turn_, kind, std::move(fields)};
  // The callback must run before the move below, which empties the event.
  if (onEvent) onEvent(e);
  if (keepEvents) events_.push_back(std::move(e));
}

std::vector<HeadlessEvent> HeadlessPlatform::EventsOf(EventKind kind) const {
  std::vector<HeadlessEvent> out;
  for (const auto& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

void HeadlessPlatform::SetKey(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  // The latch remembers a press until it is queried, so a key pressed and released between two
  // queries is still seen once. Only the change from up to down sets it; repeating a press for a
  // key already down does nothing.
  if (down && !down_[vk] && active_) latch_[vk] = true;
  down_[vk] = down;
}

void HeadlessPlatform::TapKey(int vk) {
  if (vk < 0 || vk > 255 || !active_) return;
  latch_[vk] = true;
}

// Keys count only while the window is active, as in the SDL program: what
// happens meanwhile is not seen, and a key still held on return is a new press.
void HeadlessPlatform::SetActive(bool active) {
  // The order matters: presses not yet queried are dropped on leaving, and only a real return from
  // inactive latches the keys still down.
  if (!active) latch_.fill(false);
  if (active && !active_)
    for (int vk = 0; vk < 256; ++vk) latch_[vk] = latch_[vk] || down_[vk];
  active_ = active;
}

void HeadlessPlatform::ApplyScriptForTurn() {
  // A key is down in every turn that any of its holds covers, whatever their order.
  std::array<bool, 256> scripted{}, held{};
  for (const auto& h : script_.holds) {
    if (h.vk < 0 || h.vk > 255) continue;
    scripted[h.vk] = true;
    if (turn_ >= h.from && turn_ <= h.to) held[h.vk] = true;
  }
  // Keys that no hold names are left alone, so those a test sets with SetKey stay as they are. A
  // hold over turns 5 to 8 calls SetKey twice, down in turn 5 and up in turn 9.
  for (int vk = 0; vk < 256; ++vk)
    if (scripted[vk] && held[vk] != down_[vk]) SetKey(vk, held[vk]);
  // Without ranges the focus stays as SetActive last left it. This step stands between holds and
  // taps: a key released in the turn of return is not latched as a new press, while a tap in that
  // same turn counts.
  if (!script_.inactive.empty()) {
    bool active = true;
    for (const auto& r : script_.inactive)
      if (turn_ >= r.from && turn_ <= r.to) active = false;
    SetActive(active);
  }
  for (const auto& t : script_.taps)
    if (t.turn == turn_) TapKey(t.vk);
  for (long t : script_.closeTurns)
    if (t == turn_) ++pendingCloses_;
  for (const auto& d : script_.drops)
    if (d.turn == turn_) DropFile(d.path);
  // With maxTurns 3 the request comes in turn 4, and only there; a game that declines it is not
  // asked again by this line.
  if (script_.maxTurns >= 0 && turn_ == script_.maxTurns + 1) ++pendingCloses_;
}

int HeadlessPlatform::PumpEvents() {
  // The counter starts at 0 and moves before the script is applied, so the first pump is turn 1
  // and a tap or drop set for turn 0 never happens.
  ++turn_;
  ApplyScriptForTurn();
  // Requests made by RequestClose since the last pump are counted together with the script's, and
  // each is reported once.
  int closes = pendingCloses_;
  pendingCloses_ = 0;
  return closes;
}

void HeadlessPlatform::SetCaption(const std::string& utf8) {
  caption_ = utf8;
  Record(EventKind::Caption, {{"text", utf8}});
}

bool HeadlessPlatform::IsWindowActive() { return active_; }

void HeadlessPlatform::Present(const Surface& backBuffer) {
  lastPresented_ = backBuffer;
  ++presentCount_;
}

// Returns at once; only this moves the clock, so music advances by the time the game asks to sleep
// and not by real time.
void HeadlessPlatform::Sleep(int ms) { clockMs_ += ms; }

std::string HeadlessPlatform::TakeDroppedFile() {
  if (dropped_.empty()) return {};
  std::string path = std::move(dropped_.front());
  dropped_.pop_front();
  return path;
}

bool HeadlessPlatform::QueryKey(int vk) {
  if (vk < 0 || vk > 255 || !active_) return false;
  // A held key answers true at every query, a tapped one at the first query only, as asking uses
  // up the latch.
  bool answer = down_[vk] || latch_[vk];
  latch_[vk] = false;
  return answer;
}

void HeadlessPlatform::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  Record(EventKind::MsgBox, {{"caption", caption},
                             {"text", text},
                             {"icon", std::string(icon == MessageIcon::Warning ? "warning" : "information")}});
}

std::string HeadlessPlatform::AskOpenFile(const std::string&, const std::string& filterName, const std::string&,
                                          const std::string& startFolder, const std::string&, const std::string&) {
  dialogFolders_.push_back(startFolder);
  dialogFilters_.push_back(filterName);
  return NextDialogAnswer();
}

// The script's next answer, as the open-file dialog takes it: a list's entry by its text.
std::string HeadlessPlatform::AskChoice(const std::string&, const std::string&, const std::vector<std::string>& choices) {
  choiceLists_.push_back(choices);
  return NextDialogAnswer();
}

// The open-file dialog and the choice lists draw on one queue, so the script must list answers in
// the order the game asks. An empty queue answers as a cancelled dialog does, and that empty
// result is recorded too.
std::string HeadlessPlatform::NextDialogAnswer() {
  std::string answer;
  if (!script_.openAnswers.empty()) {
    answer = script_.openAnswers.front();
    script_.openAnswers.pop_front();
  }
  Record(EventKind::Dialog, {{"result", answer}});
  return answer;
}

void HeadlessPlatform::PlayEffect(const std::string& path) {
  Record(EventKind::Sound, {{"path", path}});
  constexpr int kRate = 44100;  // the desktop's usual device rate
  std::string why;
  // The file is fetched from the cache but not played. The event above is recorded first, so a
  // sound that cannot be decoded still shows in the log.
  if (!effects_.Get(files_, path, kRate, why) && develop_)
    std::fprintf(stderr, "sound file could not be played: %s (%s)\n", EscapedText(path).c_str(),
                 EscapedText(why).c_str());
}

bool HeadlessPlatform::MusicOpen(const std::string& path) {
  Record(EventKind::Music, {{"op", std::string("open")}, {"path", path}});
  std::string why;
  bool opened = music_->Open(files_, path, &why);
  if (!opened && develop_)
    std::fprintf(stderr, "sound file could not be played: %s (%s)\n", EscapedText(path).c_str(),
                 EscapedText(why).c_str());
  return opened;
}
void HeadlessPlatform::MusicSeekToStart() {
  Record(EventKind::Music, {{"op", std::string("seek0")}});
  music_->SeekToStart();
}
void HeadlessPlatform::MusicPlay() {
  Record(EventKind::Music, {{"op", std::string("play")}});
  // The music keeps no clock of its own, so play, pause, stop and position queries must all pass
  // this same one.
  music_->Play(clockMs_);
}
void HeadlessPlatform::MusicPause() {
  Record(EventKind::Music, {{"op", std::string("pause")}});
  music_->Pause(clockMs_);
}
void HeadlessPlatform::MusicStop() {
  Record(EventKind::Music, {{"op", std::string("stop")}});
  music_->Stop(clockMs_);
}
void HeadlessPlatform::MusicClose() {
  Record(EventKind::Music, {{"op", std::string("close")}});
  music_->Close();
}
long HeadlessPlatform::MusicLengthMs() { return music_->LengthMs(); }
long HeadlessPlatform::MusicPositionMs() { return music_->PositionMs(clockMs_); }

std::string HeadlessPlatform::ProgramFolder() { return ProgramFolderRef(); }

std::string HeadlessPlatform::SampleGamesFolder() {
  return script_.sampleGamesFolder.empty() ? ProgramFolder() + "/games" : script_.sampleGamesFolder;
}

// An absolute folder is made again only when the script names another one, so
// asking costs nothing in a frame; a relative one follows the current folder.
const std::string& HeadlessPlatform::ProgramFolderRef() {
  const bool absolute = !script_.programDir.empty() && script_.programDir[0] == '/';
  if (!absolute || programFolder_.empty() || programFolderFrom_ != script_.programDir) {
    // With an error code a failure gives an empty path instead of an exception. Otherwise
    // "/a/b/../c/" becomes "/a/c/" and then loses its last slash, while the root "/" keeps its
    // only one.
    std::error_code ec;
    // In the program's form of paths: '/' on Windows too.
    std::string dir = std::filesystem::absolute(script_.programDir, ec).lexically_normal().generic_string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    programFolder_ = dir;
    // The script's own spelling is kept for the comparison above, as the tidied folder may differ
    // from it and would then be made anew at every call.
    programFolderFrom_ = script_.programDir;
  }
  // The caller gets a reference to the member, so a later call that makes the folder again changes
  // the text behind it.
  return programFolder_;
}

void HeadlessPlatform::ReportFrameFailure(const char* routine, const RuntimeFailure& f) {
  Record(EventKind::Failure,
         {{"routine", std::string(routine)}, {"number", long{f.number}}, {"description", f.description}});
  if (develop_)
    std::fprintf(stderr, "frame failure in %s: %d %s\n", routine, f.number, EscapedText(f.description).c_str());
}

void HeadlessPlatform::ReportProblem(const std::string& text) { Record(EventKind::Problem, {{"text", text}}); }

void HeadlessPlatform::NoteFile(const char* op, const std::string& path) {
  Record(EventKind::File, {{"op", std::string(op)}, {"path", path}});
}

}  // namespace qv
