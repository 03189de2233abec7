// The things a test puts where the program expects a file, each in the form
// the platform has: a named pipe, a device, a link, a file far larger than
// the disk it takes, a file another program holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace hostile {

// A file of `size` bytes that takes no room on the disk beyond `head`.
void MakeSparse(const std::string& path, const std::string& head, uint64_t size);

// Whether a named pipe can stand in a folder. Windows keeps every named pipe
// in a namespace of its own (\\.\pipe\), so no name in a game's folder or in
// system\ ever leads to one there.
#ifdef _WIN32
constexpr bool kPipesInFolders = false;
#else
constexpr bool kPipesInFolders = true;
#endif

// A named pipe nobody writes to, held for the test program's life: at `at`
// where pipes stand in folders, else named after `at`'s file name in the
// pipes' namespace. Its path, in the program's form.
std::string MakePipe(const std::string& at);

// Devices a user could give as a file: ones that never end, or block, or are
// a whole disk.
std::vector<std::string> Devices();

// Two symbolic links at `at` and beside it, each leading to the other; or a
// link at `at` to a device. Empty, or why this system makes no such link.
std::string MakeLoop(const std::string& at);
std::string MakeDeviceLink(const std::string& at);

#ifdef _WIN32
// `path` held open, shared with nobody, while this lives.
class HeldFile {
 public:
  explicit HeldFile(const std::string& path);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const;

 private:
  void* handle_;
};
#endif

}  // namespace hostile
