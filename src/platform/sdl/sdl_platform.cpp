#include "platform/sdl/sdl_platform.h"

namespace qv {

SdlSession::~SdlSession() { SDL_Quit(); }

SdlPlatform::SdlPlatform(SdlPlatformOptions options)
    : host_(std::move(options.commandLine)), window_(options.window, sound_) {
  files_.SetProblemSink([this](const std::string& text) { host_.ReportProblem(text); });
  // The only instance starts its window and sound at once, as it would have without the lock.
  host_.onOnlyInstance = [this] { window_.Start(); };
  host_.onDevelopModeChange = [this](bool on) { sound_.SetReportFailures(on); };
  sound_.beforeUse = [this] { window_.Start(); };
  // A sound asked for before a wait is heard during it (the confirm sound of Exit).
  host_.beforeWait = [this] { sound_.StartRequestedEffect(); };
  host_.absolutePath = [this](const std::string& path) { return files_.AbsolutePath(path); };
  window_.handedOverGames = [this] { return host_.TakeHandedOver(); };
}

}  // namespace qv
