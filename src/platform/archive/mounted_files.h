// The disk with its archives opened as folders: a path that leads through a
// regular file named *.zip, *.lzh or *.lha ("pack.zip/stage2/stage2.qvg") is
// served from inside that archive, read-only; every other path goes to the
// disk unchanged. The last two archives used stay open.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/archive/archive_files.h"
#include "platform/files.h"

namespace qv {

class MountedFiles : public Files {
 public:
  explicit MountedFiles(Files& disk) : disk_(disk) {}

  // Where the reason for a refused archive or member is told.
  void SetProblemSink(std::function<void(const std::string&)> sink) { problemSink_ = std::move(sink); }

  using Files::ReadFile;
  int ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) override;
  int WriteFileAtomically(const std::string& path, const std::string& bytes) override;
  bool HasFileNamed(std::string_view folder, std::string_view name) override;
  std::string NonFileKind(const std::string& path) override;
  std::string RefusalReason(const std::string& path) override;
  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
  int MakeFolder(const std::string& path) override;
  int RemoveFile(const std::string& path) override;
  void RemoveLeftovers(const std::string& folder) override { disk_.RemoveLeftovers(folder); }  // never in an archive
  std::string AbsolutePath(const std::string& path) override { return disk_.AbsolutePath(path); }

 private:
  struct Mounted {
    std::string path;   // the archive file on disk
    std::string stamp;  // its identity, size and time: a changed file is read again
    std::unique_ptr<ArchiveFiles> files;
    int failure = 0;  // when refused
    std::string problem;
  };
  // A path that leads through an archive: the archive, and the rest of the path inside it.
  struct Route {
    Mounted* mounted = nullptr;
    std::string inner;
    bool nested = false;  // the rest leads through an archive inside the archive
  };

  // Whether `path` leads through an archive on disk; the archive is opened when it does.
  bool Through(std::string_view path, Route& route);
  Mounted& Mount(const std::string& archivePath);
  // Tells why the read of `path` was refused, and keeps it for RefusalReason.
  void Tell(const std::string& path, const Mounted& m, const std::string& problem);

  Files& disk_;
  std::function<void(const std::string&)> problemSink_;
  std::string refusedPath_, refusal_;  // the last read an archive refused, and why
  std::vector<std::unique_ptr<Mounted>> mounted_;  // the most recently used first
  std::recursive_mutex lock_;                      // effects may be read from the sound thread
};

}  // namespace qv
