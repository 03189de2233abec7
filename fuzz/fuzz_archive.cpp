// The archive reader on arbitrary bytes: the member list is read or refused,
// every member of what opened is read, and each read either gives bytes
// within the limits or a known failure number.
#include <string>
#include <vector>

#include "fuzz_oracle.h"
#include "platform/archive/archive_files.h"

namespace {

void ReadAll(qv::ArchiveFiles& files, const std::string& folder, int depth) {
  std::vector<std::string> names;
  if (!files.ListFolder(folder, names)) qvfuzz::Breach("a listed folder cannot be listed", folder);
  for (const std::string& name : names) {
    std::string path = folder.empty() ? name : folder + "/" + name;
    if (!files.Exists(path)) qvfuzz::Breach("a listed member does not exist", path);
    if (files.IsFolder(path)) {
      if (depth < 64) ReadAll(files, path, depth + 1);
      continue;
    }
    std::string bytes;
    int failure = files.ReadFile(path, qv::kAnyLength, bytes);
    if (failure == 0 && bytes.size() > qv::ArchiveLimits::kMemberBytes)
      qvfuzz::Breach("a member larger than the limit was read", path);
    if (failure != 0 && failure != 7 && failure != 57 && failure != 70 && failure != 75)
      qvfuzz::Breach("a member read failed with an unknown number", path + ": " + std::to_string(failure));
    if (failure != 0 && !bytes.empty()) qvfuzz::Breach("a failed read left bytes", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int failure = 0;
  std::string problem;
  auto files = qv::ArchiveFiles::Open(std::string(reinterpret_cast<const char*>(data), size), failure, problem);
  if (!files) {
    if (failure != 7 && failure != 75) qvfuzz::Breach("a refused archive gave an unknown number", std::to_string(failure));
    if (problem.empty()) qvfuzz::Breach("a refused archive gave no reason", "");
    return 0;
  }
  ReadAll(*files, "", 0);
  return 0;
}
