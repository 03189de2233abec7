// The effect decoder on arbitrary bytes as a WAV file.
#include "fuzz_files.h"
#include "fuzz_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string broken = qvfuzz::CheckEffect(std::string(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) qvfuzz::Breach("the effect decoder", broken);
  return 0;
}
