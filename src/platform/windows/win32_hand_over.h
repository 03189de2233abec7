// A later copy of the program hands its game to the running one through a
// named pipe of the program folder, as the Linux build does through a socket.
// Only the same user's copies take part, on both ends.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qv {

// The pipe of one program folder for this user in this Windows session (the
// one of the folder's instance mutex).
std::wstring HandOverPipeName(const std::string& programFolder);

// Whether a handed-over text may be used as a game path: within the size a
// path needs, UTF-8 as every path a copy of the program sends, and without a
// NUL that would cut the path short.
bool HandOverTextAcceptable(const std::string& text);

// Whether process `pid` runs as this process's user.
bool ProcessIsThisUser(unsigned long pid);

// The running copy's end.
class Win32HandOverPipe {
 public:
  Win32HandOverPipe();
  ~Win32HandOverPipe();
  Win32HandOverPipe(const Win32HandOverPipe&) = delete;
  Win32HandOverPipe& operator=(const Win32HandOverPipe&) = delete;

  // Makes the pipe, open to this user alone; false when it cannot be made or
  // the name is taken already (by anyone).
  bool Listen(const std::wstring& name);
  // The acceptable messages later copies sent since the last call, oldest
  // first. It never waits: a copy's message may be read over several calls,
  // and a copy that connects and does not finish within two seconds is dropped.
  std::vector<std::string> TakeHandedOver();

 private:
  enum class Reading { Waiting, Done, Failed };
  bool StartConnect();  // false when the pipe broke
  void Connected();
  Reading ReadSome();
  void Close();

  void* pipe_ = nullptr;
  void* connectEvent_ = nullptr;
  void* readEvent_ = nullptr;
  struct Pending;
  std::unique_ptr<Pending> pending_;  // the waiting connection, or the message being read
  std::wstring name_;                 // what Listen made, to make it anew
};

// The later copy's end: `message` written whole to the pipe `name`, retried
// while the running copy has not made its pipe yet. False when it could not be
// given, or the pipe's end is not this user's.
bool HandOverThroughPipe(const std::wstring& name, const std::string& message);

}  // namespace qv
