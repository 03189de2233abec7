#include "platform/windows/win32_files.h"

#include "platform/common/piece_reader.h"
#include "platform/windows/win32_api.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <memory>

#include "core/values.h"
#include "platform/text_codec.h"
#include "platform/windows/win32_text.h"

namespace qv {

int FailureNumberForWin32Error(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND: return kErrFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return kErrPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return kErrPermissionDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return 61;  // Disk full
    case ERROR_NOT_READY:
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE: return 57;  // Device I/O error
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return kErrOutOfMemory;
    default: return kErrPathFileAccess;
  }
}

namespace {

constexpr int kErrDeviceIo = 57;

// Closes the handle on every way out, so no operation leaves a file open.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

struct FindHandle {
  HANDLE h;
  ~FindHandle() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

DWORD Attributes(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

// Whether some name on the way holds a character no Windows name may hold.
// Such a name is refused rather than handed on: "a:b.sav" would otherwise
// name a stream "b.sav" of a file "a".
bool HasForbiddenName(std::string_view path) {
  const std::string_view prefix = path.substr(0, 4);
  size_t start = prefix == "//?/" || prefix == "\\\\?\\" || prefix == "//./" || prefix == "\\\\.\\" ? 4 : 0;
  if (path.size() >= start + 2 && std::isalpha(static_cast<unsigned char>(path[start])) && path[start + 1] == ':')
    start += 2;  // the drive's colon
  for (size_t i = start; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (c < 0x20 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*') return true;
  }
  return false;
}

// What a path in Win32's device namespace ("\\.\" or "\\?\" with no drive's
// folder, share or volume's folder after it) names: "a named pipe" under
// pipe\, else "a device"; empty for a path of a file system. Such a path is
// never a file, and opening one to look could connect to a pipe or wait on a
// port, so it is told by its name alone.
std::string DeviceNamespaceKind(const std::wstring& p) {
  if (p.size() < 4 || p[0] != L'\\' || p[1] != L'\\' || (p[2] != L'.' && p[2] != L'?') || p[3] != L'\\') return {};
  std::wstring rest = p.substr(4);
  for (wchar_t& c : rest) c = static_cast<wchar_t>(std::towlower(c));
  const bool driveFolder = rest.size() >= 3 && std::iswalpha(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
  const size_t volumeEnd = rest.rfind(L"volume{", 0) == 0 ? rest.find(L"}\\") : std::wstring::npos;
  if (driveFolder || rest.rfind(L"unc\\", 0) == 0 || volumeEnd != std::wstring::npos) return {};
  return rest.rfind(L"pipe\\", 0) == 0 ? "a named pipe" : "a device";
}

bool IsFolderAttributes(DWORD a) { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY); }

std::string FolderOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ".";
  return path.substr(0, cut);
}

// Why `path` could not be opened for reading, named by what is there: no
// folder, no file, a folder in its place, else the error itself.
int FailureNumberForOpen(const std::string& path, DWORD error) {
  if (error == ERROR_CANT_RESOLVE_FILENAME) return kErrPathFileAccess;  // links in a circle
  if (!IsFolderAttributes(Attributes(Win32Path(FolderOf(path))))) return kErrPathNotFound;
  DWORD a = Attributes(Win32Path(path));
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD why = GetLastError();
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND ? kErrFileNotFound : FailureNumberForWin32Error(why);
  }
  if (a & FILE_ATTRIBUTE_DIRECTORY) return kErrPathFileAccess;
  return FailureNumberForWin32Error(error);
}

bool WriteAll(HANDLE file, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(file, bytes.data() + done, chunk, &written, nullptr)) return false;
    done += written;
  }
  return true;
}

// ---- temporary files ----

constexpr const wchar_t* kTempPrefix = L".qv-";
constexpr const wchar_t* kTempSuffix = L".tmp";
// A leftover this old is no write in progress: the writes are of a few kilobytes.
constexpr ULONGLONG kLeftoverAge100ns = 60ull * 10000000ull;

bool IsTempName(const std::wstring& name) {
  const size_t prefix = std::wcslen(kTempPrefix), suffix = std::wcslen(kTempSuffix);
  return name.size() == prefix + 6 + suffix && name.compare(0, prefix, kTempPrefix) == 0 &&
         name.compare(name.size() - suffix, suffix, kTempSuffix) == 0;
}

