// The file system as the game sees it: whole files and folders named by
// '/'-separated paths, every failure as the game's failure number. The game
// never opens a file itself, so whatever answers for a path (the disk, the
// memory of a test, an archive standing in as a folder) can serve it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/values.h"

namespace qv {

// The bound of a read that takes a file of any length.
inline constexpr size_t kAnyLength = SIZE_MAX;

// Room for a path built on the stack, for look-ups that run in every frame and take nothing from the heap.
inline constexpr size_t kPathRoom = 4096;

// `parts` joined into `out`; false when they do not fit.
inline bool JoinPath(char (&out)[kPathRoom], std::initializer_list<std::string_view> parts) {
  size_t at = 0;
  for (std::string_view part : parts) {
    if (part.size() >= kPathRoom - at) return false;
    std::memcpy(out + at, part.data(), part.size());
    at += part.size();
  }
  out[at] = '\0';
  return true;
}

// Whether `path` names its place from the top: "/..." or, on Windows, "C:/...".
inline bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && path[0] == '/') return true;
  const bool letter = path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z');
  return letter && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
}

// Whether a file name is one of the archives that stand in as folders: *.zip,
// *.lzh or *.lha, letter case ignored.
inline bool IsArchiveName(std::string_view name) {
  if (name.size() < 5 || name[name.size() - 4] != '.') return false;
  char ext[3];
  for (int i = 0; i < 3; ++i) ext[i] = static_cast<char>(name[name.size() - 3 + i] | 0x20);
  std::string_view e(ext, 3);
  return e == "zip" || e == "lzh" || e == "lha";
}

class Files {
 public:
  // Sees the bytes of a file as they are read, piece by piece and in order,
  // so a reader can scan each piece while the processor's cache holds it.
  using PieceSink = std::function<void(const char* piece, size_t n)>;

  virtual ~Files() = default;

  // The whole file at `path` into `out`. 0, or the failure number: 53 no such
  // file, 76 no such folder, 75 no regular file (a folder, a named pipe, a
  // device, a loop of links: never opened in a way that could block), 70
  // refused, 57 a read error, 7 longer than `maxBytes`.
  int ReadFile(const std::string& path, size_t maxBytes, std::string& out) {
    return ReadFile(path, maxBytes, out, nullptr);
  }
  // The same, with `onPiece` (when set) seeing every byte of `out` once as it arrives.
  virtual int ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) = 0;

  // Replaces the file at `path` with `bytes` as one step: a failure or a
  // crash on the way leaves the old file as it was and no other file beside
  // it. The new file keeps the old one's access rights. 0 or a failure number.
  virtual int WriteFileAtomically(const std::string& path, const std::string& bytes) = 0;

  // Whether `folder` holds a regular file (or a link to one) named exactly
  // `name`, letter case included, whatever the file system's own rule for
  // names. Asked in every menu frame: it takes nothing from the heap.
  virtual bool HasFileNamed(std::string_view folder, std::string_view name) = 0;

  // What stands at `path` when it is there but is no regular file: "a folder",
  // "a named pipe", "a device", "a socket" or "a loop of symbolic links";
  // empty for a file or nothing. Only for telling the user why a read failed.
  virtual std::string NonFileKind(const std::string& path) {
    (void)path;
    return {};
  }

  // Why the last read of `path` was refused, in plain words, when the
  // failure number alone would mislead (an archive's limits or damage); empty otherwise.
  virtual std::string RefusalReason(const std::string& path) {
    (void)path;
    return {};
  }

  virtual bool Exists(const std::string& path) = 0;    // anything, a file or a folder
  virtual bool IsFolder(const std::string& path) = 0;  // a folder, or a link to one
  // The names of the entries of `folder` (no "." or ".."), in no particular
  // order; false when it cannot be listed.
  virtual bool ListFolder(const std::string& folder, std::vector<std::string>& names) = 0;
  // 0 when `path` is a folder afterwards (also when it was one), else a failure number.
  virtual int MakeFolder(const std::string& path) = 0;
  // 0 when nothing has the name afterwards (also when nothing had it), else a failure number.
  virtual int RemoveFile(const std::string& path) = 0;
  // Removes what interrupted writes left behind in `folder`. Called at start,
  // when no other write can be under way there.
  virtual void RemoveLeftovers(const std::string& folder) { (void)folder; }
  // A relative path taken from the current folder; `path` as it is when it is
  // absolute or the current folder cannot be known.
  virtual std::string AbsolutePath(const std::string& path) = 0;
};

// The words after a file's name that say why reading it failed with
// `failure`, such as "is a named pipe, not a file"; empty when the number says it all.
inline std::string ReadFailureDetail(Files& files, const std::string& path, int failure) {
  if (!files.RefusalReason(path).empty()) return "is refused by its archive";
  if (failure != kErrPathFileAccess) return {};
  std::string kind = files.NonFileKind(path);
  return kind.empty() ? kind : "is " + kind + ", not a file";
}

// Fails the read of `path` with `failure`: with the archive's reason when an
// archive refused it, else saying why as ReadFailureDetail does, or with
// `overLimit` for a file longer than its bound.
[[noreturn]] inline void FailRead(Files& files, const std::string& path, int failure, const std::string& overLimit) {
  std::string reason = files.RefusalReason(path);
  std::string detail = ReadFailureDetail(files, path, failure);
  if (reason.empty() && failure == kErrOutOfMemory) detail = overLimit;
  throw RuntimeFailure{failure, FailureDescription(failure), std::move(detail), std::move(reason)};
}

}  // namespace qv
