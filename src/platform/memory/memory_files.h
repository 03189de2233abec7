// Files kept in memory, for tests: a tree of folders and files that starts
// with the root folder alone, and failures injected by operation and path
// the way a full disk or a refusing file system would report them.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {

class MemoryFiles : public Files {
 public:
  // The steps an operation can fail at; an atomic write goes through
  // CreateTemp, WriteTemp and Rename in that order.
  enum class Op { Read, CreateTemp, WriteTemp, Rename, MakeFolder, Remove };

  // From now on `op` on `path` (on every path when empty) fails with the errno `err`.
  void Inject(Op op, int err, const std::string& path = {});
  void ClearInjected() { injected_.clear(); }

  // Direct access for setting up and checking a test.
  void PutFile(const std::string& path, const std::string& bytes);  // makes the folders on the way
  void PutFolder(const std::string& path);                          // and those above it
  bool HasFile(const std::string& path) const;
  std::string FileBytes(const std::string& path) const;  // empty when there is no such file
  void SetCurrentFolder(const std::string& path) { current_ = Normal(path); }

  using Files::ReadFile;
  int ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) override;
  int WriteFileAtomically(const std::string& path, const std::string& bytes) override;
  bool HasFileNamed(std::string_view folder, std::string_view name) override;
  std::string NonFileKind(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
  int MakeFolder(const std::string& path) override;
  int RemoveFile(const std::string& path) override;
  std::string AbsolutePath(const std::string& path) override;

 private:
  struct Injected {
    Op op;
    int err;
    std::string path;
  };
  std::string Normal(const std::string& path) const;  // absolute, without ".", ".." or doubled '/'
  int InjectedErr(Op op, const std::string& normalPath) const;  // 0 when none

  std::map<std::string, std::string> files_;  // by normal path
  std::set<std::string> folders_{"/"};
  std::vector<Injected> injected_;
  std::string current_ = "/";
  long tempCount_ = 0;
};

}  // namespace qv
