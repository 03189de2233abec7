// The standard streams of a program of the window subsystem.
#include "platform/posix/standard_streams.h"

#include "platform/windows/win32_api.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/windows/win32_messages.h"
#include "platform/windows/win32_text.h"

namespace qv {
namespace {

// The error comes first; what follows it (the usage after a bad option, a session's
// diagnostics) is cut short so that the box fits on the screen.
constexpr DWORD kMostShownBytes = 4096;
constexpr int kMostShownLines = 10;

// A handle given by the parent (a file, a pipe, a console) is kept as it is.
bool Usable(DWORD which) {
  HANDLE h = GetStdHandle(which);
  return h && h != INVALID_HANDLE_VALUE && GetFileType(h) != FILE_TYPE_UNKNOWN;
}

// A stream that started without a descriptor gets one (to NUL). Windows' own C
// run time reopens such a stream; Wine's does not, so there it is given its
// standard descriptor by hand.
bool HasDescriptor(std::FILE* stream) {
  if (_fileno(stream) >= 0) return true;
  if (std::freopen("NUL", "w", stream) && _fileno(stream) >= 0) return true;
#ifdef _UCRT
  return false;  // the universal C run time's streams are not open to us, and it reopens them itself
#else
  const int number = stream == stdout ? 1 : 2;
  const int fd = _open("NUL", _O_WRONLY | _O_BINARY);
  if (fd < 0) return false;
  if (fd != number) {
    _dup2(fd, number);
    _close(fd);
  }
  stream->_file = number;
  return true;
#endif
}

// `stream` from now on into `file` (taken over), in binary: the bytes the Linux
// program writes, line ends included.
void PointAt(std::FILE* stream, HANDLE file) {
  std::fflush(stream);
  const int fd = HasDescriptor(stream) ? _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY | _O_WRONLY) : -1;
  if (fd < 0) {
    CloseHandle(file);
    return;
  }
  _dup2(fd, _fileno(stream));
  _close(fd);
  _setmode(_fileno(stream), _O_BINARY);
  if (stream == stderr) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

void PointAtNothing(std::FILE* stream) {
  HANDLE nothing = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (nothing != INVALID_HANDLE_VALUE) PointAt(stream, nothing);
}

void PointAtConsole(std::FILE* stream) {
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return PointAtNothing(stream);
  PointAt(stream, console);
  // Written a byte at a time, as the C library's printf does to a stream without a buffer, a
  // character of several bytes shows as as many wrong ones: the console gets whole texts.
  std::setvbuf(stream, nullptr, _IOFBF, 1 << 14);
}

// Standard error into a file of its own, deleted when the program ends, for the message box.
void* KeepErrors() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, folder);
  if (n == 0 || n > MAX_PATH || !GetTempFileNameW(folder, L"qve", 0, name)) return nullptr;
  HANDLE file = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    DeleteFileW(name);
    return nullptr;
  }
  HANDLE writer = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), file, GetCurrentProcess(), &writer, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    CloseHandle(file);
    return nullptr;
  }
  PointAt(stderr, writer);
  return file;
}

std::string KeptErrors(void* file) {
  std::fflush(stderr);
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(static_cast<HANDLE>(file), &size) || size.QuadPart <= 0) return {};
  std::string text(static_cast<size_t>(std::min<LONGLONG>(size.QuadPart, kMostShownBytes)), '\0');
  OVERLAPPED from{};  // from the start, wherever standard error's position is
  DWORD n = 0;
  if (!ReadFile(static_cast<HANDLE>(file), text.data(), static_cast<DWORD>(text.size()), &n, &from)) return {};
  text.resize(n);
  size_t end = 0;  // past the first lines
  for (int lines = 0; lines < kMostShownLines && end < text.size(); ++lines) {
    const size_t next = text.find('\n', end);
    end = next == std::string::npos ? text.size() : next + 1;
  }
  const bool cut = end < text.size() || size.QuadPart > kMostShownBytes;
  text.resize(end);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return cut ? text + "\n..." : text;
}

}  // namespace

StandardStreams::StandardStreams() {
  const bool outUsable = Usable(STD_OUTPUT_HANDLE), errUsable = Usable(STD_ERROR_HANDLE);
  // Already attached is as good (Wine attaches a window program to its parent's console itself).
  if ((!outUsable || !errUsable) && (AttachConsole(ATTACH_PARENT_PROCESS) || GetLastError() == ERROR_ACCESS_DENIED)) {
    attached_ = true;
    consoleCodePage_ = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);  // the program's texts are UTF-8; the console's own page comes back at the end
    if (!outUsable) PointAtConsole(stdout), outOnConsole_ = true;
    if (!errUsable) PointAtConsole(stderr), errOnConsole_ = true;
  }
  if (outUsable) _setmode(_fileno(stdout), _O_BINARY);
  else if (!outOnConsole_) PointAtNothing(stdout);
  if (errUsable) _setmode(_fileno(stderr), _O_BINARY);
  else if (!errOnConsole_) errors_ = KeepErrors();
}

StandardStreams::~StandardStreams() {
  if (errors_) CloseHandle(static_cast<HANDLE>(errors_));
}

void StandardStreams::BeforeWindow() {
  if (!attached_) return;
  if (outOnConsole_) PointAtNothing(stdout);
  if (errOnConsole_) errors_ = KeepErrors();
  outOnConsole_ = errOnConsole_ = false;
  SetConsoleOutputCP(consoleCodePage_);
  FreeConsole();
  attached_ = false;
}

int StandardStreams::Finish(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (attached_) SetConsoleOutputCP(consoleCodePage_);
  if (status == 0 || !errors_) return status;
  const std::string text = KeptErrors(errors_);
  if (text.empty()) return status;
  Win32Messages messages;
  messages.Start();
  MessageBoxW(nullptr, WideFromUtf8(text).c_str(), WideFromUtf8(messages.Translate("エラー")).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
  return status;
}

}  // namespace qv
