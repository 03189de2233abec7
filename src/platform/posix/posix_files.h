// The file system of a POSIX system, shared by both platforms.
#pragma once

#include <functional>

#include "platform/files.h"

namespace qv {

// The failure number of a failed file operation with this errno: the one
// rule every Files implementation reports by.
int FailureNumberForErrno(int err);

class PosixFiles : public Files {
 public:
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

  void RemoveLeftovers(const std::string& folder) override;

  // For tests: runs when an atomic write's temporary file is complete, just
  // before it is renamed over the target.
  void SetBeforeRename(std::function<void()> hook) { beforeRename_ = std::move(hook); }

 private:
  std::function<void()> beforeRename_;
};

}  // namespace qv
