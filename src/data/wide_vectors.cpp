#include "data/wide_vectors.h"

#include <cstdlib>
#include <cstring>

namespace qv {

bool UseVectorReaders() {
  // Read once: the choice never changes while the program runs.
  static const bool use = [] {
    const char* scalar = std::getenv("QV_SCALAR_READERS");
    return !(scalar && std::strcmp(scalar, "1") == 0);
  }();
  return use;
}

bool HasWideVectors() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = UseVectorReaders() && __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace qv
