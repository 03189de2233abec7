// Texts between the program's UTF-8 and the wide characters of the Win32
// calls, and paths between the program's '/'-separated form and Win32's.
#pragma once

#include <string>

namespace qv {

// UTF-8 to UTF-16. Bytes that are not UTF-8 are taken as code page 932, the
// form the user's Windows wrote them in (names read raw from old files).
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);
std::string Utf8FromWide(const wchar_t* text);

// The program's form of a Win32 path: '\' becomes '/'.
std::string ProgramPath(const std::wstring& win32Path);

// A path as the Win32 file calls take it. An absolute path gets the "\\?\"
// prefix, with "." and ".." resolved first, so every name is a name: "con.sav"
// is a file and not the console, a trailing dot stays, and long paths work.
std::wstring Win32Path(const std::string& path);

}  // namespace qv
