// The real platform, assembled from its parts: the SDL window and input, the
// desktop's dialogs over it (GTK, or Windows' own), SDL sound, the common
// pictures and text, the disk's files with archives mounted, and the host of
// the system (POSIX or Win32).
#pragma once

#include <string>

#include "platform/archive/mounted_files.h"
#include "platform/common/common_pictures.h"
#include "platform/desktop_parts.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_sound.h"
#include "platform/sdl/sdl_window.h"

namespace qv {

struct SdlPlatformOptions {
  std::string commandLine;
  SdlWindowOptions window;
};

// SDL itself, shut down after every part that uses it.
struct SdlSession {
  SdlSession() = default;
  ~SdlSession();
  SdlSession(const SdlSession&) = delete;
  SdlSession& operator=(const SdlSession&) = delete;
};

class SdlPlatform {
 public:
  // Throws std::runtime_error when there is no display to show the window on.
  explicit SdlPlatform(SdlPlatformOptions options);

  Platform parts() { return {window_, window_, dialogs_, sound_, pictures_, files_, host_}; }
  operator Platform() { return parts(); }
  SdlWindow& window() { return window_; }
  SdlSound& sound() { return sound_; }
  Files& files() { return files_; }
  Host& host() { return host_; }

 private:
  SdlSession session_;
  DiskFiles disk_;
  MountedFiles files_{disk_};  // the disk with its archives as folders
  DesktopHost host_;
  SdlSound sound_{files_};
  CommonPictures pictures_{files_};
  SdlWindow window_;
  DesktopDialogs dialogs_{window_};
};

}  // namespace qv
