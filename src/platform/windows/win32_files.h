// The file system of Windows through the Win32 calls, for the Windows platform.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/files.h"

namespace qv {

// The failure number of a failed Win32 file operation with this GetLastError code.
int FailureNumberForWin32Error(uint32_t error);

class Win32Files : public Files {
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
  // before it replaces the target.
  void SetBeforeRename(std::function<void()> hook) { beforeRename_ = std::move(hook); }

 private:
  std::function<void()> beforeRename_;
};

}  // namespace qv
