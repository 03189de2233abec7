// A platform for work the user must not see, such as a game loaded only to be
// checked: its window calls (caption, icon, frames) and its dialogs go
// nowhere; sound, pictures, files, input and host are the inner platform's.
#pragma once

#include "platform/platform.h"

namespace qv {

class QuietWindow : public Window {
 public:
  void ShowWindow() override {}
  void SetCaption(const std::string&) override {}
  void SetIcon(const Surface&) override {}
  void CloseWindow() override {}
  bool IsWindowOpen() override { return true; }
  void Present(const Surface&) override {}
};

class QuietDialogs : public Dialogs {
 public:
  void ShowMessage(const std::string&, const std::string&, MessageIcon) override {}
  std::string AskOpenFile(const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&) override {
    return {};  // as if cancelled
  }
  std::string AskChoice(const std::string&, const std::string&, const std::vector<std::string>&) override { return {}; }
};

// `inner` seen through quiet parts; it must outlive every game built on it.
class QuietPlatform {
 public:
  explicit QuietPlatform(const Platform& inner)
      : parts_{window_, inner.input, dialogs_, inner.sound, inner.pictures, inner.files, inner.host} {}
  QuietPlatform(const QuietPlatform&) = delete;
  QuietPlatform& operator=(const QuietPlatform&) = delete;
  const Platform& parts() const { return parts_; }

 private:
  QuietWindow window_;
  QuietDialogs dialogs_;
  Platform parts_;
};

}  // namespace qv
