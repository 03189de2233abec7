// Modal questions to the user: a message box, the open-file dialog and a choice from a list.
#pragma once

#include <string>
#include <vector>

namespace qv {

enum class MessageIcon { Information, Warning };

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;  // modal
  // Modal open-file dialog starting in `startFolder`; the chosen file's full path, or empty on cancel.
  // A second filter, when named, is offered after the first.
  virtual std::string AskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                                  const std::string& startFolder, const std::string& secondName = {},
                                  const std::string& secondPattern = {}) = 0;
  // Modal list of `choices` below `text`: the one chosen, or empty on cancel.
  virtual std::string AskChoice(const std::string& title, const std::string& text,
                                const std::vector<std::string>& choices) = 0;
};

}  // namespace qv
