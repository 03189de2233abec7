// A ZIP or LZH archive seen as a read-only folder tree. Paths are taken from
// the archive's root ("" or "." is the root itself, "a/b.txt" a member). Only
// the member list is held; a member is read from the archive file and
// decompressed into memory when it is asked for. Nothing is ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

namespace qv {

// What an archive may hold and cost. A member past these is refused when it
// is read; an archive past them is refused when it is opened.
struct ArchiveLimits {
  static constexpr uint64_t kArchiveBytes = 256u << 20;  // the archive file itself
  static constexpr size_t kMembers = 10000;
  static constexpr size_t kDepth = 128;                 // folders above a member
  static constexpr size_t kNameBytes = 4u << 20;        // all member names together
  static constexpr uint64_t kMemberBytes = 64u << 20;   // one member, decompressed
  static constexpr uint64_t kTotalBytes = 256u << 20;   // all members together, as declared
};

// Where an archive's bytes come from: a file read as needed, or memory.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual uint64_t Size() const = 0;
  // Up to `n` bytes at `offset`; the count read, 0 at the end, -1 on an error.
  virtual long ReadAt(void* out, size_t n, uint64_t offset) = 0;
};

class ArchiveFiles : public Files {
 public:
  // Reads the member list of the archive file at `path`, which stays open
  // while this lives. Null when the archive is refused: `failure` is the
  // failure number, `problem` says why.
  static std::unique_ptr<ArchiveFiles> OpenFile(const std::string& path, int& failure, std::string& problem);
  // The same for an archive held in memory.
  static std::unique_ptr<ArchiveFiles> Open(std::string bytes, int& failure, std::string& problem);

  // Why the last refused read was refused, for the user; empty when the last
  // failure needs no words (a missing member).
  const std::string& LastProblem() const { return problem_; }

  // Whether `path` leads through a file member named like an archive, which
  // stays a file: nothing is opened from inside an archive twice over.
  bool LeadsThroughInnerArchive(const std::string& path) const;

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
  // One name of the tree; the whole list is these and their names, nothing per path prefix.
  struct Member {
    std::string name;          // the last component, as listed
    bool folder = false;
    bool encrypted = false;
    uint32_t parent = 0;       // the folder it is in
    long ordinal = -1;         // its place in the archive; -1 for a folder only implied by the names below it
    int64_t size = -1;         // as declared; -1 when the archive does not say
    std::vector<uint32_t> children;  // sorted by name once the list is read
  };

  ArchiveFiles() = default;
  static std::unique_ptr<ArchiveFiles> Read(std::unique_ptr<ArchiveSource> source, int& failure, std::string& problem);
  uint32_t Child(uint32_t folder, std::string_view name) const;  // kNone when it has no such entry
  const Member* Find(const std::string& path) const;
  // The folder a missing member would be in, when that folder exists.
  bool ParentExists(const std::string& path) const;
  int Refuse(int failure, std::string why);

  static constexpr uint32_t kNone = UINT32_MAX;
  std::unique_ptr<ArchiveSource> source_;
  bool zip_ = false;
  std::vector<Member> members_;  // [0] is the root
  bool innerArchives_ = false;   // some file member is named like an archive
  std::string problem_;
};

}  // namespace qv
