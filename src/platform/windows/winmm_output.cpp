/*
 * Sends MIDI messages to the Windows MIDI mapper and reads the high-resolution clock. The output
 * object owns the device handle from a successful open until its destructor, and keeps the timer
 * resolution raised for the same time.
 */
#include "platform/windows/winmm_output.h"

#include "platform/windows/win32_api.h"
#include <mmsystem.h>

namespace qv {
namespace {

class WinmmOutput : public MidiOutput {
 public:
  explicit WinmmOutput(HMIDIOUT out) : out_(out) {
    timeBeginPeriod(1);  // the player's waits then end within a millisecond of an event's time
  }
  ~WinmmOutput() override {
    // Silences sounding notes and returns any buffer still queued, without which the close would
    // fail.
    midiOutReset(out_);
    midiOutClose(out_);
    timeEndPeriod(1);
  }

  void Send(uint8_t status, uint8_t data1, uint8_t data2) override {
    // The status goes in the lowest byte: 0x90, 60, 100 is sent as 0x00643C90.
    midiOutShortMsg(out_, static_cast<DWORD>(status) | (static_cast<DWORD>(data1) << 8) | (static_cast<DWORD>(data2) << 16));
  }

  void SendSysex(const std::vector<uint8_t>& message) override {
    std::vector<char> bytes(message.begin(), message.end());
    MIDIHDR header{};
    header.lpData = bytes.data();
    header.dwBufferLength = static_cast<DWORD>(bytes.size());
    header.dwBytesRecorded = header.dwBufferLength;
    if (midiOutPrepareHeader(out_, &header, sizeof header) != MMSYSERR_NOERROR) return;
    if (midiOutLongMsg(out_, &header, sizeof header) == MMSYSERR_NOERROR) {
      // The buffer is ours again once the driver marks it done; game tunes' messages are a few bytes.
      for (int i = 0; i < 200 && !(header.dwFlags & MHDR_DONE); ++i) Sleep(1);
    }
    midiOutUnprepareHeader(out_, &header, sizeof header);
  }

 private:
  HMIDIOUT out_;
};

}  // namespace

std::unique_ptr<MidiOutput> OpenWinmmOutput() {
  HMIDIOUT out = nullptr;
  if (midiOutOpen(&out, MIDI_MAPPER, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return nullptr;
  return std::make_unique<WinmmOutput>(out);
}

double WinmmClockMs() {
  // The frequency is fixed while the system runs, so it is asked for once.
  static const double frequency = [] {
    LARGE_INTEGER f{};
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) * 1000.0 / frequency;
}

}  // namespace qv
