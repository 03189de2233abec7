// The game-file loader on arbitrary bytes, with the fixture tileset beside the file.
#include "fuzz_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qvfuzz::Workspace ws(QV_FIXTURES_DIR);
  qvfuzz::CheckLoad(qvfuzz::RunGameFile(ws, data, size));
  return 0;
}
