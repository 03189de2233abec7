// Where the command line's outputs and the program's errors reach the user,
// from the start of the program to its end.
//
// On Linux the standard streams are the terminal's or where the user pointed
// them, and nothing changes. A Windows program of the window subsystem starts
// without streams unless they were redirected: started from a console, it
// writes to its parent's console; started from Explorer, an error that ends
// it is shown in a message box.
#pragma once

namespace qv {

class StandardStreams {
 public:
  StandardStreams();
  ~StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;

  // The program goes on to its window: it lets go of a console it borrowed,
  // whose closing or Ctrl+C would otherwise end the game unasked. What it
  // writes from then on is kept for the message box.
  void BeforeWindow();
  // The exit status, once an error no one could have read has been shown.
  int Finish(int status);

 private:
  bool attached_ = false;                      // to the parent's console
  bool outOnConsole_ = false, errOnConsole_ = false;
  unsigned consoleCodePage_ = 0;
  void* errors_ = nullptr;                     // the file that keeps standard error for the message box
};

}  // namespace qv
