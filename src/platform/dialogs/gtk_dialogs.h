// Modal message boxes and the open-file dialog, drawn by GTK. GTK starts on
// first use; without a display messages go to standard error and the dialog
// answers as if cancelled.
#pragma once

#include <string>

#include "platform/platform.h"

namespace qv {

// One OK button; an empty caption shows the application title.
void GtkShowMessage(const std::string& text, const std::string& caption, MessageIcon icon);
// The chosen file's full path, or empty on cancel. `pattern` is a list of
// shell patterns separated by ';' ("*.qvg"), matched in any letter case. A
// second filter, when named, is offered after the first.
std::string GtkAskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                           const std::string& secondName = {}, const std::string& secondPattern = {});

// "*.qvg" -> "*.[qQ][vV][gG]": GTK matches patterns case by case.
std::string CaseInsensitivePattern(const std::string& pattern);

}  // namespace qv
