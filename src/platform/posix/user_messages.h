// The texts the user reads in message boxes and the Open dialog, in English
// for a user whose locale asks for it (through the gettext catalogue), else as
// the program has them.
#pragma once

#include <functional>
#include <string>

namespace qv {

// True when the first of LANGUAGE (its first entry), LC_ALL, LC_MESSAGES and
// LANG that is set and not empty begins with "en". `lookup` reads a variable
// (nullptr when unset).
bool LocaleAsksForEnglish(const std::function<const char*(const char*)>& lookup);

// The folder of the catalogues: locale/ beside the program in the build
// folder, else <prefix>/share/locale of an installed program.
std::string CatalogueFolder(const std::string& programFile);

class UserMessages {
 public:
  // Looks at the environment once; only an English locale opens the catalogue.
  void Start(const std::string& catalogueFolder);
  // The English text of `text` when it has one and English is wanted; otherwise `text` itself.
  std::string Translate(const std::string& text) const;
  bool english() const { return english_; }

 private:
  bool english_ = false;
};

}  // namespace qv
