/*
 * Turns the wall clock's local time into one number: 01:02:03.004 is 3723 seconds and gives
 * 3723004.
 */
#include "platform/posix/clock.h"

#include <ctime>

namespace qv {

uint32_t TimeOfDaySeed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  uint32_t seconds = static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  return seconds * 1000u + static_cast<uint32_t>(now.tv_nsec / 1000000);
}

}  // namespace qv
