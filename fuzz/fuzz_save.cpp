// The save restore on arbitrary bytes as the save file of a loaded fixture game.
#include "fuzz_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qvfuzz::Workspace ws(QV_FIXTURES_DIR);
  qvfuzz::Outcome o = qvfuzz::RunSave(ws, data, size);
  if (!o.loaded) qvfuzz::Breach("the fixture game did not load", o.messages.empty() ? "" : o.messages.front().Text("text"));
  return 0;
}
