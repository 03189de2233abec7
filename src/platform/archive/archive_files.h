// A ZIP or LZH archive held in memory, seen as a read-only folder tree. Paths
// are taken from the archive's root ("" or "." is the root itself, "a/b.txt"
// a member). A member is decompressed into memory when it is read; nothing
// is ever written anywhere.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {

// What an archive may hold and cost. A member past these is refused when it
// is read; an archive past them is refused when it is opened.
struct ArchiveLimits {
  static constexpr size_t kArchiveBytes = 256u << 20;  // the archive file itself
  static constexpr size_t kMembers = 10000;
  static constexpr uint64_t kMemberBytes = 64u << 20;    // one member, decompressed
  static constexpr uint64_t kTotalBytes = 256u << 20;    // all members together, as declared
  static constexpr uint64_t kRatio = 200;                // decompressed to compressed ...
  static constexpr uint64_t kRatioFloor = 4u << 20;      // ... for a member larger than this
};

class ArchiveFiles : public Files {
 public:
  // Reads the member list of the archive `bytes`. Null when the archive is
  // refused: `failure` is the failure number, `problem` says why.
  static std::unique_ptr<ArchiveFiles> Open(std::string bytes, int& failure, std::string& problem);

  // Why the last refused read was refused, for the user; empty when the last
  // failure needs no words (a missing member).
  const std::string& LastProblem() const { return problem_; }

  using Files::ReadFile;
  int ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) override;
  int WriteFileAtomically(const std::string& path, const std::string& bytes) override;
  bool HasFileNamed(std::string_view folder, std::string_view name) override;
  bool Exists(const std::string& path) override;
  bool IsFolder(const std::string& path) override;
  bool ListFolder(const std::string& folder, std::vector<std::string>& names) override;
  int MakeFolder(const std::string& path) override;
  int RemoveFile(const std::string& path) override;
  std::string AbsolutePath(const std::string& path) override { return path; }

 private:
  struct Member {
    bool folder = false;
    long ordinal = -1;       // its place in the archive; -1 for a folder only implied by the names below it
    int64_t size = -1;       // as declared; -1 when the archive does not say
    uint64_t stored = 0;     // the bytes it takes in the archive, header included
    bool encrypted = false;
    std::string name;        // the last component, as listed
    std::vector<std::string> children;
  };

  ArchiveFiles() = default;
  const Member* Find(const std::string& path) const;
  // The folder a missing member would be in, when that folder exists.
  bool ParentExists(const std::string& path) const;
  int Refuse(int failure, std::string why);

  std::string bytes_;
  std::map<std::string, Member> members_;  // by the normal path: components joined by '/'
  std::string problem_;
};

}  // namespace qv
