// For measuring start-up: with QV_TRACE_FIRST_FRAME=1 the program reports on
// standard error when its first frame is shown.
#pragma once

#include <cstdlib>
#include <cstring>

namespace qv {

// The report itself, each system's own clock (posix/startup_trace.cpp, windows/win32_desktop.cpp).
void ReportFirstFrame();

class FirstFrameTrace {
 public:
  FirstFrameTrace() {
    const char* trace = std::getenv("QV_TRACE_FIRST_FRAME");
    pending_ = trace && std::strcmp(trace, "1") == 0;
  }

  // A frame was shown; only the first one is reported.
  void FrameShown() {
    if (!pending_) return;
    pending_ = false;
    ReportFirstFrame();
  }

 private:
  bool pending_ = false;
};

}  // namespace qv
