// The texts the user reads in message boxes and the Open dialog, in English
// when the user's Windows speaks English (the texts of po/en.po), else as the
// program has them.
#pragma once

#include <string>

namespace qv {

// Whether a Windows UI language identifier is one of the English ones.
bool IsEnglishLanguage(unsigned short languageId);

class Win32Messages {
 public:
  // Asks the system for the user's UI language once.
  void Start();
  void SetEnglish(bool on) { english_ = on; }
  std::string Translate(const std::string& text) const;
  bool english() const { return english_; }

 private:
  bool english_ = false;
};

}  // namespace qv
