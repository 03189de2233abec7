/*
 * Converts text between UTF-8 and UTF-16, and paths between the '/' form and the one Win32 takes.
 * Both path functions go through the text conversions, so an input that cannot be converted comes
 * out empty.
 */
#include "platform/windows/win32_text.h"

#include "platform/windows/win32_api.h"

#include <vector>

namespace qv {
namespace {

constexpr UINT kCodePage932 = 932;

std::wstring Convert(UINT codePage, DWORD flags, const std::string& text) {
  // The system call treats a zero length as an error. With the explicit length below, NULs inside
  // the text are converted too and no terminator is added.
  if (text.empty()) return {};
  int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

bool IsDriveAbsolute(const std::wstring& p) {
  return p.size() >= 3 && p[1] == L':' && p[2] == L'\\' &&
         ((p[0] >= L'A' && p[0] <= L'Z') || (p[0] >= L'a' && p[0] <= L'z'));
}

// "." and ".." taken out of a path below `rootLength` characters of root.
std::wstring Normalised(const std::wstring& path, size_t rootLength) {
  std::vector<std::wstring> parts;
  size_t at = rootLength;
  // Each part ends at a backslash or the end of the path, and empty parts are skipped, so
  // "C:\a\\b\" with a root of 3 gives "C:\a\b".
  while (at <= path.size()) {
    size_t end = path.find(L'\\', at);
    if (end == std::wstring::npos) end = path.size();
    std::wstring part = path.substr(at, end - at);
    if (part == L"..") {
      // With nothing left to remove, ".." is dropped, so "C:\..\b" stays below the root as "C:\b".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != L".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::wstring out = path.substr(0, rootLength);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += L'\\';
    out += parts[i];
  }
  return out;
}

}  // namespace

std::wstring WideFromUtf8(const std::string& text) {
  std::wstring wide = Convert(CP_UTF8, MB_ERR_INVALID_CHARS, text);
  // An empty result for a text that is not empty means the strict UTF-8 conversion refused it.
  if (!wide.empty() || text.empty()) return wide;
  return Convert(kCodePage932, 0, text);
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Utf8FromWide(const wchar_t* text) { return text ? Utf8FromWide(std::wstring(text)) : std::string(); }

std::string ProgramPath(const std::wstring& win32Path) {
  std::wstring p = win32Path;
  // Tested before the shorter prefix, which matches these paths too and would leave "UNC\srv\pub"
  // instead of "\\srv\pub".
  if (p.rfind(L"\\\\?\\UNC\\", 0) == 0) p = L"\\\\" + p.substr(8);
  else if (p.rfind(L"\\\\?\\", 0) == 0) p = p.substr(4);
  std::string out = Utf8FromWide(p);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::wstring Win32Path(const std::string& path) {
  std::wstring p = WideFromUtf8(path);
  for (wchar_t& c : p)
    if (c == L'/') c = L'\\';
  if (p.rfind(L"\\\\?\\", 0) == 0 || p.rfind(L"\\\\.\\", 0) == 0) return p;  // already in Win32's own form
  if (IsDriveAbsolute(p)) return L"\\\\?\\" + Normalised(p, 3);
  if (p.size() > 2 && p[0] == L'\\' && p[1] == L'\\') {
    // \\server\share\...: the share is the root that ".." cannot leave.
    size_t server = p.find(L'\\', 2);
    size_t share = server == std::wstring::npos ? std::wstring::npos : p.find(L'\\', server + 1);
    if (share == std::wstring::npos) return p;
    // Dropping the two leading backslashes moves the one after the share to share - 2, so a root
    // of share - 1 characters includes it: "\\srv\pub\..\b" has the root "srv\pub\" and gives
    // "\\?\UNC\srv\pub\b".
    return L"\\\\?\\UNC\\" + Normalised(p.substr(2), share - 1);
  }
  return p;  // relative: Win32 takes it from the current folder
}

}  // namespace qv
