/*
 * Makes awkward files, pipes and links for tests, with one body for Windows and one for POSIX.
 * Sparse files and pipes that cannot be made throw through Made. On Windows a link that cannot be
 * made comes back as a reason in text, empty when the link stands, so callers must look at the
 * result; on POSIX std::filesystem throws instead and the text is always empty.
 */
#include "hostile/hostile_fixtures.h"

#ifdef _WIN32
#include "platform/windows/win32_api.h"
#include <winioctl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <stdexcept>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace hostile {

namespace {
// With no separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole path comes
// back.
std::string FileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

void Made(bool done, const std::string& what) {
  if (!done) throw std::runtime_error("cannot make " + what);
}

#ifdef _WIN32
std::wstring Wide(const std::string& path) {
  std::wstring out(path.begin(), path.end());  // the tests' own paths are ASCII
  for (wchar_t& c : out)
    if (c == L'/') c = L'\\';
  return out;
}

// Whether a link was made at `path`: Wine answers the call with success and makes none.
bool LinkStands(const std::string& path) {
  WIN32_FIND_DATAW data;
  // The find call describes the link itself, not its target, so a link whose target does not exist
  // yet still counts.
  HANDLE find = FindFirstFileW(Wide(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

std::string MakeLink(const std::string& at, const std::string& target) {
  if (!CreateSymbolicLinkW(Wide(at).c_str(), Wide(target).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return GetLastError() == ERROR_PRIVILEGE_NOT_HELD
               ? "symbolic links need the developer mode or the right to make them"
               : "symbolic links cannot be made here (error " + std::to_string(GetLastError()) + ")";
  }
  if (!LinkStands(at)) return "this system answers that it made a symbolic link and makes none, as Wine does";
  return {};
}
#endif
}  // namespace

void MakeSparse(const std::string& path, const std::string& head, uint64_t size) {
  qvtest::WriteFile(path, head);
#ifdef _WIN32
  HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  Made(file != INVALID_HANDLE_VALUE, path);
  DWORD returned = 0;
  DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);  // else it is only large
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  const bool sized = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
  // Closed before the check, as Made may throw and would leak the handle.
  CloseHandle(file);
  Made(sized, path);
#else
  // Growing a file this way leaves a hole that reads as zeros; a `size` below the head's length
  // would cut the head.
  Made(::truncate(path.c_str(), static_cast<off_t>(size)) == 0, path);
#endif
}

#ifdef _WIN32
std::string MakePipe(const std::string& at) {
  static int made = 0;
  // The process id keeps parallel runs apart and the counter keeps calls within one run apart,
  // even for the same `at`.
  const std::string name = "//./pipe/qvtest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++made) +
                           "-" + FileName(at);
  // One instance, never connected and never closed: an opener could only wait for a writer.
  Made(CreateNamedPipeW(Wide(name).c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr) !=
           INVALID_HANDLE_VALUE,
       name);
  return name;
}

std::vector<std::string> Devices() {
  return {"//./NUL", "//./CON", "//./COM1", "//./PhysicalDrive0", "//./C:", "//?/NUL", "//?/GLOBALROOT/Device/Null"};
}

std::string MakeLoop(const std::string& at) {
  // The target is a bare file name because a relative link is resolved from its own folder: d/a
  // leads to a.other, and d/a.other back to a.
  std::string why = MakeLink(at, FileName(at) + ".other");
  return why.empty() ? MakeLink(at + ".other", FileName(at)) : why;
}

std::string MakeDeviceLink(const std::string& at) { return MakeLink(at, "\\\\.\\NUL"); }

// Does not throw when the open fails, so a test must ask held() first; the file must already
// exist.
HeldFile::HeldFile(const std::string& path)
    : handle_(CreateFileW(Wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)) {}
HeldFile::~HeldFile() {
  if (held()) CloseHandle(handle_);
}
bool HeldFile::held() const { return handle_ != INVALID_HANDLE_VALUE; }
#else
std::string MakePipe(const std::string& at) {
  // mkfifo fails when something already stands at `at`, and that throws here.
  Made(::mkfifo(at.c_str(), 0644) == 0, at);
  return at;
}

std::vector<std::string> Devices() { return {"/dev/zero"}; }

std::string MakeLoop(const std::string& at) {
  fs::create_symlink(FileName(at) + ".other", at);
  fs::create_symlink(FileName(at), at + ".other");
  return {};
}

std::string MakeDeviceLink(const std::string& at) {
  fs::create_symlink("/dev/zero", at);
  return {};
}
#endif

}  // namespace hostile
