#include "platform/windows/win32_dialogs.h"

#include "platform/windows/win32_api.h"
#include <commdlg.h>

#include <vector>

#include "core/game.h"
#include "platform/windows/win32_text.h"

namespace qv {

void Win32ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon, OwnerWindow owner) {
  const std::wstring wtext = WideFromUtf8(text);
  const std::wstring wcaption = WideFromUtf8(caption.empty() ? std::string(kAppTitle) : caption);
  const UINT kind = icon == MessageIcon::Warning ? MB_ICONWARNING : MB_ICONINFORMATION;
  // Without an owner the box still keeps the game's thread waiting, as a modal box should.
  MessageBoxW(static_cast<HWND>(owner), wtext.c_str(), wcaption.c_str(),
              MB_OK | kind | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL));
}

std::wstring DialogFilter(const std::string& filterName, const std::string& pattern, const std::string& secondName,
                          const std::string& secondPattern) {
  std::wstring filter;
  auto add = [&filter](const std::string& name, const std::string& patterns) {
    filter += WideFromUtf8(name);
    filter += L'\0';
    filter += WideFromUtf8(patterns);
    filter += L'\0';
  };
  add(filterName, pattern);
  if (!secondName.empty()) add(secondName, secondPattern);
  filter += L'\0';
  return filter;
}

std::string Win32AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                             const std::string& startFolder, OwnerWindow owner, const std::string& secondName,
                             const std::string& secondPattern) {
  const std::wstring wtitle = WideFromUtf8(title);
  const std::wstring filter = DialogFilter(filterName, pattern, secondName, secondPattern);
  std::wstring folder = WideFromUtf8(startFolder);
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  std::vector<wchar_t> file(32768, L'\0');  // room for a long path
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = wtitle.c_str();
  // The flags the program always asked for; the current folder stays, so relative paths keep their meaning.
  dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return {};
  return ProgramPath(file.data());
}

int Win32AskYesNoCancel(const std::string& text, const std::string& caption, OwnerWindow owner) {
  const std::wstring wtext = WideFromUtf8(text);
  const std::wstring wcaption = WideFromUtf8(caption.empty() ? std::string(kAppTitle) : caption);
  int answer = MessageBoxW(static_cast<HWND>(owner), wtext.c_str(), wcaption.c_str(),
                           MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL));
  return answer == IDYES ? 1 : answer == IDNO ? 0 : -1;
}

const Win32Messages& Win32Dialogs::Messages() {
  if (!started_) {
    messages_.Start();
    started_ = true;
  }
  return messages_;
}

// The box's own message loop runs the game window's messages meanwhile, and
// the box disables its owner, so the window cannot be closed under it. Nothing
// else may pump the thread's messages then: what it took from the queue would
// never reach the box (its Return, its OK).
template <class Show>
auto Win32Dialogs::OverOwner(Show show) {
  owner_.BeforeDialog();
  auto result = show(static_cast<OwnerWindow>(GetActiveWindow()));
  owner_.AfterDialog();
  return result;
}

void Win32Dialogs::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  const Win32Messages& m = Messages();
  OverOwner([&](OwnerWindow owner) {
    Win32ShowMessage(m.Translate(text), m.Translate(caption), icon, owner);
    return 0;
  });
}

std::string Win32Dialogs::AskOpenFile(const std::string& title, const std::string& filterName,
                                      const std::string& pattern, const std::string& startFolder,
                                      const std::string& secondName, const std::string& secondPattern) {
  const Win32Messages& m = Messages();
  return OverOwner([&](OwnerWindow owner) {
    return Win32AskOpenFile(m.Translate(title), m.Translate(filterName), pattern, startFolder, owner,
                            m.Translate(secondName), secondPattern);
  });
}

int Win32Dialogs::AskYesNoCancel(const std::string& text, const std::string& caption) {
  const Win32Messages& m = Messages();
  return OverOwner([&](OwnerWindow owner) { return Win32AskYesNoCancel(m.Translate(text), m.Translate(caption), owner); });
}

}  // namespace qv
