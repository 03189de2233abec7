// The game files a folder or an archive holds, and the archive a path leads
// through: what the Open dialog offers after it.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {

// The game files anywhere below `folder`, as paths relative to it ("stage1/森.qvg"),
// in path order, leaving out what archivers and file managers add (__MACOSX/, ._*).
std::vector<std::string> GameFilesIn(Files& files, const std::string& folder);

// The archive that `path` leads through ("/dl/pack.zip" for "/dl/pack.zip/stage1/"),
// or empty when it leads through none.
std::string ArchiveHolding(Files& files, const std::string& path);

}  // namespace qv
