#include "platform/headless/headless_platform.h"

#include <cstdio>
#include <filesystem>

#include "platform/common/picture_loader.h"
#include "platform/common/text_renderer.h"
#include "platform/headless/headless_music.h"

namespace qv {

std::string JsonString(const std::string& utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

HeadlessPlatform::HeadlessPlatform(HeadlessScript script)
    : script_(std::move(script)), music_(std::make_unique<HeadlessMusic>()) {}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::Record(const std::string& kind, const std::string& members) {
  HeadlessEvent e{turn_, kind,
                  "{\"turn\":" + std::to_string(turn_) + ",\"event\":" + JsonString(kind) +
                      (members.empty() ? "" : "," + members) + "}"};
  if (onEvent) onEvent(e);
  if (keepEvents) events_.push_back(std::move(e));
}

std::vector<HeadlessEvent> HeadlessPlatform::EventsOf(const std::string& kind) const {
  std::vector<HeadlessEvent> out;
  for (const auto& e : events_)
    if (e.kind == kind) out.push_back(e);
  return out;
}

void HeadlessPlatform::SetKey(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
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
  for (int vk = 0; vk < 256; ++vk)
    if (scripted[vk] && held[vk] != down_[vk]) SetKey(vk, held[vk]);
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
  if (script_.maxTurns >= 0 && turn_ == script_.maxTurns + 1) ++pendingCloses_;
}

int HeadlessPlatform::PumpEvents() {
  ++turn_;
  ApplyScriptForTurn();
  int closes = pendingCloses_;
  pendingCloses_ = 0;
  return closes;
}

void HeadlessPlatform::SetCaption(const std::string& utf8) {
  caption_ = utf8;
  Record("caption", "\"text\":" + JsonString(utf8));
}

bool HeadlessPlatform::IsWindowActive() { return active_; }

void HeadlessPlatform::Present(const Surface& backBuffer) {
  lastPresented_ = backBuffer;
  ++presentCount_;
}

void HeadlessPlatform::Sleep(int ms) { clockMs_ += ms; }

std::string HeadlessPlatform::TakeDroppedFile() {
  if (dropped_.empty()) return {};
  std::string path = std::move(dropped_.front());
  dropped_.pop_front();
  return path;
}

bool HeadlessPlatform::QueryKey(int vk) {
  if (vk < 0 || vk > 255 || !active_) return false;
  bool answer = down_[vk] || latch_[vk];
  latch_[vk] = false;
  return answer;
}

void HeadlessPlatform::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  Record("msgbox", "\"caption\":" + JsonString(caption) + ",\"text\":" + JsonString(text) + ",\"icon\":" +
                       JsonString(icon == MessageIcon::Warning ? "warning" : "information"));
}

std::string HeadlessPlatform::AskOpenFile(const std::string&, const std::string&, const std::string&) {
  std::string answer;
  if (!script_.openAnswers.empty()) {
    answer = script_.openAnswers.front();
    script_.openAnswers.pop_front();
  }
  Record("dialog", "\"result\":" + JsonString(answer));
  return answer;
}

void HeadlessPlatform::PlayEffect(const std::string& path) { Record("sound", "\"path\":" + JsonString(path)); }

bool HeadlessPlatform::MusicOpen(const std::string& path) {
  Record("music", "\"op\":\"open\",\"path\":" + JsonString(path));
  return music_->Open(path);
}
void HeadlessPlatform::MusicSeekToStart() {
  Record("music", "\"op\":\"seek0\"");
  music_->SeekToStart();
}
void HeadlessPlatform::MusicPlay() {
  Record("music", "\"op\":\"play\"");
  music_->Play(clockMs_);
}
void HeadlessPlatform::MusicPause() {
  Record("music", "\"op\":\"pause\"");
  music_->Pause(clockMs_);
}
void HeadlessPlatform::MusicStop() {
  Record("music", "\"op\":\"stop\"");
  music_->Stop(clockMs_);
}
void HeadlessPlatform::MusicClose() {
  Record("music", "\"op\":\"close\"");
  music_->Close();
}
long HeadlessPlatform::MusicLengthMs() { return music_->LengthMs(); }
long HeadlessPlatform::MusicPositionMs() { return music_->PositionMs(clockMs_); }

void HeadlessPlatform::LoadPicture(const std::string& path, Surface& out) { LoadPictureFile(path, out); }

void HeadlessPlatform::DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) {
  if (!text_) text_ = std::make_unique<TextRenderer>();
  text_->Draw(dest, x, y, sizePoints, colour, utf8);
}

void HeadlessPlatform::DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                                        const std::string& utf8) {
  if (!text_) text_ = std::make_unique<TextRenderer>();
  text_->DrawOutlined(dest, x, y, sizePoints, outline, fill, utf8);
}

std::string HeadlessPlatform::ProgramFolder() { return ProgramFolderRef(); }

// An absolute folder is made again only when the script names another one, so
// asking costs nothing in a frame; a relative one follows the current folder.
const std::string& HeadlessPlatform::ProgramFolderRef() {
  const bool absolute = !script_.programDir.empty() && script_.programDir[0] == '/';
  if (!absolute || programFolder_.empty() || programFolderFrom_ != script_.programDir) {
    std::error_code ec;
    std::string dir = std::filesystem::absolute(script_.programDir, ec).lexically_normal().string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    programFolder_ = dir;
    programFolderFrom_ = script_.programDir;
  }
  return programFolder_;
}

void HeadlessPlatform::ReportFrameFailure(const char* routine, const RuntimeFailure& f) {
  Record("failure", "\"routine\":" + JsonString(routine) + ",\"number\":" + std::to_string(f.number) +
                        ",\"description\":" + JsonString(f.description));
  if (develop_) std::fprintf(stderr, "frame failure in %s: %d %s\n", routine, f.number, f.description.c_str());
}

void HeadlessPlatform::ReportProblem(const std::string& text) { Record("problem", "\"text\":" + JsonString(text)); }

void HeadlessPlatform::NoteFile(const char* op, const std::string& path) {
  Record("file", "\"op\":" + JsonString(op) + ",\"path\":" + JsonString(path));
}

}  // namespace qv
