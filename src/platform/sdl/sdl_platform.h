// The real platform, assembled from its parts: the SDL window and input, GTK
// dialogs over it, SDL sound, the common pictures and text, the disk's files
// with archives mounted, and the POSIX host.
#pragma once

#include <string>

#include "platform/archive/mounted_files.h"
#include "platform/common/common_pictures.h"
#include "platform/gtk/gtk_dialogs.h"
#include "platform/platform.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_host.h"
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
  PosixFiles disk_;
  MountedFiles files_{disk_};  // the disk with its archives as folders
  PosixHost host_;
  SdlSound sound_{files_};
  CommonPictures pictures_{files_};
  SdlWindow window_;
  GtkDialogs dialogs_{window_};
};

}  // namespace qv
