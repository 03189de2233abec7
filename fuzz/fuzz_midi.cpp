// The tune reader on arbitrary bytes as a MIDI file.
#include "fuzz_files.h"
#include "fuzz_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string broken = qvfuzz::CheckTune(std::string(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) qvfuzz::Breach("the tune reader", broken);
  return 0;
}
