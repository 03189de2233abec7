#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "core/escaped_text.h"
#include "platform/posix/clock.h"
#include "platform/sdl/sdl_key_names.h"

namespace qv {

namespace {

// The page's side of each service is in web/page.js, as Module.qv* functions.

EM_ASYNC_JS(void, PageShowMessage, (const char* text, const char* caption, int warning), {
  await Module.qvShowMessage(UTF8ToString(text), UTF8ToString(caption), warning != 0);
});

// The chosen file's path in the page's file system, or an empty text; the caller frees it.
EM_ASYNC_JS(char*, PageAskOpenFile, (const char* title), {
  const path = await Module.qvAskOpenFile(UTF8ToString(title));
  return allocateUTF8(path || "");
});

EM_ASYNC_JS(int, PageAnotherInstance, (), { return (await Module.qvAnotherInstance()) ? 1 : 0; });

// Written files reach IndexedDB before the game goes on, so a reload finds them.
EM_ASYNC_JS(void, PageSyncFiles, (), { await Module.qvSyncFiles(); });

EM_JS(void, PageSetCaption, (const char* utf8), { document.title = UTF8ToString(utf8); });

EM_JS(void, PageTurnDone, (), { if (Module.qvTurnDone) Module.qvTurnDone(); });

// The 224x224 frame put on the canvas straight from the program's memory (its bytes are the
// canvas's RGBA, alpha set): no copy on the page's side. The view is made again when the memory
// grows, as the old one is then detached.
EM_JS(void, PagePresent, (const uint8_t* rgba), {
  let frame = Module.qvFrame;
  if (!frame || frame.image.data.buffer !== HEAPU8.buffer || frame.at !== rgba) {
    const context = (frame && frame.context) || Module.canvas.getContext('2d');
    const image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, 224 * 224 * 4), 224, 224);
    frame = Module.qvFrame = { context, image, at: rgba };
  }
  const started = performance.now();
  frame.context.putImageData(frame.image, 0, 0);
  Module.qvPresentMs += performance.now() - started;
});

// A turn's own work (from its event pump to its sleep) for the page's figures, and its parts: the
// event pump, the screen routine, the present; and apart, the observer of the turn before, which
// runs after the sleep.
EM_JS(void, PageTurnWork, (double work, double pump, double screen, double present, double observer), {
  Module.qvWorkMs += work;
  ++Module.qvWorkTurns;
  const parts = Module.qvWorkParts || (Module.qvWorkParts = { pump: 0, screen: 0, present: 0, observer: 0 });
  parts.pump += pump;
  parts.screen += screen;
  parts.present += present;
  parts.observer += observer;
});

// The tune's channel messages that fell due in one turn (status, data 1, data 2 each), in their
// order, to the page's synthesiser in one go; the notes of every channel silenced.
// A plain array, which goes to the worklet faster than a typed one.
EM_JS(void, PageMidi, (const uint8_t* bytes, int count), {
  if (!Module.qvMidi) return;
  const messages = [];
  for (let i = 0; i < count; ++i) messages.push(HEAPU8[bytes + i]);
  Module.qvMidi(messages);
});
EM_JS(void, PageMidiSilence, (int reset), { if (Module.qvMidiSilence) Module.qvMidiSilence(reset != 0); });

// A file the page's Open button or a drop put into the file system, or empty.
EM_JS(char*, PageTakeOpenedFile, (), {
  const path = Module.qvOpened && Module.qvOpened.shift();
  return path ? allocateUTF8(path) : 0;
});

// A touch button pressed or let go, as action * 2 + down (the page's touch buttons name their
// actions in KeyAction's order), or -1 when none is waiting.
EM_JS(int, PageTakeTouch, (), {
  const touch = Module.qvTouches && Module.qvTouches.shift();
  return touch ? touch[0] * 2 + (touch[1] ? 1 : 0) : -1;
});

// The key names of the touch buttons' actions, one a line in KeyAction's order, empty where
// the action keeps its first start's key.
EM_JS(void, PageShowBindings, (const char* names), {
  if (Module.qvShowBindings) Module.qvShowBindings(UTF8ToString(names).split('\n'));
});

}  // namespace

