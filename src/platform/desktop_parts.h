// The parts of the desktop platforms that differ by system: the host, the
// dialogs and the instance lock of POSIX and GTK, or of Win32.
#pragma once

#include "platform/disk_files.h"

#ifdef _WIN32
#include "platform/windows/win32_dialogs.h"
#include "platform/windows/win32_host.h"
namespace qv {
using DesktopHost = Win32Host;
using DesktopDialogs = Win32Dialogs;
using DesktopInstanceLock = Win32InstanceLock;
}  // namespace qv
#else
#include "platform/gtk/gtk_dialogs.h"
#include "platform/posix/instance_lock.h"
#include "platform/posix/posix_host.h"
namespace qv {
using DesktopHost = PosixHost;
using DesktopDialogs = GtkDialogs;
using DesktopInstanceLock = InstanceLock;
}  // namespace qv
#endif
