/*
 * Replaces a program text by its English form when the user's Windows UI language is English, by
 * exact match in a table built into the program.
 */
#include "platform/windows/win32_messages.h"

#include "platform/windows/win32_api.h"

#include <string_view>

namespace qv {
namespace {

struct English {
  const char8_t* text;
  const char8_t* english;
};

constexpr English kEnglish[] = {
#include "platform/english_texts.inc"
};

std::string_view View(const char8_t* s) { return reinterpret_cast<const char*>(s); }

}  // namespace

// The sublanguage is masked off, so 0x0409 and 0x0809 both count.
bool IsEnglishLanguage(unsigned short languageId) { return PRIMARYLANGID(languageId) == LANG_ENGLISH; }

void Win32Messages::Start() { english_ = IsEnglishLanguage(GetUserDefaultUILanguage()); }

std::string Win32Messages::Translate(const std::string& text) const {
  if (!english_ || text.empty()) return text;
  for (const English& e : kEnglish)
    if (View(e.text) == text) return std::string(View(e.english));
  return text;
}

}  // namespace qv