// The page shows the texts in English for an English browser, from the same catalogue (page.js).
WebPlatform::WebPlatform(HeadlessScript script, bool scripted) : HeadlessPlatform(std::move(script)), scripted_(scripted) {}

// The canvas keeps the last picture once the program has ended, as the page stays open.
WebPlatform::~WebPlatform() = default;

void WebPlatform::ShowWindow() {
  HeadlessPlatform::ShowWindow();
  if (window_) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  // The window gives the canvas its size and the page's keys and focus as events; the frames
  // go onto the canvas directly (PagePresent), exactly the desktop's pixels.
  window_ = SDL_CreateWindow("Quorvelin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 224, 224, 0);
  if (scripted_) return;
  // Pad events always reach us; whether they count is our own focus test, as for keys. Pads
  // are SDL's game controllers: its emscripten driver reads navigator.getGamepads() and gives
  // every pad the browser's standard layout.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) SDL_ClearError();  // then keys and touches alone
}

void WebPlatform::SetCaption(const std::string& utf8) {
  HeadlessPlatform::SetCaption(utf8);
  PageSetCaption(utf8.c_str());
}

bool WebPlatform::IsWindowActive() { return scripted_ ? HeadlessPlatform::IsWindowActive() : focused_; }

int WebPlatform::PumpEvents() {
  pumpAt_ = emscripten_get_now();
  int closes = HeadlessPlatform::PumpEvents();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (scripted_) continue;  // the script alone decides what the game sees
    switch (e.type) {
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (focused_) held_.Handle(e.key);
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_HIDDEN) {
          focused_ = false;
          ReleaseAll();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
          focused_ = true;
        }
        break;
      default:
        pads_.Handle(e, focused_);
        break;
    }
  }
  SendDueNotes();
  if (!scripted_) {
    pads_.ReadSticks(focused_);
    TakeTouches();
    while (char* path = PageTakeOpenedFile()) {
      DropFile(path);
      std::free(path);
    }
  }
  pumpedAt_ = emscripten_get_now();
  return closes;
}

// The page keeps no copy of the frame (the replay tool's pictures): the canvas is it.
void WebPlatform::Present(const Surface& backBuffer) {
  presentAt_ = emscripten_get_now();
  if (window_ && backBuffer.width == 224 && backBuffer.height == 224) {
    // 0x00BBGGRR pixels are the canvas's RGBA bytes once their alpha is set.
    canvasPixels_.resize(backBuffer.pixels.size());
    const uint32_t* from = backBuffer.pixels.data();
    for (size_t i = 0; i < canvasPixels_.size(); ++i) canvasPixels_[i] = from[i] | 0xFF000000u;
    PagePresent(reinterpret_cast<const uint8_t*>(canvasPixels_.data()));
  }
  PageTurnDone();
  presentedAt_ = emscripten_get_now();
}

void WebPlatform::Sleep(int ms) {
  HeadlessPlatform::Sleep(ms);
  const double now = emscripten_get_now();
  // The first turn fills the caches (glyphs, sounds) once: the figures leave it out.
  if (wokeAt_ > 0) PageTurnWork(now - pumpAt_, pumpedAt_ - pumpAt_, presentAt_ - pumpedAt_, presentedAt_ - presentAt_, pumpAt_ - wokeAt_);
  emscripten_sleep(ms);
  wokeAt_ = emscripten_get_now();
}

bool WebPlatform::QueryKey(int vk) {
  if (scripted_) return HeadlessPlatform::QueryKey(vk);
  return focused_ && keys_.Query(vk);
}

void WebPlatform::SetPadBindings(const KeyBindings& keys) {
  bindings_ = keys;
  pads_.SetBindings(keys);
  const KeyBindings firstStart;
  std::string names;
  for (int action = 0; action < kKeyActionCount; ++action) {
    const int vk = BoundKey(keys, static_cast<KeyAction>(action));
    if (action) names += '\n';
    if (vk != BoundKey(firstStart, static_cast<KeyAction>(action))) names += KeyNameOf(vk);
  }
  PageShowBindings(names.c_str());
}

void WebPlatform::TakeTouches() {
  for (int touch; (touch = PageTakeTouch()) >= 0;) {
    const int action = touch / 2;
    if (action >= kKeyActionCount) continue;
    touches_[action].Set(keys_, BoundKey(bindings_, static_cast<KeyAction>(action)), touch % 2 != 0, focused_);
  }
}

