// Replacing a file as one step: a crash or a failure while writing leaves the
// previous file as it was.
#pragma once

#include <string>

namespace qv {

// Writes `bytes` to a temporary file in the folder of `path`, flushes it to
// the disk and renames it over `path`. Raises RuntimeFailure when it cannot;
// the old file then stays.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

// The failure number of a failed file operation with this errno.
int FailureNumberForErrno(int err);

// For tests: called after the temporary file is complete, before the rename.
extern void (*g_beforeRenameHook)();

}  // namespace qv
