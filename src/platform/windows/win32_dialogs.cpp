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

}  // namespace qv
