/*
 * Finds a program's windows on an X server by process id and sends them the messages a window
 * manager would. The constructor opens the connection and prepares the atoms that the other
 * methods use. The two window searches share one polling loop and differ only in their last test.
 * Closing and pinging share one message builder, and a ping then reads events until its own answer
 * arrives on the root window. Without a connection the public calls return 0, false or do nothing.
 */
#include "sdl/x11_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <thread>

namespace qvtest {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Windows of the program come and go while we look and send: an error about a
// vanished one is no reason to end the test (Xlib's own handler exits).
static int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

XClient::XClient(const std::string& display) {
  display_ = XOpenDisplay(display.c_str());
  if (!display_) return;
  // The handler applies to the whole process, not just to this connection.
  XSetErrorHandler(IgnoreErrors);
  wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
  wmDelete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  ping_ = XInternAtom(display_, "_NET_WM_PING", False);
  pid_ = XInternAtom(display_, "_NET_WM_PID", False);
  name_ = XInternAtom(display_, "_NET_WM_NAME", False);
  utf8_ = XInternAtom(display_, "UTF8_STRING", False);
  // A client answers a ping by sending it on to the root window for these masks.
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Waits until the server has processed the requests, so the root window is being watched before
  // the first ping.
  XSync(display_, False);
}

XClient::~XClient() {
  if (display_) XCloseDisplay(display_);
}

// A window that has vanished makes the query fail and so counts as not shown, the same as an
// unmapped one.
bool XClient::Shown(Window window) {
  XWindowAttributes a{};
  return XGetWindowAttributes(display_, window, &a) && a.map_state == IsViewable;
}

// Gives -1 when the property is missing or has another form, so such a window matches no real
// process id.
long XClient::Pid(Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  // Xlib returns items of format 32 as an array of long, even where long has 64 bits, hence the
  // cast below.
  if (XGetWindowProperty(display_, window, pid_, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 32 && count == 1)
    pid = *reinterpret_cast<long*>(data);
  if (data) XFree(data);
  return pid;
}

std::string XClient::Name(Window window) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::string name;
  // The length is counted in 32-bit units, so 256 reads at most 1024 bytes of the title.
  if (XGetWindowProperty(display_, window, name_, 0, 256, False, utf8_, &type, &format, &count, &after, &data) ==
          Success &&
      data && format == 8)
    name.assign(reinterpret_cast<char*>(data), count);
  if (data) XFree(data);
  return name;
}

// Without a window manager the top-level windows are the root window's children.
template <class Match>
XClient::Window XClient::WaitFor(pid_t pid, milliseconds limit, Match match) {
  if (!display_) return 0;
  Window found = 0;
  // Windows may appear at any moment, so the whole list is fetched anew every 20 ms or so until
  // one matches or the time is up.
  for (auto deadline = Clock::now() + limit; !found && Clock::now() < deadline;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && !found; ++i)
        if (Pid(children[i]) == pid && Shown(children[i]) && match(children[i])) found = children[i];
      if (children) XFree(children);
    }
    if (!found) std::this_thread::sleep_for(milliseconds(20));
  }
  return found;
}

XClient::Window XClient::WaitForWindow(pid_t pid, const std::string& name, milliseconds limit) {
  return WaitFor(pid, limit, [&](Window w) { return Name(w) == name; });
}

XClient::Window XClient::WaitForOtherWindow(pid_t pid, Window except, milliseconds limit) {
  return WaitFor(pid, limit, [&](Window w) { return w != except; });
}

bool XClient::WaitUntilGone(Window window, milliseconds limit) {
  if (!display_) return false;
  bool gone = false;
  for (auto deadline = Clock::now() + limit; !gone && Clock::now() < deadline;) {
    // Shown is false for both a hidden and a destroyed window, so either one ends the wait.
    gone = !Shown(window);
    if (!gone) std::this_thread::sleep_for(milliseconds(20));
  }
  return gone;
}

void XClient::SendProtocol(Window window, unsigned long protocol, long stamp) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = window;
  e.xclient.message_type = wmProtocols_;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(protocol);
  e.xclient.data.l[1] = stamp;
  e.xclient.data.l[2] = static_cast<long>(window);
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display_, window, False, NoEventMask, &e);
  // XSendEvent only queues the request; without the flush it could sit in the buffer while the
  // caller waits for an effect.
  XFlush(display_);
}

void XClient::SendCloseRequest(Window window) {
  if (display_) SendProtocol(window, wmDelete_, CurrentTime);
}

bool XClient::Ping(Window window, milliseconds limit) {
  if (!display_) return false;
  // Each ping has a new stamp, so a late answer to an earlier one is not mistaken for this one.
  const long stamp = nextStamp_++;
  SendProtocol(window, ping_, stamp);
  for (auto deadline = Clock::now() + limit; Clock::now() < deadline;) {
    // Events already in Xlib's queue do not make the socket readable, so the queue is emptied
    // before poll sleeps. Unrelated events are dropped on the way.
    while (XPending(display_)) {
      XEvent e;
      XNextEvent(display_, &e);
      // The answer arrives by way of the root window, so the window pinged is identified by the
      // third data item.
      if (e.type == ClientMessage && e.xclient.message_type == wmProtocols_ &&
          static_cast<unsigned long>(e.xclient.data.l[0]) == ping_ && e.xclient.data.l[1] == stamp &&
          static_cast<Window>(e.xclient.data.l[2]) == window)
        return true;
    }
    pollfd p{ConnectionNumber(display_), POLLIN, 0};
    // The short timeout brings the loop back to check the deadline even when no event arrives.
    poll(&p, 1, 20);
  }
  return false;
}

}  // namespace qvtest
