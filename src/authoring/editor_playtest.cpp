/*
 * Answers a play-test's file calls from three tables in memory laid over the real disk. A read
 * looks in written_ first, then in removed_, and only then asks disk_. Writing a path lifts its
 * removal and removing a path drops its written bytes, so a path never stands in both tables. The
 * host half passes a frame's failure on and keeps it as text until TakeFailure collects it.
 */
#include "authoring/editor_playtest.h"

#include <algorithm>

namespace qv {

namespace {
std::string Folded(std::string_view folder) {
  std::string f(folder);
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}
}  // namespace

PlayTestFiles::PlayTestFiles(Files& disk, std::string gamePath, std::string gameBytes) : disk_(disk) {
  written_[std::move(gamePath)] = std::move(gameBytes);
}

int PlayTestFiles::ReadFile(const std::string& path, size_t maxBytes, std::string& out, const PieceSink& onPiece) {
  auto it = written_.find(path);
  if (it == written_.end()) {
    if (removed_.count(path)) return kErrFileNotFound;
    return disk_.ReadFile(path, maxBytes, out, onPiece);
  }
  // The size limit holds for bytes in memory too; a refused read leaves `out` as it was.
  if (it->second.size() > maxBytes) return kErrOutOfMemory;
  out = it->second;
  if (onPiece) onPiece(out.data(), out.size());
  return 0;
}

int PlayTestFiles::WriteFileAtomically(const std::string& path, const std::string& bytes) {
  written_[path] = bytes;
  removed_.erase(path);
  return 0;
}

bool PlayTestFiles::HasFileNamed(std::string_view folder, std::string_view name) {
  const std::string path = Folded(folder) + std::string(name);
  if (written_.count(path)) return true;
  if (removed_.count(path)) return false;
  return disk_.HasFileNamed(folder, name);
}

std::string PlayTestFiles::NonFileKind(const std::string& path) {
  return written_.count(path) ? std::string() : disk_.NonFileKind(path);
}

bool PlayTestFiles::Exists(const std::string& path) {
  if (written_.count(path) || folders_.count(path)) return true;
  return !removed_.count(path) && disk_.Exists(path);
}

bool PlayTestFiles::IsFolder(const std::string& path) { return folders_.count(path) || disk_.IsFolder(path); }

bool PlayTestFiles::ListFolder(const std::string& folder, std::vector<std::string>& names) {
  const bool listed = disk_.ListFolder(folder, names);
  const std::string prefix = Folded(folder);
  names.erase(std::remove_if(names.begin(), names.end(), [&](const std::string& n) { return removed_.count(prefix + n) > 0; }),
              names.end());
  for (const auto& [path, bytes] : written_) {
    // Only direct children count: under "a/", "a/x.sav" adds "x.sav", while "a/b/y.sav" has a
    // further slash and is passed over.
    if (path.compare(0, prefix.size(), prefix) != 0 || path.find('/', prefix.size()) != std::string::npos) continue;
    std::string name = path.substr(prefix.size());
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  // A folder the disk cannot list still counts as listed once the play-test has written a file in
  // it.
  return listed || !names.empty();
}

int PlayTestFiles::MakeFolder(const std::string& path) {
  if (!disk_.IsFolder(path)) folders_.insert(path);
  return 0;
}

int PlayTestFiles::RemoveFile(const std::string& path) {
  written_.erase(path);
  removed_.insert(path);
  return 0;
}

void PlayTestHost::ReportFrameFailure(const char* routine, const RuntimeFailure& f) {
  host_.ReportFrameFailure(routine, f);
  failure_ = std::string(routine) + " failed: " + std::to_string(f.number) + " " + f.description;
}

std::string PlayTestHost::TakeFailure() {
  std::string taken = std::move(failure_);
  // A moved-from string holds an unspecified value, so it is emptied by hand.
  failure_.clear();
  return taken;
}

}  // namespace qv
