#include "platform/windows/win32_hand_over.h"

#include "platform/windows/win32_api.h"
#include <sddl.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/posix/hand_over_text.h"
#include "platform/text_codec.h"
#include "platform/windows/win32_host.h"

namespace qv {
namespace {

constexpr ULONGLONG kReadLimitMs = 2000;  // a copy that connects and does not finish is dropped then
constexpr DWORD kWriteLimitMs = 2000;
constexpr int kConnectAttempts = 40;  // 50 ms apart: the running copy may hold the mutex before its pipe
constexpr int kMostPerCall = 8;       // a flood of copies does not hold up a turn for long

HANDLE Handle(void* h) { return static_cast<HANDLE>(h); }

// The TOKEN_USER of a process, in a buffer of its own size; empty when it cannot be read.
std::unique_ptr<BYTE[]> TokenUserOf(HANDLE process) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return nullptr;
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::unique_ptr<BYTE[]> user;
  if (size > 0) {
    user = std::make_unique<BYTE[]>(size);
    if (!GetTokenInformation(token, TokenUser, user.get(), size, &size)) user.reset();
  }
  CloseHandle(token);
  return user;
}

PSID SidOf(const std::unique_ptr<BYTE[]>& user) { return reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid; }

std::wstring ThisUsersSid() {
  std::unique_ptr<BYTE[]> user = TokenUserOf(GetCurrentProcess());
  LPWSTR text = nullptr;
  if (!user || !ConvertSidToStringSidW(SidOf(user), &text)) return {};
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// Waits for an overlapped operation up to `ms`; cancels it when it does not end by then.
bool Finished(HANDLE h, OVERLAPPED& o, DWORD ms, DWORD& bytes) {
  if (WaitForSingleObject(o.hEvent, ms) != WAIT_OBJECT_0) {
    CancelIo(h);
    GetOverlappedResult(h, &o, &bytes, TRUE);
    SetLastError(ERROR_TIMEOUT);
    return false;
  }
  return GetOverlappedResult(h, &o, &bytes, FALSE) != 0;
}

bool WriteAll(HANDLE pipe, const std::string& message) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!event) return false;
  const ULONGLONG deadline = GetTickCount64() + kWriteLimitMs;
  bool sent = true;
  for (size_t done = 0; sent && done < message.size();) {
    OVERLAPPED o{};
    o.hEvent = event;
    ResetEvent(event);
    DWORD n = 0;
    const DWORD piece = static_cast<DWORD>(std::min<size_t>(message.size() - done, 1 << 16));
    const ULONGLONG now = GetTickCount64();
    if (!WriteFile(pipe, message.data() + done, piece, nullptr, &o) && GetLastError() != ERROR_IO_PENDING) sent = false;
    else sent = Finished(pipe, o, now < deadline ? static_cast<DWORD>(deadline - now) : 0, n) && n > 0;
    done += n;
  }
  CloseHandle(event);
  return sent;
}

}  // namespace

std::wstring HandOverPipeName(const std::string& programFolder) {
  DWORD session = 0;
  ProcessIdToSessionId(GetCurrentProcessId(), &session);
  std::wstring mutex = InstanceMutexName(programFolder);
  std::wstring base = mutex.substr(mutex.find(L'\\') + 1);
  return L"\\\\.\\pipe\\" + base + L"-" + ThisUsersSid() + L"-" + std::to_wstring(session);
}

bool HandOverTextAcceptable(const std::string& text) {
  return text.size() <= kMaxHandOverBytes && text.find('\0') == std::string::npos && IsUtf8(text);
}

bool ProcessIsThisUser(unsigned long pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return false;
  std::unique_ptr<BYTE[]> them = TokenUserOf(process);
  CloseHandle(process);
  std::unique_ptr<BYTE[]> us = TokenUserOf(GetCurrentProcess());
  return them && us && EqualSid(SidOf(them), SidOf(us));
}

// What is under way on the pipe: its waiting connection, or the message of the copy connected,
// read a piece at a time over the turns so a slow copy never holds a turn up.
struct Win32HandOverPipe::Pending {
  OVERLAPPED connect{};
  OVERLAPPED read{};
  bool connecting = false;  // a connection is awaited
  bool reading = false;     // a read is outstanding into `buffer`
  char buffer[4096];
  std::string message;
  ULONGLONG since = 0;   // when the copy connected
  bool heard = false;    // the copy is this user's
};

Win32HandOverPipe::Win32HandOverPipe() = default;
Win32HandOverPipe::~Win32HandOverPipe() { Close(); }

void Win32HandOverPipe::Close() {
  if (pipe_) {
    CancelIo(Handle(pipe_));
    DWORD unused = 0;
    // The system writes into the buffer until the cancelled operations have ended.
    if (pending_ && pending_->reading) GetOverlappedResult(Handle(pipe_), &pending_->read, &unused, TRUE);
    if (pending_ && pending_->connecting) GetOverlappedResult(Handle(pipe_), &pending_->connect, &unused, TRUE);
    CloseHandle(Handle(pipe_));
  }
  if (connectEvent_) CloseHandle(Handle(connectEvent_));
  if (readEvent_) CloseHandle(Handle(readEvent_));
  pending_.reset();
  pipe_ = connectEvent_ = readEvent_ = nullptr;
}

