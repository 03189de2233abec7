// The picture loader, size check first, on arbitrary bytes.
#include "fuzz_files.h"
#include "fuzz_oracle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string broken = qvfuzz::CheckPicture(std::string(reinterpret_cast<const char*>(data), size));
  if (!broken.empty()) qvfuzz::Breach("the picture loader", broken);
  return 0;
}
