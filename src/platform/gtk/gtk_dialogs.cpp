/*
 * Shows modal GTK 3 dialogs and hands back plain values: a path, a chosen string or a small
 * number. Each GtkDialogs method translates its wording, tells its owner that a dialog is about to
 * open, calls the matching free function and tells the owner again afterwards. The free functions
 * first ask GtkReady, then build the widget, wait in RunDialog, read the answer and only then call
 * CloseDialog, since the answer lives in the widget. While a dialog waits, a timer keeps calling
 * the owner's hook. Without a display, messages go to standard error and the questions return at
 * once without an answer.
 */
#include "platform/gtk/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/escaped_text.h"
#include "core/game.h"
#include "platform/posix/user_folders.h"

namespace qv {
namespace {

// Started only when the first dialog opens: starting GTK costs tens of milliseconds.
bool GtkReady() {
  // The static is set by the first call, so a failed start is remembered too and not tried again.
  static const bool ready = [] {
    // Has to come before gtk_init_check, which would otherwise set the locale itself.
    gtk_disable_setlocale();  // the program's locale stays as it is
    // Unlike gtk_init, this reports a missing display by its result instead of ending the process.
    return gtk_init_check(nullptr, nullptr) != FALSE;
  }();
  return ready;
}

// GTK refuses text that is not UTF-8; show what can be shown.
std::string ValidUtf8(const std::string& text) {
  // Returns a new string that the caller frees, with invalid bytes replaced by U+FFFD.
  gchar* valid = g_utf8_make_valid(text.c_str(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}

// About 20 calls a second at most.
constexpr guint kWhileOpenIntervalMs = 50;

// Runs the dialog to its answer, calling `whileOpen` all the while.
int RunDialog(GtkWidget* dialog, const WhileDialogOpen& whileOpen) {
  // GLib's source numbers are above zero, so 0 can stand for "no timer".
  guint source = 0;
  if (whileOpen) {
    auto tick = [](gpointer data) -> gboolean {
      (*static_cast<const WhileDialogOpen*>(data))();
      // Keeps the timer going; returning G_SOURCE_REMOVE would stop it after one call.
      return G_SOURCE_CONTINUE;
    };
    // The timer holds only the address of the caller's function. That is enough because the
    // function outlives this call, and the timer is removed before it returns.
    source = g_timeout_add(kWhileOpenIntervalMs, tick, const_cast<WhileDialogOpen*>(&whileOpen));
  }
  // Blocks here but runs a nested main loop, which is what lets the timer fire. Closing the window
  // or pressing Escape gives a response other than accept, yes or no, so callers take it as a
  // cancel.
  int response = gtk_dialog_run(GTK_DIALOG(dialog));
  if (source) g_source_remove(source);
  return response;
}

// Destroys the dialog and lets GTK finish taking it off the screen.
void CloseDialog(GtkWidget* dialog) {
  // Destroying only queues part of the work. Handling the pending events lets the window vanish
  // even if the program does not return to a GTK loop for a while.
  gtk_widget_destroy(dialog);
  while (gtk_events_pending()) gtk_main_iteration();
}

// Adds each ';'-separated pattern to the filter. "*.zip;*.lzh" gives the pieces at 0 to 5 and 6 to
// 11, then start becomes 12, past the size of 11, and the loop ends. Empty pieces, as after a
// trailing ';', are skipped.
void AddPatterns(GtkFileFilter* filter, const std::string& patterns) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t end = patterns.find(';', start);
    if (end == std::string::npos) end = patterns.size();
    std::string one = patterns.substr(start, end - start);
    if (!one.empty()) gtk_file_filter_add_pattern(filter, CaseInsensitivePattern(one).c_str());
    start = end + 1;
  }
}

// GTK 3 message dialogs show no icon of their own any more; the icon is part of the message here.
void ShowIcon(GtkMessageDialog* dialog, MessageIcon icon) {
  const char* name = icon == MessageIcon::Warning ? "dialog-warning" : "dialog-information";
  GtkWidget* image = gtk_image_new_from_icon_name(name, GTK_ICON_SIZE_DIALOG);
  // GTK 3 marks the image call as deprecated; the two macros silence the warning for this call
  // only.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_message_dialog_set_image(dialog, image);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gtk_widget_show(image);
}

}  // namespace

// Turns each ASCII letter outside brackets into a set of both its cases and copies the rest.
// Letters already inside a set stay as they are, because a set cannot be nested: "[ab]*.Wav"
// becomes "[ab]*.[wW][aA][vV]".
std::string CaseInsensitivePattern(const std::string& pattern) {
  std::string result;
  bool inBrackets = false;
  for (char c : pattern) {
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '[') inBrackets = true;
    if (c == ']') inBrackets = false;
    // The limit of 0x80 keeps the bytes of multi-byte UTF-8 characters together, whatever the
    // locale calls a letter. The value must be unsigned, as isalpha is undefined for negative
    // ones.
    if (!inBrackets && u < 0x80 && std::isalpha(u)) {
      result += '[';
      result += static_cast<char>(std::tolower(u));
      result += static_cast<char>(std::toupper(u));
      result += ']';
      continue;
    }
    result += c;
  }
  return result;
}

void GtkShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                    const WhileDialogOpen& whileOpen) {
  std::string title = caption.empty() ? kAppTitle : caption;
  if (!GtkReady()) {
    // The box's own line breaks stay; anything else that could drive the terminal is escaped.
    std::string lines;
    // Splits at line breaks so that only the text between them is escaped. For "a\nb", from 0 and
    // to 1 give "a", then from 2 and to 3 give a break and "b", and from 4 ends the loop. Where no
    // break is left, min turns npos into the text's size.
    for (size_t from = 0, to; from <= text.size(); from = to + 1) {
      to = std::min(text.find('\n', from), text.size());
      lines += (from ? "\n" : "") + EscapedText(std::string_view(text).substr(from, to - from));
    }
    std::fprintf(stderr, "%s: %s\n", EscapedText(title).c_str(), lines.c_str());
    return;
  }
  GtkMessageType type = icon == MessageIcon::Warning ? GTK_MESSAGE_WARNING : GTK_MESSAGE_INFO;
  // The text goes in through "%s", so a percent sign in it is not read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", ValidUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ValidUtf8(title).c_str());
  ShowIcon(GTK_MESSAGE_DIALOG(dialog), icon);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  RunDialog(dialog, whileOpen);
  CloseDialog(dialog);
}

// Answers 1 for yes, 0 for no, -1 for cancel or a closed window, and -2 when GTK cannot start, so
// a caller can tell "not asked" from "cancelled".
int GtkAskYesNoCancel(const std::string& text, const std::string& caption, const WhileDialogOpen& whileOpen) {
  if (!GtkReady()) return -2;
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", ValidUtf8(text).c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_No", GTK_RESPONSE_NO, "_Yes",
                         GTK_RESPONSE_YES, nullptr);
  // Enter answers yes unless another button has the focus.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_YES);
  gtk_window_set_title(GTK_WINDOW(dialog), ValidUtf8(caption.empty() ? kAppTitle : caption).c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  const int response = RunDialog(dialog, whileOpen);
  CloseDialog(dialog);
  return response == GTK_RESPONSE_YES ? 1 : response == GTK_RESPONSE_NO ? 0 : -1;
}


// Runs a file chooser to its end and closes it: the chosen file's path, or empty.
static std::string RunFileChooser(GtkWidget* dialog, const WhileDialogOpen& whileOpen) {
  std::string path;
  // The name must be read before CloseDialog, which destroys the chooser. It can be null even
  // after accept, and g_free takes null.
  if (RunDialog(dialog, whileOpen) == GTK_RESPONSE_ACCEPT) {
    gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
    if (chosen) path = chosen;
    g_free(chosen);
  }
  CloseDialog(dialog);
  return path;
}

