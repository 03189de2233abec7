// <windows.h> without the macros that would rename the program's own names
// (RGB, DrawText, CreateWindow, ...) in the files that include both.
#pragma once

#include <windows.h>

#undef RGB
#undef DrawText
#undef CreateWindow
#undef LoadImage
#undef PlaySound
