// For measuring start-up: with QV_TRACE_FIRST_FRAME=1 the program reports on
// standard error when its first frame is shown.
#pragma once

namespace qv {

class FirstFrameTrace {
 public:
  FirstFrameTrace();  // reads QV_TRACE_FIRST_FRAME

  // A frame was shown; only the first one is reported.
  void FrameShown();

 private:
  bool pending_ = false;
};

}  // namespace qv