std::string GtkAskOpenFile(const std::string& title, const std::string& filterName, const std::string& pattern,
                           const std::string& startFolder, const WhileDialogOpen& whileOpen,
                           const std::string& secondName, const std::string& secondPattern) {
  if (!GtkReady()) return {};
  GtkWidget* dialog = gtk_file_chooser_dialog_new(ValidUtf8(title).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // Limits the choice to local files, which have a path for RunFileChooser to return.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  // A folder, never GTK's "Recent": the one asked for, else the current one as the Windows dialog did.
  if (startFolder.empty() || !g_file_test(startFolder.c_str(), G_FILE_TEST_IS_DIR) ||
      !gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), startFolder.c_str())) {
    // Reached when no folder was given, it does not exist, or the chooser would not take it.
    gchar* here = g_get_current_dir();
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), here);
    g_free(here);
  }
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, ValidUtf8(filterName).c_str());
  AddPatterns(filter, pattern);
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), filter);  // the chooser takes the filter
  if (!secondName.empty()) {
    GtkFileFilter* second = gtk_file_filter_new();
    gtk_file_filter_set_name(second, ValidUtf8(secondName).c_str());
    AddPatterns(second, secondPattern);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), second);
  }

  return RunFileChooser(dialog, whileOpen);
}

std::string GtkAskSaveFile(const std::string& title, const std::string& startFolder, const std::string& name,
                           const WhileDialogOpen& whileOpen) {
  if (!GtkReady()) return {};
  GtkWidget* dialog = gtk_file_chooser_dialog_new(ValidUtf8(title).c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_SAVE,
                                                  "_Cancel", GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT,
                                                  nullptr);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  // The chooser itself asks before accepting a name that exists, so an accepted path already has
  // the user's consent to overwrite.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  // There is no fall-back here as in GtkAskOpenFile: without a usable folder the chooser keeps its
  // own default.
  if (!startFolder.empty() && g_file_test(startFolder.c_str(), G_FILE_TEST_IS_DIR))
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), startFolder.c_str());
  gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), ValidUtf8(name).c_str());
  return RunFileChooser(dialog, whileOpen);
}

// Returns the caller's own string from `choices`, not the text shown, which ValidUtf8 may have
// changed. An empty list returns at once without a dialog.
std::string GtkAskChoice(const std::string& title, const std::string& text, const std::vector<std::string>& choices,
                         const WhileDialogOpen& whileOpen) {
  if (!GtkReady() || choices.empty()) return {};
  GtkWidget* dialog = gtk_dialog_new_with_buttons(ValidUtf8(title).c_str(), nullptr, GTK_DIALOG_MODAL, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(dialog), 360, 280);
  GtkWidget* box = gtk_dialog_get_content_area(GTK_DIALOG(dialog));
  gtk_container_set_border_width(GTK_CONTAINER(box), 8);
  gtk_box_set_spacing(GTK_BOX(box), 8);
  GtkWidget* label = gtk_label_new(ValidUtf8(text).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(box), label, FALSE, FALSE, 0);

  // Rows are appended in the order of `choices`, so a row's number is its index there.
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  for (const std::string& choice : choices) {
    GtkTreeIter row;
    gtk_list_store_append(store, &row);
    gtk_list_store_set(store, &row, 0, ValidUtf8(choice).c_str(), -1);
  }
  GtkWidget* list = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);  // the view holds it
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list), FALSE);
  gtk_tree_view_append_column(GTK_TREE_VIEW(list), gtk_tree_view_column_new_with_attributes(
                                                       "", gtk_cell_renderer_text_new(), "text", 0, nullptr));
  GtkTreePath* first = gtk_tree_path_new_first();
  // Starts on the first row, so pressing OK straight away chooses the first entry.
  gtk_tree_view_set_cursor(GTK_TREE_VIEW(list), first, nullptr, FALSE);
  gtk_tree_path_free(first);
  // A double click or Enter on a row chooses it.
  g_signal_connect_swapped(list, "row-activated", G_CALLBACK(+[](GtkDialog* d) {
                             // The connection is swapped, so the handler receives the dialog
                             // first, not the list. The response ends RunDialog just as the OK
                             // button does.
                             gtk_dialog_response(d, GTK_RESPONSE_ACCEPT);
                           }),
                           dialog);
  GtkWidget* scroll = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroll), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroll), GTK_SHADOW_IN);
  gtk_container_add(GTK_CONTAINER(scroll), list);
  gtk_box_pack_start(GTK_BOX(box), scroll, TRUE, TRUE, 0);
  // Shows only the content; gtk_dialog_run shows the dialog window itself.
  gtk_widget_show_all(box);
  gtk_widget_grab_focus(list);

  std::string chosen;
  if (RunDialog(dialog, whileOpen) == GTK_RESPONSE_ACCEPT) {
    GtkTreePath* path = nullptr;
    // Hands over a new path that must be freed, or null when no row has the cursor.
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(list), &path, nullptr);
    if (path) {
      // The list is flat, so the path's first index is the row number.
      const gint* index = gtk_tree_path_get_indices(path);
      if (index && index[0] >= 0 && static_cast<size_t>(index[0]) < choices.size())
        chosen = choices[static_cast<size_t>(index[0])];
      gtk_tree_path_free(path);
    }
  }
  CloseDialog(dialog);
  return chosen;
}

