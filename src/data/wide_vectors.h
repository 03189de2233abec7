// Which vector instructions the line and cell readers may use. Setting
// QV_SCALAR_READERS=1 in the environment makes them take their scalar paths,
// so the tests run those on a processor that has the vectors too.
#pragma once

namespace qv {

bool UseVectorReaders();  // false when the scalar readers are forced
bool HasWideVectors();    // the processor has 256-bit vectors (AVX2) and they may be used

}  // namespace qv