bool Win32HandOverPipe::Listen(const std::wstring& name) {
  Close();
  name_ = name;
  const std::wstring sid = ThisUsersSid();
  if (sid.empty()) return false;
  // Full access for this user and no one else; nothing inherited.
  const std::wstring rights = L"D:P(A;;GA;;;" + sid + L")";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(rights.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return false;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  // The first instance only: a pipe of that name made by anyone else is not joined.
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                 PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0,
                                 static_cast<DWORD>(kMaxHandOverBytes), 0, &attributes);
  LocalFree(descriptor);
  if (pipe == INVALID_HANDLE_VALUE) return false;
  pipe_ = pipe;
  connectEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  readEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  pending_ = std::make_unique<Pending>();
  if (!connectEvent_ || !readEvent_ || !StartConnect()) {
    Close();
    return false;
  }
  return true;
}

bool Win32HandOverPipe::StartConnect() {
  pending_->connect = {};
  pending_->connect.hEvent = Handle(connectEvent_);
  ResetEvent(Handle(connectEvent_));
  pending_->reading = false;
  pending_->message.clear();
  if (ConnectNamedPipe(Handle(pipe_), &pending_->connect)) return Connected(), true;
  const DWORD err = GetLastError();
  // A copy came before we waited for it, and may have gone again: what it left is read as usual.
  if (err == ERROR_PIPE_CONNECTED || err == ERROR_NO_DATA) return Connected(), true;
  pending_->connecting = err == ERROR_IO_PENDING;
  return pending_->connecting;
}

void Win32HandOverPipe::Connected() {
  pending_->connecting = false;
  pending_->since = GetTickCount64();
  // Only this user's copies are heard. The pipe's access list lets no one else open it; the copy
  // itself is asked as well while it runs, but it may have written its message and ended already.
  ULONG client = 0;
  pending_->heard = false;
  if (!GetNamedPipeClientProcessId(Handle(pipe_), &client)) return;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, client);
  if (!process) {
    pending_->heard = GetLastError() == ERROR_INVALID_PARAMETER;  // no such process any more
    return;
  }
  CloseHandle(process);
  pending_->heard = ProcessIsThisUser(client);
}

// Reads what the connected copy has sent so far: Done once it has closed its end,
// Failed past the limits or on a broken pipe, Waiting otherwise.
Win32HandOverPipe::Reading Win32HandOverPipe::ReadSome() {
  Pending& p = *pending_;
  for (;;) {
    if (GetTickCount64() - p.since > kReadLimitMs) return Reading::Failed;
    if (!p.reading) {
      p.read = {};
      p.read.hEvent = Handle(readEvent_);
      ResetEvent(p.read.hEvent);
      if (!ReadFile(Handle(pipe_), p.buffer, sizeof p.buffer, nullptr, &p.read) && GetLastError() != ERROR_IO_PENDING)
        return GetLastError() == ERROR_BROKEN_PIPE ? Reading::Done : Reading::Failed;  // the sender closed its end
      p.reading = true;
    }
    DWORD n = 0;
    if (!GetOverlappedResult(Handle(pipe_), &p.read, &n, FALSE)) {
      const DWORD err = GetLastError();
      if (err == ERROR_IO_INCOMPLETE) return Reading::Waiting;
      p.reading = false;
      return err == ERROR_BROKEN_PIPE ? Reading::Done : Reading::Failed;
    }
    p.reading = false;
    p.message.append(p.buffer, n);
    if (p.message.size() > kMaxHandOverBytes) return Reading::Failed;
  }
}

std::vector<std::string> Win32HandOverPipe::TakeHandedOver() {
  std::vector<std::string> messages;
  if (!pipe_ && !name_.empty()) Listen(name_);  // made anew after a copy given up on
  for (int taken = 0; pipe_ && taken < kMostPerCall; ++taken) {
    if (pending_->connecting) {
      DWORD unused = 0;
      if (!GetOverlappedResult(Handle(pipe_), &pending_->connect, &unused, FALSE) && GetLastError() == ERROR_IO_INCOMPLETE)
        break;  // no one is there
      Connected();
    }
    const Reading reading = pending_->heard ? ReadSome() : Reading::Failed;
    if (reading == Reading::Waiting) break;  // the rest in a later turn
    if (pending_->reading) {  // given up on: let the read end before the buffer is used again
      DWORD unused = 0;
      CancelIo(Handle(pipe_));
      GetOverlappedResult(Handle(pipe_), &pending_->read, &unused, TRUE);
      pending_->reading = false;
    }
    if (reading != Reading::Done) {
      // A copy given up on may still be writing. Its pipe goes, and the next copy gets one made
      // anew: a pipe disconnected under a writer can keep that writer as its client (Wine names
      // the gone copy to the next one), and the next copy would not be heard.
      Listen(name_);  // closes this one first; or made at a later call, while its last handles go
      break;
    }
    if (HandOverTextAcceptable(pending_->message)) messages.push_back(pending_->message);
    DisconnectNamedPipe(Handle(pipe_));
    if (!StartConnect()) {
      Close();  // made anew at the next call; meanwhile later copies retry, then end
      break;
    }
  }
  return messages;
}

bool HandOverThroughPipe(const std::wstring& name, const std::string& message) {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    // Identification only: the running copy may learn who we are, never act as us.
    HANDLE pipe = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) {
      ULONG server = 0;
      bool sent = GetNamedPipeServerProcessId(pipe, &server) && ProcessIsThisUser(server);
      // The running copy may then come to the front, as the user asked for it.
      if (sent) AllowSetForegroundWindow(server);
      sent = sent && WriteAll(pipe, message);
      CloseHandle(pipe);
      return sent;
    }
    const DWORD err = GetLastError();
    if (err == ERROR_PIPE_BUSY) {
      WaitNamedPipeW(name.c_str(), 50);
      continue;
    }
    if (err != ERROR_FILE_NOT_FOUND) return false;
    Sleep(50);
  }
  return false;
}

}  // namespace qv
