// A few hundred frames of play, result and pause on a small map made from the
// input, with the input's keys.
#include "fuzz_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qvfuzz::Workspace ws(QV_FIXTURES_DIR);
  qvfuzz::Outcome o = qvfuzz::RunFrames(ws, data, size);
  qvfuzz::CheckLoad(o);
  return 0;
}
