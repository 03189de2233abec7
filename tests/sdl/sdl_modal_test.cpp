// The real program on a private X server while a message box or the open
// dialog is up: the game window cannot be closed meanwhile, and it keeps
// answering the window manager's pings so that no desktop offers to kill it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "sdl/child_program.h"
#include "sdl/x11_client.h"
#include "support/test_support.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace qvtest;

constexpr milliseconds kAppear{10000}, kAnswer{2000};

struct ModalCase {
  const char* name;
  std::vector<std::string> args;  // after the program
  std::string keys;               // xdotool keys to the game window that open the dialog; none: it opens by itself
};

void PrintTo(const ModalCase& c, std::ostream* out) { *out << c.name; }

class Modal : public ::testing::TestWithParam<ModalCase> {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"})
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    display = std::make_unique<VirtualDisplay>();
    ASSERT_FALSE(display->name().empty()) << "Xvfb did not start";
    x = std::make_unique<XClient>(display->name());
    ASSERT_TRUE(x->connected());
    folder = MakeTempDir();
    program = folder + "/quorvelin";
    fs::copy_file(QV_BINARY_DIR "/quorvelin", program);
  }

  std::unique_ptr<VirtualDisplay> display;
  std::unique_ptr<XClient> x;
  std::string folder, program;
};

TEST_P(Modal, CloseRequestsAreDroppedAndPingsAnsweredWhileItIsUp) {
  const ModalCase& c = GetParam();
  std::vector<std::string> args = {program, "--scale", "1"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  Child child(args, {"DISPLAY=" + display->name(), "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"});
  XClient::Window game = x->WaitForWindow(child.pid(), "Quorvelin", kAppear);
  ASSERT_NE(game, 0u) << "no game window appeared";
  if (!c.keys.empty()) {
    std::this_thread::sleep_for(milliseconds(800));  // the key locks hold every key for the first frames
    display->Run("xdotool windowfocus --sync " + std::to_string(game) + " " + c.keys);
  }
  XClient::Window dialog = x->WaitForOtherWindow(child.pid(), game, kAppear);
  ASSERT_NE(dialog, 0u) << "no dialog appeared";

  x->SendCloseRequest(game);
  // The answer also shows that the close request, sent first, has been read.
  EXPECT_TRUE(x->Ping(game, kAnswer)) << "the game window did not answer a ping while the dialog was up";
  EXPECT_TRUE(child.running());

  x->SendCloseRequest(dialog);  // dismissed from its title bar: cancelled
  ASSERT_TRUE(x->WaitUntilGone(dialog, kAppear)) << "the dialog stayed";
  ASSERT_FALSE(child.WaitForExit(milliseconds(1000))) << "the close request made under the dialog was kept";
  EXPECT_TRUE(x->Ping(game, kAnswer));

  // A close request now ends the program as usual.
  x->SendCloseRequest(game);
  ASSERT_TRUE(child.WaitForExit(milliseconds(5000))) << "a close request after the dialog did not end the program";
  EXPECT_TRUE(ExitedNormally(child.status())) << "status " << child.status();
  EXPECT_TRUE(fs::is_regular_file(folder + "/system/config.dat"));
}

// A system shutdown sends SIGTERM once; a closed terminal, SIGHUP. Either one,
// sent while the dialog is up, ends the program as soon as the dialog closes.
TEST_P(Modal, AStopSignalWhileItIsUpEndsTheProgramWhenItCloses) {
  const ModalCase& c = GetParam();
  for (int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGHUP");
    fs::remove_all(folder + "/system");
    std::vector<std::string> args = {program, "--scale", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Child child(args, {"DISPLAY=" + display->name(), "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"});
    XClient::Window game = x->WaitForWindow(child.pid(), "Quorvelin", kAppear);
    ASSERT_NE(game, 0u) << "no game window appeared";
    if (!c.keys.empty()) {
      std::this_thread::sleep_for(milliseconds(800));
      display->Run("xdotool windowfocus --sync " + std::to_string(game) + " " + c.keys);
    }
    XClient::Window dialog = x->WaitForOtherWindow(child.pid(), game, kAppear);
    ASSERT_NE(dialog, 0u) << "no dialog appeared";

    kill(child.pid(), signal);
    EXPECT_TRUE(x->Ping(game, kAnswer));
    EXPECT_TRUE(child.running()) << "the signal ended the program under its dialog";
    x->SendCloseRequest(dialog);
    ASSERT_TRUE(child.WaitForExit(milliseconds(5000))) << "the signal was lost while the dialog was up";
    EXPECT_TRUE(ExitedNormally(child.status())) << "status " << child.status();
    EXPECT_TRUE(fs::is_regular_file(folder + "/system/config.dat"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, Modal,
    ::testing::Values(
        // A game that cannot be read: the window is shown, then the loader's message box.
        ModalCase{"MessageBox", {"/nonexistent/missing.qvg"}, ""},
        // No game: Down skips the unavailable Load row to Open, and the jump key confirms it.
        ModalCase{"OpenDialog", {}, "keydown Down sleep 0.1 keyup Down sleep 0.2 keydown space sleep 0.1 keyup space"}),
    [](const ::testing::TestParamInfo<ModalCase>& info) { return std::string(info.param.name); });

// The editor's dialogs are the player's: over its window, which keeps answering
// and cannot be closed while one is up. Its game lies inside a ZIP, so it opens
// read-only and Ctrl+S brings up a dialog.
TEST_F(Modal, TheEditorsDialogsDropCloseRequestsAsThePlayersDo) {
  const std::string zip = folder + "/meadow.zip";
  ASSERT_EQ(std::system(("cd " + ShellQuote(SourceDir() + "/games/meadow") + " && python3 -m zipfile -c " +
                         ShellQuote(zip) + " meadow.qvg tiles.png >/dev/null")
                            .c_str()),
            0);
  Child child({program, "--edit", zip + "/meadow.qvg"},
              {"DISPLAY=" + display->name(), "SDL_AUDIODRIVER=dummy", "GSETTINGS_BACKEND=memory"});
  XClient::Window editor = x->WaitForWindow(child.pid(), "meadow.qvg - Quorvelin editor", kAppear);
  ASSERT_NE(editor, 0u) << "no editor window appeared";
  std::this_thread::sleep_for(milliseconds(500));
  display->Run("xdotool windowfocus --sync " + std::to_string(editor) + " key ctrl+s");
  XClient::Window dialog = x->WaitForOtherWindow(child.pid(), editor, kAppear);
  ASSERT_NE(dialog, 0u) << "no dialog appeared";

  x->SendCloseRequest(editor);
  EXPECT_TRUE(x->Ping(editor, kAnswer)) << "the editor did not answer a ping while the dialog was up";
  x->SendCloseRequest(dialog);
  ASSERT_TRUE(x->WaitUntilGone(dialog, kAppear)) << "the dialog stayed";
  ASSERT_FALSE(child.WaitForExit(milliseconds(1000))) << "the close request made under the dialog was kept";

  x->SendCloseRequest(editor);  // nothing unsaved: it ends without a question
  ASSERT_TRUE(child.WaitForExit(milliseconds(5000))) << "a close request after the dialog did not end the editor";
  EXPECT_TRUE(ExitedNormally(child.status())) << "status " << child.status();
}

}  // namespace
