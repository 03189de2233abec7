// Every service the game needs from the outside world, in the game's terms,
// one header a service. A platform is assembled from parts, one a service:
// the SDL build from an SDL window and input, GTK dialogs, SDL sound, the
// common pictures, the mounted files and a POSIX host; the headless build
// from scripted parts for the tests and the replay tool.
#pragma once

#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/host.h"
#include "platform/input.h"
#include "platform/pictures.h"
#include "platform/sound.h"
#include "platform/window.h"

namespace qv {

// The parts a game runs on; they outlive every game built on them.
struct Platform {
  Window& window;      // shown, captioned, given the frame
  Input& input;        // events, focus, keys, drops, the seed
  Dialogs& dialogs;    // message boxes, the open-file dialog
  Sound& sound;        // effects and the music device
  Pictures& pictures;  // picture files and text
  Files& files;        // every file the game reads or writes
  Host& host;          // folders, command line, instance, clock, diagnostics
};

}  // namespace qv