// Six letters and digits, different in every call and every process.
std::wstring TempLetters() {
  static std::atomic<uint64_t> counter{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  uint64_t x = static_cast<uint64_t>(now.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32) ^
               (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::wstring out;
  for (int i = 0; i < 6; ++i) {
    x = x * 6364136223846793005ull + 1442695040888963407ull;
    out += kLetters[(x >> 33) % 62];
  }
  return out;
}

ULONGLONG FileTimeValue(const FILETIME& t) { return (static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

// Removes the temporary files of interrupted writes in `folder` older than `olderThan100ns`.
void RemoveTempFiles(const std::string& folder, ULONGLONG olderThan100ns) {
  std::wstring wfolder = Win32Path(folder);
  WIN32_FIND_DATAW data;
  FindHandle find{FindFirstFileExW((wfolder + L"\\.qv-*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, 0)};
  if (find.h == INVALID_HANDLE_VALUE) return;
  FILETIME nowTime;
  GetSystemTimeAsFileTime(&nowTime);
  const ULONGLONG now = FileTimeValue(nowTime);
  do {
    std::wstring name = data.cFileName;
    if (!IsTempName(name) || (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
      continue;
    if (now - FileTimeValue(data.ftLastWriteTime) < olderThan100ns) continue;  // maybe a write going on now
    DeleteFileW((wfolder + L"\\" + name).c_str());
  } while (FindNextFileW(find.h, &data));
}

// The file a write at `path` replaces: through a symbolic link its final
// target, so the link stays a link; `path` itself otherwise.
std::string ReplacedFile(const std::string& path) {
  DWORD a = Attributes(Win32Path(path));
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  Handle file{CreateFileW(Win32Path(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return path;  // a dangling link is replaced by the file
  wchar_t final[MAX_PATH * 8];
  DWORD n = GetFinalPathNameByHandleW(file.h, final, MAX_PATH * 8, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= MAX_PATH * 8) return path;
  return ProgramPath(std::wstring(final, n));
}

// A path converted on the stack for the look-ups of every frame: false when it does not fit.
template <size_t N>
bool StackWidePath(std::string_view folder, std::string_view name, wchar_t (&out)[N], size_t& nameAt) {
  char joined[kPathRoom];
  if (!JoinPath(joined, {folder, "/", name})) return false;
  const int length = static_cast<int>(std::strlen(joined));
  const bool drive = length >= 3 && joined[1] == ':' && (joined[2] == '/' || joined[2] == '\\');
  size_t at = 0;
  if (drive) {
    std::wmemcpy(out, L"\\\\?\\", 4);
    at = 4;
  }
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, joined, length, out + at, static_cast<int>(N - at - 1));
  if (n <= 0) n = MultiByteToWideChar(932, 0, joined, length, out + at, static_cast<int>(N - at - 1));
  if (n <= 0) return false;
  out[at + static_cast<size_t>(n)] = L'\0';
  nameAt = at;
  for (size_t i = at; i < at + static_cast<size_t>(n); ++i) {
    if (out[i] == L'/') out[i] = L'\\';
    if (out[i] == L'\\') nameAt = i + 1;
  }
  // "\\?\" takes names as they are: a "." or ".." on the way needs the slow path.
  if (drive) {
    for (size_t i = at; i < at + static_cast<size_t>(n); ++i)
      if (out[i] == L'.' && out[i - 1] == L'\\' && (out[i + 1] == L'\\' || out[i + 1] == L'\0' || out[i + 1] == L'.'))
        return false;
  }
  return true;
}

}  // namespace

int Win32Files::ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) {
  out.clear();
  if (HasForbiddenName(path)) return IsFolder(FolderOf(path)) ? kErrFileNotFound : kErrPathNotFound;
  const std::wstring wpath = Win32Path(path);
  if (!DeviceNamespaceKind(wpath).empty()) return kErrPathFileAccess;
  DWORD a = Attributes(wpath);
  if (a == INVALID_FILE_ATTRIBUTES) return FailureNumberForOpen(path, GetLastError());
  if (a & FILE_ATTRIBUTE_DIRECTORY) return kErrPathFileAccess;
  // Others may go on reading, writing, renaming or deleting the file meanwhile: we hold it only for this read.
  Handle file{CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return FailureNumberForOpen(path, GetLastError());
  // Only a file on a disk is read: a pipe or a device could block or never end.
  if (GetFileType(file.h) != FILE_TYPE_DISK) return kErrPathFileAccess;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.h, &size)) return kErrDeviceIo;
  const size_t total = size.QuadPart > 0 ? static_cast<size_t>(size.QuadPart) : 0;
  if (total > maxBytes) return kErrOutOfMemory;
  if (total == 0) return 0;
  const bool read = ReadInPieces(total, out, onPiece, [&file](char* buffer, size_t most) -> long long {
    DWORD n = 0;
    return ::ReadFile(file.h, buffer, static_cast<DWORD>(most), &n, nullptr) ? static_cast<long long>(n) : -1;
  });
  if (read) return 0;
  out.clear();
  return kErrDeviceIo;
}

int Win32Files::WriteFileAtomically(const std::string& path, const std::string& bytes) {
  if (HasForbiddenName(path)) return IsFolder(FolderOf(path)) ? kErrPathFileAccess : kErrPathNotFound;
  if (!DeviceNamespaceKind(Win32Path(path)).empty()) return kErrPathFileAccess;  // no file to replace
  const std::string target = ReplacedFile(path);
  const std::wstring wtarget = Win32Path(target);
  const DWORD old = Attributes(wtarget);
  const bool hadOld = old != INVALID_FILE_ATTRIBUTES;
  if (hadOld && (old & FILE_ATTRIBUTE_DIRECTORY)) return kErrPathFileAccess;
  // A read-only file is not replaced, though its folder would allow it, as the desktop keeps a file the user may not write.
  if (hadOld && (old & FILE_ATTRIBUTE_READONLY)) return kErrPermissionDenied;

  const std::wstring folder = Win32Path(FolderOf(target));
  std::wstring temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder + L"\\" + kTempPrefix + TempLetters() + kTempSuffix;
    created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_WRITE_THROUGH, nullptr);
    if (created == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (created == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND ? kErrPathNotFound : FailureNumberForWin32Error(error);
  }
  {
    Handle file{created};
    if (!WriteAll(file.h, bytes) || !FlushFileBuffers(file.h)) {
      DWORD error = GetLastError();
      CloseHandle(file.h);
      file.h = INVALID_HANDLE_VALUE;
      DeleteFileW(temp.c_str());
      return FailureNumberForWin32Error(error);
    }
  }
  // The new file keeps the old one's hidden, system and archive marks.
  if (hadOld) SetFileAttributesW(temp.c_str(), old & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE));
  if (beforeRename_) beforeRename_();
  // One rename over the old file, written through. Not ReplaceFileW: where it
  // fails half-way it leaves the old file under a name of its own choosing.
  const bool replaced = MoveFileExW(temp.c_str(), wtarget.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!replaced) {
    DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    return FailureNumberForWin32Error(error);
  }
  RemoveTempFiles(FolderOf(target), kLeftoverAge100ns);
  return 0;
}

void Win32Files::RemoveLeftovers(const std::string& folder) { RemoveTempFiles(folder, 0); }

// The directory look-up of the name itself, compared exactly: the file system
// ignores letter case, the game does not. Hidden and system files count as
// none, as the look-up of ordinary files always had it.
bool Win32Files::HasFileNamed(std::string_view folder, std::string_view name) {
  if (name.empty() || name.find_first_of(std::string_view("/\\*?\0", 5)) != std::string_view::npos) return false;
  if (HasForbiddenName(name) || HasForbiddenName(folder)) return false;
  wchar_t path[kPathRoom + 8];
  size_t nameAt = 0;
  if (!StackWidePath(folder, name, path, nameAt)) {
    std::wstring slow = Win32Path(std::string(folder) + "/" + std::string(name));
    if (slow.size() >= kPathRoom + 8) return false;
    std::wmemcpy(path, slow.c_str(), slow.size() + 1);
    nameAt = slow.find_last_of(L'\\') + 1;
  }
  WIN32_FIND_DATAW data;
  FindHandle find{FindFirstFileExW(path, FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0)};
  if (find.h == INVALID_HANDLE_VALUE) return false;
  constexpr DWORD kNotOrdinary = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  return (data.dwFileAttributes & kNotOrdinary) == 0 && std::wcscmp(data.cFileName, path + nameAt) == 0;
}

std::string Win32Files::NonFileKind(const std::string& path) {
  const std::wstring wpath = Win32Path(path);
  if (std::string kind = DeviceNamespaceKind(wpath); !kind.empty()) return kind;
  DWORD a = Attributes(wpath);
  if (a == INVALID_FILE_ATTRIBUTES) return GetLastError() == ERROR_CANT_RESOLVE_FILENAME ? "a loop of symbolic links" : "";
  if (a & FILE_ATTRIBUTE_DIRECTORY) return "a folder";
  if (a & FILE_ATTRIBUTE_DEVICE) return "a device";
  return "";
}

// A device or a pipe counts as there: no look can tell without opening it.
bool Win32Files::Exists(const std::string& path) {
  if (HasForbiddenName(path)) return false;
  const std::wstring wpath = Win32Path(path);
  return !DeviceNamespaceKind(wpath).empty() || Attributes(wpath) != INVALID_FILE_ATTRIBUTES;
}

bool Win32Files::IsFolder(const std::string& path) {
  return !HasForbiddenName(path) && IsFolderAttributes(Attributes(Win32Path(path)));
}

bool Win32Files::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  names.clear();
  if (!IsFolder(folder)) return false;
  WIN32_FIND_DATAW data;
  FindHandle find{FindFirstFileExW((Win32Path(folder) + L"\\*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                   nullptr, 0)};
  if (find.h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    std::wstring_view name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(Utf8FromWide(data.cFileName));
  } while (FindNextFileW(find.h, &data));
  return true;
}

int Win32Files::MakeFolder(const std::string& path) {
  if (HasForbiddenName(path)) return kErrPathFileAccess;
  if (CreateDirectoryW(Win32Path(path).c_str(), nullptr)) return 0;
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) return IsFolder(path) ? 0 : kErrPathFileAccess;
  return error == ERROR_FILE_NOT_FOUND ? kErrPathNotFound : FailureNumberForWin32Error(error);
}

int Win32Files::RemoveFile(const std::string& path) {
  if (HasForbiddenName(path)) return 0;  // nothing can have such a name
  const std::wstring wpath = Win32Path(path);
  DWORD a = Attributes(wpath);
  if (a == INVALID_FILE_ATTRIBUTES) {
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : FailureNumberForWin32Error(error);
  }
  // A read-only file is not deleted, as the desktop keeps a file the user may not write.
  if (a & FILE_ATTRIBUTE_READONLY) return kErrPermissionDenied;
  BOOL removed = (a & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(wpath.c_str()) : DeleteFileW(wpath.c_str());
  if (removed) return 0;
  DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND ? 0 : FailureNumberForWin32Error(error);
}

std::string Win32Files::AbsolutePath(const std::string& path) {
  if (path.empty()) return path;
  // A '\' separates where it is a whole character: in a path of code page 932
  // bytes it is also the second byte of ソ, 表 and others.
  const bool cp932 = !IsUtf8(path);
  std::string slashed = path;
  for (size_t i = 0; i < slashed.size(); ++i) {
    if (slashed[i] == '\\') slashed[i] = '/';
    else if (cp932 && IsDBCSLeadByteEx(932, static_cast<BYTE>(slashed[i]))) ++i;
  }
  const bool drive = slashed.size() >= 2 && slashed[1] == ':';
  if (drive || slashed[0] == '/') return slashed;  // absolute, or rooted on the current drive
  DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return slashed;
  std::wstring current(n, L'\0');
  n = GetCurrentDirectoryW(n, current.data());
  current.resize(n);
  std::string folder = ProgramPath(current);
  if (folder.empty()) return slashed;
  if (folder.back() != '/') folder += '/';
  // One encoding for the whole path, as the file calls read it.
  return folder + (cp932 ? Cp932ToUtf8(slashed) : slashed);
}

}  // namespace qv
