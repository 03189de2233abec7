// Starts a program as Windows starts a program of the window subsystem, with no
// standard handles, and waits for it; its exit status is this one's.
//   start_like_windows console COMMAND...  from a console of our own, whose
//       text is written to our standard output at the end (as from cmd.exe);
//   start_like_windows explorer COMMAND... with no console at all (as from Explorer);
//   start_like_windows leaves COMMAND...   from a console of our own, which the
//       program, once its window is open, must be off and not end by a Ctrl+C
//       there; the program is ended then, and the status is 0, else 1.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring Quoted(const wchar_t* arg) {
  std::wstring text = arg;
  if (!text.empty() && text.find_first_of(L" \t\"") == std::wstring::npos) return text;
  std::wstring quoted = L"\"";
  for (wchar_t c : text) quoted += c == L'"' ? std::wstring(L"\\\"") : std::wstring(1, c);
  return quoted + L"\"";
}

// The console's lines up to its cursor, their trailing blanks taken off, as UTF-8.
std::string ConsoleText() {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &info)) return "(no console)\n";
  std::wstring text;
  std::wstring line(static_cast<size_t>(info.dwSize.X), L' ');
  for (SHORT y = 0; y < info.dwCursorPosition.Y; ++y) {
    DWORD n = 0;
    ReadConsoleOutputCharacterW(console, line.data(), info.dwSize.X, COORD{0, y}, &n);
    std::wstring shown = line.substr(0, n);
    shown.erase(shown.find_last_not_of(L' ') + 1);
    text += shown + L"\n";
  }
  CloseHandle(console);
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
  return utf8;
}

bool OnOurConsole(DWORD pid) {
  DWORD ids[64];
  const DWORD n = GetConsoleProcessList(ids, 64);
  for (DWORD i = 0; i < n && i < 64; ++i)
    if (ids[i] == pid) return true;
  return false;
}

BOOL WINAPI KeepOn(DWORD) { return TRUE; }  // our own Ctrl+C is not the test's end

// Whether the program, its window open, is off our console and lives on through a Ctrl+C there.
bool LeavesTheConsole(const PROCESS_INFORMATION& process) {
  if (WaitForInputIdle(process.hProcess, 30000) != 0) return false;
  Sleep(500);
  if (WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0 || OnOurConsole(process.dwProcessId)) return false;
  SetConsoleCtrlHandler(KeepOn, TRUE);  // a handler, not "ignore": that would pass to the program
  GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  return WaitForSingleObject(process.hProcess, 1000) == WAIT_TIMEOUT;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: start_like_windows console|explorer COMMAND...\n");
    return 2;
  }
  const std::wstring mode = argv[1];
  const bool fromConsole = mode == L"console" || mode == L"leaves";
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);  // where the console's text goes at the end
  FreeConsole();
  if (fromConsole) {
    if (!AllocConsole()) {
      std::fprintf(stderr, "start_like_windows: no console (error %lu)\n", GetLastError());
      return 2;
    }
    // Wide enough that no line of the program's wraps.
    SetConsoleScreenBufferSize(GetStdHandle(STD_OUTPUT_HANDLE), COORD{240, 2000});
  }
  std::wstring command;
  for (int i = 2; i < argc; ++i) command += (i > 2 ? L" " : L"") + Quoted(argv[i]);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;  // and none given
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, fromConsole ? 0 : DETACHED_PROCESS, nullptr,
                      nullptr, &start, &process)) {
    std::fprintf(stderr, "start_like_windows: cannot start it (error %lu)\n", GetLastError());
    return 2;
  }
  if (mode == L"leaves") {
    const bool left = LeavesTheConsole(process);
    TerminateProcess(process.hProcess, 0);
    return left ? 0 : 1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  if (fromConsole) {
    std::string text = ConsoleText();
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  return static_cast<int>(status);
}
