#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <cstdlib>

#include "platform/posix/clock.h"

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

// A file the page's Open button or a drop put into the file system, or empty.
EM_JS(char*, PageTakeOpenedFile, (), {
  const path = Module.qvOpened && Module.qvOpened.shift();
  return path ? allocateUTF8(path) : 0;
});

}  // namespace

WebPlatform::WebPlatform(HeadlessScript script, bool scripted) : HeadlessPlatform(std::move(script)), scripted_(scripted) {}

// The canvas keeps the last picture once the program has ended, as the page stays open.
WebPlatform::~WebPlatform() = default;

void WebPlatform::ShowWindow() {
  HeadlessPlatform::ShowWindow();
  if (window_) return;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
  window_ = SDL_CreateWindow("Quorvelin", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 224, 224, 0);
  if (!window_) return;
  // The software renderer puts the pixels on the canvas as they are, so the page shows exactly
  // the desktop's frame.
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  if (renderer_)
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, 224, 224);
}

void WebPlatform::SetCaption(const std::string& utf8) {
  HeadlessPlatform::SetCaption(utf8);
  PageSetCaption(utf8.c_str());
}

bool WebPlatform::IsWindowActive() { return scripted_ ? HeadlessPlatform::IsWindowActive() : focused_; }

int WebPlatform::PumpEvents() {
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
          held_.ReleaseAll();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_SHOWN) {
          focused_ = true;
        }
        break;
      default:
        break;
    }
  }
  if (!scripted_) {
    while (char* path = PageTakeOpenedFile()) {
      DropFile(path);
      std::free(path);
    }
  }
  return closes;
}

void WebPlatform::Present(const Surface& backBuffer) {
  HeadlessPlatform::Present(backBuffer);
  if (texture_ && backBuffer.width == 224 && backBuffer.height == 224) {
    SDL_UpdateTexture(texture_, nullptr, backBuffer.pixels.data(), 224 * 4);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }
  PageTurnDone();
}

void WebPlatform::Sleep(int ms) {
  HeadlessPlatform::Sleep(ms);
  emscripten_sleep(ms);
}

bool WebPlatform::QueryKey(int vk) {
  if (scripted_) return HeadlessPlatform::QueryKey(vk);
  return focused_ && keys_.Query(vk);
}

void WebPlatform::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  HeadlessPlatform::ShowMessage(text, caption, icon);
  if (!scripted_) PageShowMessage(text.c_str(), caption.c_str(), icon == MessageIcon::Warning);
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

}  // namespace qv
