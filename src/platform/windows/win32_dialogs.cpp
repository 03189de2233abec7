/*
 * Shows the system's message boxes, file dialogs and a list dialog built in memory, and gives the
 * answers back as UTF-8 text or small numbers. The free functions take their texts as they stand
 * and an owner window that may be null. The Win32Dialogs methods wrap them: they translate the
 * texts, tell the owner before and after, and pass the thread's active window as the box's owner.
 * An empty string stands for cancelling and for failure alike, so callers cannot tell the two
 * apart.
 */
#include "platform/windows/win32_dialogs.h"

#include "platform/windows/win32_api.h"
#include <commdlg.h>

#include <algorithm>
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

// Builds the list the file dialogs expect: name and pattern in turn, each closed by a zero, and
// one more zero to end it. "Tunes" with "*.mid" gives Tunes, 0, *.mid, 0, 0. The zeros are part of
// the string, so it must be handled by its size and not copied as a C string.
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
  // The program's paths use forward slashes, but the dialog's start folder needs backslashes.
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  std::vector<wchar_t> file(32768, L'\0');  // room for a long path
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(owner);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  // Both input and output: the dialog reads a proposed name from the buffer before writing the
  // chosen path into it. All zeros here means that no name is proposed.
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = wtitle.c_str();
  // The flags the program always asked for; the current folder stays, so relative paths keep their meaning.
  dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return {};
  return ProgramPath(file.data());
}

std::string Win32AskSaveFile(const std::string& title, const std::string& startFolder, const std::string& name,
                             OwnerWindow owner) {
  const std::wstring wtitle = WideFromUtf8(title);
  std::wstring folder = WideFromUtf8(startFolder);
  for (wchar_t& c : folder)
    if (c == L'/') c = L'\\';
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring wname = WideFromUtf8(name);
  // Copies at most 32767 characters, so the last zero of the buffer stays and ends the name even
  // when it is too long.
  std::copy(wname.begin(), wname.begin() + static_cast<long>(std::min(wname.size(), file.size() - 1)), file.begin());
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = static_cast<HWND>(owner);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = wtitle.c_str();
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (!GetSaveFileNameW(&dialog)) return {};
  return ProgramPath(file.data());
}

namespace {

// The list dialog, made in memory: a text, a list box, OK and Cancel.
constexpr WORD kListId = 100, kTextId = 101;

// Lives on the stack of Win32AskChoice, which is enough because the modal call returns only after
// the dialog has ended. `chosen` is an index into `choices`, -1 for none.
struct ChoiceState {
  const std::vector<std::string>* choices;
  int chosen = -1;
};

// Dialog items must start on a 4-byte boundary, which is an even count of 16-bit words from the
// start: a template of 31 words gets one zero and the item begins at word 32.
void Align(std::vector<WORD>& t) {
  if (t.size() % 2) t.push_back(0);
}
void AddText(std::vector<WORD>& t, const std::wstring& text) {
  t.insert(t.end(), text.begin(), text.end());
  t.push_back(0);
}
// Appends one control: the fixed part, its class, its text and an empty block of creation data.
// The 0xFFFF says that the class follows as a predefined number (0x0080 button, 0x0082 static
// text, 0x0083 list box) and not as a name.
void AddItem(std::vector<WORD>& t, DWORD style, short x, short y, short cx, short cy, WORD id, WORD atom,
             const std::wstring& text) {
  Align(t);
  DLGITEMTEMPLATE item{style | WS_CHILD | WS_VISIBLE, 0, x, y, cx, cy, id};
  const WORD* raw = reinterpret_cast<const WORD*>(&item);
  t.insert(t.end(), raw, raw + sizeof item / sizeof(WORD));
  t.push_back(0xFFFF);
  t.push_back(atom);
  AddText(t, text);
  t.push_back(0);  // no creation data
}

INT_PTR CALLBACK ChoiceProc(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  // Null until WM_INITDIALOG stores the pointer, as some messages arrive before that one.
  auto* state = reinterpret_cast<ChoiceState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dialog, DWLP_USER, l);
      state = reinterpret_cast<ChoiceState*>(l);
      // The list box is made without LBS_SORT, so its rows keep the order of `choices` and a row
      // number can serve as the index.
      for (const std::string& choice : *state->choices)
        SendDlgItemMessageW(dialog, kListId, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(choice).c_str()));
      // With the first row selected from the start, Return alone gives a valid answer.
      SendDlgItemMessageW(dialog, kListId, LB_SETCURSEL, 0, 0);
      return TRUE;
    }
    case WM_COMMAND:
      // The double-click notice arrives only because the list box has LBS_NOTIFY.
      if (LOWORD(w) == IDOK || (LOWORD(w) == kListId && HIWORD(w) == LBN_DBLCLK)) {
        state->chosen = static_cast<int>(SendDlgItemMessageW(dialog, kListId, LB_GETCURSEL, 0, 0));
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      // Escape and the title bar's close button arrive as IDCANCEL too.
      if (LOWORD(w) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      break;
  }
  return FALSE;
}

}  // namespace

