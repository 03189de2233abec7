// A later copy's game handed to the running copy through the folder's pipe.
#include <gtest/gtest.h>

#include "platform/windows/win32_api.h"
#include <aclapi.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/hand_over_text.h"
#include "platform/windows/win32_hand_over.h"
#include "platform/windows/win32_host.h"
#include "support/test_support.h"

namespace {

using namespace std::string_literals;

bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// What the running copy takes while `send` runs beside it, and once more when it is done.
std::vector<std::string> TakenWhile(qv::Win32InstanceLock& running, const std::function<void()>& send) {
  std::vector<std::string> taken;
  std::atomic<bool> done = false;
  std::thread sender([&] {
    send();
    done = true;
  });
  auto keep = [&] {
    for (std::string& m : running.TakeHandedOver()) taken.push_back(std::move(m));
  };
  while (!done) {
    keep();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sender.join();
  keep();
  return taken;
}

// Bytes written to the pipe as they are, `beforeMs` after connecting, held open `holdMs` before the end.
void SendRaw(const std::wstring& pipe, const std::string& bytes, int beforeMs, int holdMs) {
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int i = 0; i < 100 && h == INVALID_HANDLE_VALUE; ++i) {
    h = CreateFileW(pipe.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) WaitNamedPipeW(pipe.c_str(), 20);
  }
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  std::this_thread::sleep_for(std::chrono::milliseconds(beforeMs));
  DWORD n = 0;
  for (size_t done = 0; done < bytes.size(); done += n)
    if (!WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) break;
  std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
  CloseHandle(h);
}

TEST(Win32HandOver, ALaterCopyHandsItsGameToTheRunningOne) {
  const std::string folder = qvtest::MakeTempDir();
  qv::Win32InstanceLock running, later;
  ASSERT_FALSE(running.AnotherInstanceRunning(folder));
  EXPECT_TRUE(running.TakeHandedOver().empty());
  // One game, then a start without one (the window only comes to the front), then a path as it was quoted.
  for (const std::string& game : {"Z:/games/meadow/meadow.qvg"s, ""s, "\"C:/My Games/はらっぱ.qvg\""s}) {
    SCOPED_TRACE(game);
    EXPECT_EQ(TakenWhile(running, [&] { EXPECT_TRUE(later.AnotherInstanceRunning(folder, game)); }),
              std::vector<std::string>{game});
  }
  // Asked without a game to give, the later copy gives nothing.
  EXPECT_TRUE(TakenWhile(running, [&] { EXPECT_TRUE(later.AnotherInstanceRunning(folder)); }).empty());
  // The same folder written otherwise is the same pipe; another folder has its own.
  std::string upper = folder;
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c == '/' ? '\\' : c);
  EXPECT_EQ(qv::HandOverPipeName(folder), qv::HandOverPipeName(upper + "\\"));
  EXPECT_NE(qv::HandOverPipeName(folder), qv::HandOverPipeName(folder + "x"));
}

TEST(Win32HandOver, MalformedOversizedAndUnfinishedMessagesAreRefusedWithoutHarm) {
  const std::string folder = qvtest::MakeTempDir();
  const std::wstring pipe = qv::HandOverPipeName(folder);
  qv::Win32InstanceLock running;
  ASSERT_FALSE(running.AnotherInstanceRunning(folder));
  struct Case {
    const char* what;
    std::string bytes;
    int beforeMs, holdMs;
    bool taken;
  };
  const Case kCases[] = {
      {"a path", "Z:/games/a.qvg", 0, 0, true},
      // A copy slowed down by a busy machine is waited for over the turns, not within one.
      {"a path sent slowly", "Z:/games/a.qvg", 600, 300, true},
      {"not UTF-8 (as code page 932)", "Z:/games/\x82\xcd\x82\xe7.qvg", 0, 0, false},
      {"a NUL inside", "Z:/a.qvg\0Z:/b.qvg"s, 0, 0, false},
      {"one byte too many", std::string(qv::kMaxHandOverBytes + 1, 'a'), 0, 0, false},
      {"the most there may be", std::string(qv::kMaxHandOverBytes, 'a'), 0, 0, true},
      {"far too many", std::string(4 * qv::kMaxHandOverBytes, 'a'), 0, 0, false},
      {"never finished", "Z:/games/a.qvg", 0, 2600, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> taken = TakenWhile(running, [&] { SendRaw(pipe, c.bytes, c.beforeMs, c.holdMs); });
    EXPECT_EQ(taken, c.taken ? std::vector<std::string>{c.bytes} : std::vector<std::string>{});
    // The pipe still takes the next copy's game.
    qv::Win32InstanceLock later;
    EXPECT_EQ(TakenWhile(running, [&] { EXPECT_TRUE(later.AnotherInstanceRunning(folder, "Z:/b.qvg"s)); }),
              std::vector<std::string>{"Z:/b.qvg"});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  }
}

TEST(Win32HandOver, ThePipeIsThisUsersAloneAndNotShared) {
  const std::string folder = qvtest::MakeTempDir();
  const std::wstring name = qv::HandOverPipeName(folder);
  // A pipe of the name made before ours, open to more instances, is not joined.
  HANDLE before = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, PIPE_UNLIMITED_INSTANCES, 0, 0, 0,
                                   nullptr);
  ASSERT_NE(before, INVALID_HANDLE_VALUE);
  qv::Win32HandOverPipe pipe;
  // Wine makes a further instance of it whatever the first-instance flag asks; Windows refuses.
  if (!UnderWine()) {
    EXPECT_FALSE(pipe.Listen(name));
  }
  CloseHandle(before);
  ASSERT_TRUE(pipe.Listen(name));
  // Its only entry gives this user full access; nothing comes from its folder.
  HANDLE h = CreateFileW(name.c_str(), READ_CONTROL, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr, &descriptor),
            static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 1);
  ACCESS_ALLOWED_ACE* ace = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, reinterpret_cast<void**>(&ace)));
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  BYTE user[256];
  DWORD size = 0;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, sizeof user, &size));
  EXPECT_TRUE(EqualSid(&ace->SidStart, reinterpret_cast<TOKEN_USER*>(user)->User.Sid));
  CloseHandle(token);
  LocalFree(descriptor);
  CloseHandle(h);
  EXPECT_TRUE(qv::ProcessIsThisUser(GetCurrentProcessId()));
  EXPECT_FALSE(qv::ProcessIsThisUser(0));  // no process of that number
}

TEST(Win32HandOver, TheTextIsTheGameOfTheCommandLineMadeWhole) {
  auto whole = [](const std::string& path) { return "C:/here/" + path; };
  EXPECT_EQ(qv::HandOverText("game.qvg", whole), "C:/here/game.qvg");
  EXPECT_EQ(qv::HandOverText("\"my game.qvg\"", whole), "\"C:/here/my game.qvg\"");
  EXPECT_EQ(qv::HandOverText("", whole), "");
  EXPECT_EQ(qv::HandOverText("/develop", whole), "");
}

}  // namespace
