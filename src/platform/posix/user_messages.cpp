#include "platform/posix/user_messages.h"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qv {
namespace {

constexpr const char* kDomain = "quorvelin";

bool IsCLocale(const char* name) {
  return !name || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0;
}

}  // namespace

// Differs #17: the messages and the dialogs' texts are English where the locale asks for it.
bool LocaleAsksForEnglish(const std::function<const char*(const char*)>& lookup) {
  for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(variable);
    if (!value || !*value) continue;
    return std::strncmp(value, "en", 2) == 0;
  }
  return false;
}

std::string CatalogueFolder(const std::string& programFile) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(programFile).parent_path();
  std::error_code ec;
  if (fs::is_directory(folder / "locale", ec)) return (folder / "locale").string();
  return (folder / ".." / "share" / "locale").lexically_normal().string();
}

void UserMessages::Start(const std::string& catalogueFolder) {
  english_ = LocaleAsksForEnglish([](const char* name) { return std::getenv(name); });
  if (!english_) return;
  // Only the messages' category follows the user's locale: numbers, letters
  // and everything else keep the form the program relies on.
  const char* chosen = std::setlocale(LC_MESSAGES, "");
  if (IsCLocale(chosen)) {
    // No English locale is installed (or LANGUAGE=en under the C locale, which
    // gettext would ignore): gettext still reads the catalogue named by
    // LANGUAGE when the messages' locale is not plain C.
    std::setlocale(LC_MESSAGES, "C.UTF-8");
    const char* language = std::getenv("LANGUAGE");
    if (!language || std::strncmp(language, "en", 2) != 0) setenv("LANGUAGE", "en", 1);
  }
  bindtextdomain(kDomain, catalogueFolder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

std::string UserMessages::Translate(const std::string& text) const {
  if (!english_ || text.empty()) return text;
  return dgettext(kDomain, text.c_str());
}

}  // namespace qv