std::string Win32AskChoice(const std::string& title, const std::string& text, const std::vector<std::string>& choices,
                           OwnerWindow owner) {
  if (choices.empty()) return {};
  std::vector<WORD> t;
  // The 4 is the number of items and must match the AddItem calls below. Positions and sizes are
  // in dialog units, which follow the font, not in pixels.
  DLGTEMPLATE head{DS_MODALFRAME | DS_CENTER | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 4, 0, 0, 220, 170};
  const WORD* raw = reinterpret_cast<const WORD*>(&head);
  t.insert(t.end(), raw, raw + sizeof head / sizeof(WORD));
  t.push_back(0);  // no menu
  t.push_back(0);  // the standard class
  AddText(t, WideFromUtf8(title));
  // DS_SETFONT in the style makes the size and the font's name obligatory here, straight after the
  // title.
  t.push_back(9);  // points
  AddText(t, L"MS Shell Dlg");
  AddItem(t, SS_LEFT, 7, 7, 206, 24, kTextId, 0x0082, WideFromUtf8(text));
  AddItem(t, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP, 7, 34, 206, 108, kListId, 0x0083, L"");
  AddItem(t, BS_DEFPUSHBUTTON | WS_TABSTOP, 106, 149, 50, 14, IDOK, 0x0080, L"OK");
  AddItem(t, BS_PUSHBUTTON | WS_TABSTOP, 163, 149, 50, 14, IDCANCEL, 0x0080, L"Cancel");
  ChoiceState state{&choices};
  INT_PTR answer = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(t.data()),
                                           static_cast<HWND>(owner), ChoiceProc, reinterpret_cast<LPARAM>(&state));
  // Covers Cancel, a dialog that could not be made, and OK with no row selected, where
  // LB_GETCURSEL gives -1.
  if (answer != IDOK || state.chosen < 0 || static_cast<size_t>(state.chosen) >= choices.size()) return {};
  return choices[static_cast<size_t>(state.chosen)];
}

int Win32AskYesNoCancel(const std::string& text, const std::string& caption, OwnerWindow owner) {
  const std::wstring wtext = WideFromUtf8(text);
  const std::wstring wcaption = WideFromUtf8(caption.empty() ? std::string(kAppTitle) : caption);
  int answer = MessageBoxW(static_cast<HWND>(owner), wtext.c_str(), wcaption.c_str(),
                           MB_YESNOCANCEL | MB_ICONQUESTION | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL));
  // 1 for yes, 0 for no, -1 for cancel; a box that could not be shown also gives -1.
  return answer == IDYES ? 1 : answer == IDNO ? 0 : -1;
}

// The translations are started by the first dialog and kept for the later ones.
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
  // The return type is deduced, so this template must stay above the methods that use it. `show`
  // has to return a value, which is why ShowMessage's lambda gives a 0 that nobody reads.
  // GetActiveWindow may give null, and the message boxes then become task modal.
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
    // Only what the user reads is translated; the patterns and the folder go through unchanged.
    return Win32AskOpenFile(m.Translate(title), m.Translate(filterName), pattern, startFolder, owner,
                            m.Translate(secondName), secondPattern);
  });
}

int Win32Dialogs::AskYesNoCancel(const std::string& text, const std::string& caption) {
  const Win32Messages& m = Messages();
  return OverOwner([&](OwnerWindow owner) { return Win32AskYesNoCancel(m.Translate(text), m.Translate(caption), owner); });
}

std::string Win32Dialogs::AskSaveFile(const std::string& title, const std::string& startFolder,
                                      const std::string& name) {
  const Win32Messages& m = Messages();
  return OverOwner([&](OwnerWindow owner) { return Win32AskSaveFile(m.Translate(title), startFolder, name, owner); });
}

std::string Win32Dialogs::AskChoice(const std::string& title, const std::string& text,
                                    const std::vector<std::string>& choices) {
  const Win32Messages& m = Messages();
  // The choices are shown untranslated, and the answer is one of the caller's own strings, which
  // it can compare directly.
  return OverOwner([&](OwnerWindow owner) { return Win32AskChoice(m.Translate(title), m.Translate(text), choices, owner); });
}

}  // namespace qv
