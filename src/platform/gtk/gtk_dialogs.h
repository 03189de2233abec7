// Modal message boxes and the open-file dialog, drawn by GTK. GTK starts on
// first use; without a display messages go to standard error and the dialog
// answers as if cancelled.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs.h"
#include "platform/posix/user_messages.h"

namespace qv {

// Called every few tens of milliseconds while a dialog is up, so that the
// caller's own windows can keep answering the window system.
using WhileDialogOpen = std::function<void()>;

// One OK button; an empty caption shows the application title.
void GtkShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                    const WhileDialogOpen& whileOpen = {});
// The chosen file's full path, or empty on cancel. `pattern` is a list of
// shell patterns separated by ';' ("*.qvg"), matched in any letter case. The
// dialog starts in `startFolder`, or in the current folder when that is no folder.
// A second filter, when named, is offered after the first.
std::string GtkAskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                           const std::string& startFolder, const WhileDialogOpen& whileOpen = {},
                           const std::string& secondName = {}, const std::string& secondPattern = {});

// One of `choices`, listed below `text` (the first selected; a double click
// chooses), or empty on cancel or when GTK cannot show it.
std::string GtkAskChoice(const std::string& title, const std::string& text, const std::vector<std::string>& choices,
                         const WhileDialogOpen& whileOpen = {});

// Modal save-file dialog in `startFolder` offering `name`; the chosen path (a replaced file confirmed), or empty.
std::string GtkAskSaveFile(const std::string& title, const std::string& startFolder, const std::string& name,
                           const WhileDialogOpen& whileOpen = {});

// A question with Yes, No and Cancel: 1, 0 or -1 (also when the dialog is
// closed); -2 when GTK cannot show it.
int GtkAskYesNoCancel(const std::string& text, const std::string& caption, const WhileDialogOpen& whileOpen = {});

// "*.qvg" -> "*.[qQ][vV][gG]": GTK matches patterns case by case.
std::string CaseInsensitivePattern(const std::string& pattern);

// What the window under a dialog does while the dialog is up.
class DialogOwner {
 public:
  virtual ~DialogOwner() = default;
  virtual void BeforeDialog() = 0;  // as it opens
  virtual void WhileDialog() = 0;   // every few tens of milliseconds while it is up
  virtual void AfterDialog() = 0;   // once it has gone
};

// The dialogs part of a desktop platform: texts in English where the locale
// asks for it, the owner's window kept answering (and not closed) meanwhile.
class GtkDialogs : public Dialogs {
 public:
  explicit GtkDialogs(DialogOwner& owner) : owner_(owner) {}
  void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                          const std::string& startFolder, const std::string& secondName,
                          const std::string& secondPattern) override;
  // As GtkAskSaveFile, over the owner's window.
  std::string AskSaveFile(const std::string& title, const std::string& startFolder, const std::string& name);
  std::string AskChoice(const std::string& title, const std::string& text,
                        const std::vector<std::string>& choices) override;
  // As GtkAskYesNoCancel, over the owner's window.
  int AskYesNoCancel(const std::string& text, const std::string& caption);

 private:
  const UserMessages& Messages();  // the locale is looked at on first use

  DialogOwner& owner_;
  bool started_ = false;
  UserMessages messages_;
};

}  // namespace qv
