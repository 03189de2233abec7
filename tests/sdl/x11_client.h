// An X client of the test's own, for what xdotool cannot do: send a window the
// close request and the ping that a window manager sends, and see the answer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

struct _XDisplay;  // Xlib's Display, kept out of the tests that include this

namespace qvtest {

class XClient {
 public:
  using Window = unsigned long;  // an X window id
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;
  bool connected() const { return display_ != nullptr; }

  // A shown top-level window of process `pid` titled `name`, waiting at most
  // `limit` for it; 0 when none appeared.
  Window WaitForWindow(pid_t pid, const std::string& name, std::chrono::milliseconds limit);
  // A shown top-level window of `pid` other than `except` (a dialog of the program).
  Window WaitForOtherWindow(pid_t pid, Window except, std::chrono::milliseconds limit);
  // True once `window` is no longer shown, within `limit`.
  bool WaitUntilGone(Window window, std::chrono::milliseconds limit);

  void SendCloseRequest(Window window);  // WM_DELETE_WINDOW, as the close box of a title bar
  // _NET_WM_PING to `window`; true when its answer reaches the root window within `limit`.
  bool Ping(Window window, std::chrono::milliseconds limit);

 private:
  template <class Match>
  Window WaitFor(pid_t pid, std::chrono::milliseconds limit, Match match);
  bool Shown(Window window);
  long Pid(Window window);
  std::string Name(Window window);
  void SendProtocol(Window window, unsigned long protocol, long stamp);

  ::_XDisplay* display_ = nullptr;
  unsigned long wmProtocols_ = 0, wmDelete_ = 0, ping_ = 0, pid_ = 0, name_ = 0, utf8_ = 0;
  long nextStamp_ = 1000;
};

}  // namespace qvtest
