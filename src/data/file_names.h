// Finding the files that a game names: names written on Windows may use '\'
// and differ in letter case from the files on disk.
#pragma once

#include <string>

#include "platform/files.h"

namespace qv {

// `path` when a file of exactly that name exists; otherwise the path with '\'
// taken as '/', each missing component replaced by an entry of its folder
// that differs only in letter case. When nothing matches, the '/' form is
// returned, so that opening it reports the missing file or folder.
std::string ResolveGamePath(Files& files, const std::string& path);

// The last component of a path ('/' or '\' separated).
std::string FileNameOf(const std::string& path);

// `s` with its ASCII capitals made small: how names are compared ignoring case.
std::string LowerAscii(std::string s);

}  // namespace qv
