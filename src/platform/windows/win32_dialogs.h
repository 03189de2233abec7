// Modal message boxes and the open-file dialog of Windows itself.
#pragma once

#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/gtk/gtk_dialogs.h"  // DialogOwner: what the window under a dialog does meanwhile
#include "platform/windows/win32_messages.h"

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

// The path the user chose to save under, in the program's form, starting in
// `startFolder` with `name` filled in; asks before replacing a file; empty on cancel.
std::string Win32AskSaveFile(const std::string& title, const std::string& startFolder, const std::string& name,
                             OwnerWindow owner);

// A list of `choices` below `text`, with OK and Cancel: the one chosen, or empty on cancel.
std::string Win32AskChoice(const std::string& title, const std::string& text, const std::vector<std::string>& choices,
                           OwnerWindow owner);

// Yes, No and Cancel: 1, 0 or -1 (also when the box is closed).
int Win32AskYesNoCancel(const std::string& text, const std::string& caption, OwnerWindow owner);

// The dialogs part of the Windows platform: the Windows boxes and dialog, in
// English where the user's Windows speaks it, modal over the game window.
class Win32Dialogs : public Dialogs {
 public:
  explicit Win32Dialogs(DialogOwner& owner) : owner_(owner) {}
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;
  std::string AskChoice(const std::string& title, const std::string& text,
                        const std::vector<std::string>& choices) override;
  int AskYesNoCancel(const std::string& text, const std::string& caption);
  std::string AskSaveFile(const std::string& title, const std::string& startFolder, const std::string& name);

 private:
  const Win32Messages& Messages();
  // Runs `show` as the owner's window wants a dialog run.
  template <class Show>
  auto OverOwner(Show show);

  DialogOwner& owner_;
  bool started_ = false;
  Win32Messages messages_;
};

// The filter text of the dialog: name, NUL, patterns, NUL for each filter, then a final NUL.
std::wstring DialogFilter(const std::string& filterName, const std::string& pattern, const std::string& secondName,
                          const std::string& secondPattern);

}  // namespace qv
