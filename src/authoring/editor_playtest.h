// The files a play-test sees: the game file as the editor holds it, and
// every write kept in memory, so a quick save or anything else the stage
// writes lasts as long as the play-test and touches nothing on disk.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/files.h"

namespace qv {

class PlayTestFiles : public Files {
 public:
  // `gamePath` reads as `gameBytes`; every other read goes to `disk` unless the play-test wrote it.
  PlayTestFiles(Files& disk, std::string gamePath, std::string gameBytes);

  using Files::ReadFile;
  int ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) override;
  int WriteFileAtomically(const std::string& path, const std::string& bytes) override;
  bool HasFileNamed(std::string_view folder, std::string_view name) override;
  std::string NonFileKind(const std::string& path) override;
  std::string RefusalReason(const std::string& path) override { return disk_.RefusalReason(path); }
  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
  int MakeFolder(const std::string& path) override;
  int RemoveFile(const std::string& path) override;
  void RemoveLeftovers(const std::string&) override {}
  std::string AbsolutePath(const std::string& path) override { return disk_.AbsolutePath(path); }

  // What the play-test wrote, by path (for a test to look at).
  const std::map<std::string, std::string>& written() const { return written_; }

 private:
  Files& disk_;
  std::map<std::string, std::string> written_;
  std::set<std::string> removed_;  // files the play-test removed: gone for it, kept on disk
  std::set<std::string> folders_;
};

}  // namespace qv
