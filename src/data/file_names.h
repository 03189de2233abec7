// Finding the files that a game names: names written on Windows may use '\'
// and differ in letter case from the files on disk.
#pragma once

#include <string>

namespace qv {

// `path` when a file of exactly that name exists; otherwise the path with '\'
// taken as '/', each missing component replaced by an entry of its folder
// that differs only in letter case. When nothing matches, the '/' form is
// returned, so that opening it reports the missing file or folder.
std::string ResolveGamePath(const std::string& path);

// The last component of a path ('/' or '\' separated).
std::string FileNameOf(const std::string& path);

}  // namespace qv
