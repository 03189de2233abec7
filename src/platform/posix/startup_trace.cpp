#include "platform/posix/startup_trace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace qv {

// The monotonic clock at the first frame shown, and the time since the
// process began (whole ticks of the kernel's clock).
void ReportFirstFrame() {
  timespec now {}, boot {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  clock_gettime(CLOCK_BOOTTIME, &boot);
  double sinceStart = -1;
  if (std::FILE* stat = std::fopen("/proc/self/stat", "r")) {
    char line[1024] = {};
    size_t n = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    line[n] = '\0';
    // Field 22, counted after the ")" that ends the command name.
    if (const char* p = std::strrchr(line, ')')) {
      unsigned long long startTicks = 0;
      if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                      &startTicks) == 1) {
        double bootSeconds = static_cast<double>(boot.tv_sec) + boot.tv_nsec / 1e9;
        sinceStart = (bootSeconds - static_cast<double>(startTicks) / sysconf(_SC_CLK_TCK)) * 1e3;
      }
    }
  }
  unsigned long long ns = static_cast<unsigned long long>(now.tv_sec) * 1000000000ull + now.tv_nsec;
  std::fprintf(stderr, "quorvelin: first frame presented at monotonic %llu ns (%.0f ms after the process started)\n",
               ns, sinceStart);
}

}  // namespace qv
