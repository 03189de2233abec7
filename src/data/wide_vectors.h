// Which vector instructions the line and cell readers may use. Setting
// QV_SCALAR_READERS=1 in the environment makes them take their scalar paths,
// so the tests run those on a processor that has the vectors too.
#pragma once

#include <cstdlib>
#include <cstring>

namespace qv {

// False when the scalar readers are forced. Asked for every map row, so the
// answer is kept inline; the environment is read once.
inline bool UseVectorReaders() {
  static const bool use = [] {
    const char* scalar = std::getenv("QV_SCALAR_READERS");
    return !(scalar && std::strcmp(scalar, "1") == 0);
  }();
  return use;
}

// The processor has 256-bit vectors (AVX2) and they may be used.
inline bool HasWideVectors() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = UseVectorReaders() && __builtin_cpu_supports("avx2");
  return has;
#else
  return false;
#endif
}

}  // namespace qv
