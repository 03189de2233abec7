// Finding the files that a game names: names written on Windows may use '\'
// and differ in letter case from the files on disk.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {

// `path` when a file of exactly that name exists; otherwise SlashedPath(path)
// with each missing component replaced by the entry of its folder that holds
// its code page 932 bytes, else by one that differs only in letter case. When nothing matches, the '/' form is
// returned, so that opening it reports the missing file or folder.
std::string ResolveGamePath(Files& files, const std::string& path);

// `path` with each '\' that stands as a whole character made '/'. A
// component that is no UTF-8 is code page 932, where '\' is also the second
// byte of characters such as ソ and 表, which stay whole.
std::string SlashedPath(const std::string& path);

// The last component of a path ('/' or '\' separated, as SlashedPath reads them).
std::string FileNameOf(const std::string& path);

// The first game file in path order anywhere below `folder`, leaving out what
// archivers and file managers add (__MACOSX/, ._*, .DS_Store, Thumbs.db);
// empty when there is none.
std::string FirstGameFileIn(Files& files, const std::string& folder);

// Every game file below `folder` as FirstGameFileIn looks for them, as paths
// relative to it ("stage1/game.qvg"), in path order: what an archive offers.
std::vector<std::string> GameFilesIn(Files& files, const std::string& folder);

// The archive that `path` leads through ("/dl/pack.zip" for "/dl/pack.zip/stage1/"),
// or empty when it leads through none.
std::string ArchiveHolding(Files& files, const std::string& path);

// `s` with its ASCII capitals made small.
std::string LowerAscii(std::string s);

// UTF-8 text with its capital letters made small as Windows file names
// compare them: Latin, Greek, Cyrillic and full-width letters, not only ASCII.
std::string FoldLetterCase(const std::string& utf8);

}  // namespace qv
