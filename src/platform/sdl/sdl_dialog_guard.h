// An SDL window under a modal dialog: it keeps answering the window manager
// (or the desktop offers to kill it) and cannot be closed meanwhile.
#pragma once

#include <SDL.h>

namespace qv {

class SdlDialogGuard {
 public:
  // Close requests made before the dialog opens still count: they are queued now.
  void Opened();
  // Pumps the window's events, dropping close requests made since Opened, and keys and pointer motion.
  void KeepAnswering();

 private:
  Uint32 opened_ = 0;  // SDL ticks when the dialog opened
};

}  // namespace qv
