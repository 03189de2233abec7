// Folders and links another user could have prepared for us: a program run
// on a shared machine must not write where someone else decides what a name
// leads to.
#pragma once

#include <string>

namespace qv {

// Why `folder` is no safe place for the program's own files: it (or the
// folder a link there leads to) is owned by another user than us or root, or
// every user may write into it. Empty when it is safe or does not exist yet.
std::string FolderTrustProblem(const std::string& folder);

// Whether `path` is a symbolic link owned by another user than us or root,
// which a file the program writes must not follow.
bool IsForeignLink(const std::string& path);

// Why a file cannot be written at `path` later on (its folder refuses us, it
// is no plain file or not ours to write, a link another user owns); empty
// when it can. Nothing is created.
std::string FileWriteProblem(const std::string& path);

}  // namespace qv