void WebPlatform::ReleaseAll() {
  held_.ReleaseAll();
  pads_.ForgetHeld();
  for (ActionHold& touch : touches_) touch.Forget();
}

void WebPlatform::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  HeadlessPlatform::ShowMessage(text, caption, icon);
  if (!scripted_)
    PageShowMessage(text.c_str(), caption.c_str(), icon == MessageIcon::Warning);
}

std::string WebPlatform::AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                                     const std::string& startFolder, const std::string& secondName,
                                     const std::string& secondPattern) {
  if (scripted_)
    return HeadlessPlatform::AskOpenFile(title, filterName, pattern, startFolder, secondName, secondPattern);
  char* chosen = PageAskOpenFile(title.c_str());
  std::string path = chosen ? chosen : "";
  std::free(chosen);
  return path;
}

bool WebPlatform::AnotherInstanceRunning() {
  if (scripted_) return HeadlessPlatform::AnotherInstanceRunning();
  return PageAnotherInstance() != 0;
}

uint32_t WebPlatform::TimeOfDaySeed() {
  if (scripted_) return HeadlessPlatform::TimeOfDaySeed();
  return qv::TimeOfDaySeed();
}

void WebPlatform::NoteFile(const char* op, const std::string& path) {
  HeadlessPlatform::NoteFile(op, path);
  if (!scripted_) PageSyncFiles();
}

// Told as the desktop tells it on its standard error: the page shows it on its console and status line.
void WebPlatform::ReportProblem(const std::string& text) {
  HeadlessPlatform::ReportProblem(text);
  std::fprintf(stderr, "quorvelin: %s\n", EscapedText(text).c_str());
}

void WebPlatform::PlayEffect(const std::string& path) {
  HeadlessPlatform::PlayEffect(path);
  if (!audio_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (!audio_) return;
    audioRate_ = have.freq;
    SDL_PauseAudioDevice(audio_, 0);
  }
  std::string why;
  auto clip = effects_.Get(files(), path, audioRate_, why);
  SDL_ClearQueuedAudio(audio_);  // a new effect cuts off the one playing
  if (clip) SDL_QueueAudio(audio_, clip->data(), static_cast<Uint32>(clip->size() * sizeof(float)));
}

bool WebPlatform::MusicOpen(const std::string& path) {
  bool opened = HeadlessPlatform::MusicOpen(path);
  song_ = {};
  if (opened && !ReadMidiFile(files(), path, song_)) song_ = {};
  nextEvent_ = 0;
  tunePlaying_ = false;
  PageMidiSilence(1);
  return opened;
}

void WebPlatform::MusicSeekToStart() {
  HeadlessPlatform::MusicSeekToStart();
  nextEvent_ = 0;
  PageMidiSilence(1);
}

void WebPlatform::MusicPlay() {
  HeadlessPlatform::MusicPlay();
  tunePlaying_ = true;
  SendDueNotes();
}

void WebPlatform::MusicPause() {
  HeadlessPlatform::MusicPause();
  tunePlaying_ = false;
  PageMidiSilence(0);
}

void WebPlatform::MusicStop() {
  HeadlessPlatform::MusicStop();
  tunePlaying_ = false;
  PageMidiSilence(0);
}

void WebPlatform::MusicClose() {
  HeadlessPlatform::MusicClose();
  song_ = {};
  nextEvent_ = 0;
  tunePlaying_ = false;
  PageMidiSilence(1);
}

void WebPlatform::SendDueNotes() {
  if (!tunePlaying_) return;
  const double now = static_cast<double>(MusicPositionMs());
  dueNotes_.clear();
  for (; nextEvent_ < song_.events.size() && song_.events[nextEvent_].timeMs <= now; ++nextEvent_) {
    const MidiEvent& e = song_.events[nextEvent_];
    if (e.status >= 0x80 && e.status < 0xF0) dueNotes_.insert(dueNotes_.end(), {e.status, e.data1, e.data2});
  }
  if (!dueNotes_.empty()) PageMidi(dueNotes_.data(), static_cast<int>(dueNotes_.size()));
}

}  // namespace qv