// Loads the message catalogue at the first dialog and keeps it for this object's later ones. The
// reference points into this object.
const UserMessages& GtkDialogs::Messages() {
  if (!started_) messages_.Start(CatalogueFolder(ExecutablePath()));
  started_ = true;
  return messages_;
}

// The owner's hooks run around the message even when it only goes to standard error; WhileDialog
// is then not called, since no dialog runs.
void GtkDialogs::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  const UserMessages& m = Messages();
  owner_.BeforeDialog();
  GtkShowMessage(m.Translate(text), m.Translate(caption), icon, [this] { owner_.WhileDialog(); });
  owner_.AfterDialog();
}

// Only the words the user reads are translated; the patterns and the start folder must reach GTK
// as given.
std::string GtkDialogs::AskOpenFile(const std::string& title, const std::string& filterName,
                                    const std::string& pattern, const std::string& startFolder,
                                    const std::string& secondName, const std::string& secondPattern) {
  const UserMessages& m = Messages();
  owner_.BeforeDialog();
  std::string path = GtkAskOpenFile(m.Translate(title), m.Translate(filterName), pattern, startFolder,
                                    [this] { owner_.WhileDialog(); }, m.Translate(secondName), secondPattern);
  owner_.AfterDialog();
  return path;
}

// The suggested file name is passed on untranslated, as it is data and not wording.
std::string GtkDialogs::AskSaveFile(const std::string& title, const std::string& startFolder,
                                    const std::string& name) {
  const UserMessages& m = Messages();
  owner_.BeforeDialog();
  std::string path = GtkAskSaveFile(m.Translate(title), startFolder, name, [this] { owner_.WhileDialog(); });
  owner_.AfterDialog();
  return path;
}

// The choices are left untranslated, so the answer equals one of the caller's strings and can be
// compared with them.
std::string GtkDialogs::AskChoice(const std::string& title, const std::string& text,
                                  const std::vector<std::string>& choices) {
  const UserMessages& m = Messages();
  owner_.BeforeDialog();
  std::string chosen = GtkAskChoice(m.Translate(title), m.Translate(text), choices, [this] { owner_.WhileDialog(); });
  owner_.AfterDialog();
  return chosen;
}

// Passes on the numbers of GtkAskYesNoCancel unchanged, including -2 when nothing could be asked.
int GtkDialogs::AskYesNoCancel(const std::string& text, const std::string& caption) {
  const UserMessages& m = Messages();
  owner_.BeforeDialog();
  int answer = GtkAskYesNoCancel(m.Translate(text), m.Translate(caption), [this] { owner_.WhileDialog(); });
  owner_.AfterDialog();
  return answer;
}

}  // namespace qv
