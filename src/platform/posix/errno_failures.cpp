// The failure numbers of errno values, which the files in memory report by
// too: plain C++, so every platform's build has it.
#include <cerrno>

#include "core/values.h"
#include "platform/posix/posix_files.h"

namespace qv {

int FailureNumberForErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return kErrPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kErrPermissionDenied;
    case ENOSPC:
#ifdef EDQUOT  // not on Windows
    case EDQUOT:
#endif
      return 61;  // Disk full
    case EIO: return 57;     // Device I/O error
    default: return kErrPathFileAccess;
  }
}

}  // namespace qv
