#include "platform/posix/stop_signals.h"

#include <signal.h>

#include <initializer_list>

namespace qv {
namespace {

volatile sig_atomic_t stopRequested = 0, hangUpSeen = 0;

// Differs #23: a hang-up is a stop request as SIGTERM and SIGINT are; the editor tells it apart.
void OnStopSignal(int signal) {
  if (signal == SIGHUP) hangUpSeen = 1;
  stopRequested = 1;
}

}  // namespace

void CatchStopSignals() {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old {};
    if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
  }
}

StopRequest TakeStopRequest() {
  if (!stopRequested) return StopRequest::None;
  stopRequested = 0;  // signals that came meanwhile are the same request
  if (!hangUpSeen) return StopRequest::Close;
  hangUpSeen = 0;
  return StopRequest::HangUp;
}

}  // namespace qv
