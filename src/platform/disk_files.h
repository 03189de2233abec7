// The disk's files on the system the program is built for: POSIX calls on
// Linux, Win32 calls on Windows.
#pragma once

#ifdef _WIN32
#include "platform/windows/win32_files.h"
namespace qv {
using DiskFiles = Win32Files;
}
#else
#include "platform/posix/posix_files.h"
namespace qv {
using DiskFiles = PosixFiles;
}
#endif
