// Modal message boxes and the open-file dialog of Windows itself.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qv {

// Windows the dialogs stand over: the game window, or none.
using OwnerWindow = void*;

// One OK button; an empty caption shows the application title.
void Win32ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon, OwnerWindow owner);

// The chosen file's full path in the program's form, or empty on cancel.
// `pattern` is a list of patterns separated by ';' ("*.qvg"). The dialog starts
// in `startFolder`; a second filter, when named, is offered after the first.
std::string Win32AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                             const std::string& startFolder, OwnerWindow owner, const std::string& secondName = {},
                             const std::string& secondPattern = {});

// The filter text of the dialog: name, NUL, patterns, NUL for each filter, then a final NUL.
std::wstring DialogFilter(const std::string& filterName, const std::string& pattern, const std::string& secondName,
                          const std::string& secondPattern);

}  // namespace qv
