// The text conversions through the Win32 code page calls.
#include "platform/windows/win32_api.h"

#include <algorithm>

#include "platform/text_codec.h"

namespace qv {

namespace {

constexpr UINT kCodePage = 932;
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Bytes Windows maps to characters of its own (U+0080, U+F8F0..U+F8F3) that
// code page 932 text never holds: undecodable, as the desktop build has them.
bool IsUnusedByte(unsigned char b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }

bool AppendUtf8(const wchar_t* wide, int n, std::string& out) {
  if (n == 0) return true;
  int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return false;
  size_t at = out.size();
  out.resize(at + static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, wide, n, out.data() + at, bytes, nullptr, nullptr);
  return true;
}

// One character of `bytes` at `at` decoded into `out`; how many bytes it took, 0 when it is no character.
size_t DecodeOne(const std::string& bytes, size_t at, std::string& out) {
  const unsigned char b = static_cast<unsigned char>(bytes[at]);
  if (IsUnusedByte(b)) return 0;
  const int length = IsDBCSLeadByteEx(kCodePage, b) ? 2 : 1;
  if (at + static_cast<size_t>(length) > bytes.size()) return 0;
  wchar_t wide[2];
  int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data() + at, length, wide, 2);
  if (n <= 0 || !AppendUtf8(wide, n, out)) return 0;
  return static_cast<size_t>(length);
}

// Where Windows and the desktop's iconv encode differently: characters iconv
// writes by their JIS look-alikes (Windows refuses them), and those Windows
// writes as the bytes that code page 932 text never holds (iconv refuses them).
// The desktop's forms win, so both write the same files. `bytes` empty: no form.
struct SpecialForm {
  wchar_t character;
  const char* bytes;
};
constexpr SpecialForm kSpecialForms[] = {
    {0x00A2, "\x81\x91"}, {0x00A3, "\x81\x92"}, {0x00A5, "\x5C"},     {0x00AC, "\x81\xCA"},
    {0x2014, "\x81\x5C"}, {0x2016, "\x81\x61"}, {0x203E, "\x7E"},     {0x2212, "\x81\x7C"},
    {0x301C, "\x81\x60"}, {0x0080, ""},           {0xF8F0, ""},          {0xF8F1, ""},
    {0xF8F2, ""},           {0xF8F3, ""},
};

const SpecialForm* SpecialFormOf(wchar_t c) {
  for (const SpecialForm& f : kSpecialForms)
    if (f.character == c) return &f;
  return nullptr;
}

// The code page 932 form of one UTF-16 character (one or two units); false when it has none.
bool EncodeOne(const wchar_t* wide, int units, std::string& out) {
  if (const SpecialForm* f = units == 1 ? SpecialFormOf(wide[0]) : nullptr) {
    out += f->bytes;
    return *f->bytes != '\0';
  }
  char bytes[8];
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes, sizeof bytes, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  out.append(bytes, static_cast<size_t>(n));
  return true;
}

bool ToWide(const std::string& utf8, std::wstring& wide) {
  wide.clear();
  if (utf8.empty()) return true;
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (n <= 0) return false;
  wide.resize(static_cast<size_t>(n));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
  return true;
}

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

bool HasUnusedByte(const std::string& bytes) {
  for (char c : bytes)
    if (IsUnusedByte(static_cast<unsigned char>(c))) return true;
  return false;
}

// The whole text in one call when every byte of it decodes.
bool DecodeWhole(const std::string& bytes, std::string& out) {
  if (HasUnusedByte(bytes)) return false;
  const int length = static_cast<int>(bytes.size());
  int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
  if (n <= 0) return false;
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), n);
  out.clear();
  return AppendUtf8(wide.data(), n, out);
}

}  // namespace

std::string Cp932ToUtf8(const std::string& bytes, bool* exact) {
  std::string out;
  if (bytes.empty() || DecodeWhole(bytes, out)) {
    if (exact) *exact = true;
    return out;
  }
  bool clean = true;
  out.clear();
  out.reserve(bytes.size());
  // Runs of plain ASCII need no call at all.
  for (size_t i = 0; i < bytes.size();) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      out += bytes[i++];
      continue;
    }
    size_t used = DecodeOne(bytes, i, out);
    if (used == 0) {
      clean = false;
      out += kReplacement;
      used = 1;
    }
    i += used;
  }
  if (exact) *exact = clean;
  return out;
}

bool Utf8ToCp932(const std::string& utf8, std::string& out) {
  out.clear();
  std::wstring wide;
  if (!ToWide(utf8, wide)) return false;
  if (wide.empty()) return true;
  for (wchar_t c : wide) {
    if (!SpecialFormOf(c)) continue;
    // Character by character where the two systems differ.
    for (size_t i = 0; i < wide.size();) {
      int n = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
      if (!EncodeOne(wide.data() + i, n, out)) return false;
      i += static_cast<size_t>(n);
    }
    return true;
  }
  const int units = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, nullptr, 0, nullptr, &usedDefault);
  if (n <= 0 || usedDefault) return false;
  out.resize(static_cast<size_t>(n));
  WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, wide.data(), units, out.data(), n, nullptr, nullptr);
  return true;
}

// A character with no form, or a sequence that is no UTF-8, becomes one '?'.
std::string Utf8ToCp932Lossy(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const size_t length = std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    wchar_t wide[2];
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data() + i, static_cast<int>(length), wide, 2);
    if (n <= 0 || !EncodeOne(wide, n, out)) out += '?';
    i += length;
  }
  return out;
}

}  // namespace qv
