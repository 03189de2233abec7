// Prints each measured routine beside the floor it is held to, as a ratio of
// their times in the same run, after the usual console table.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qvbench {

struct Ratio {
  std::string benchmark;  // full benchmark name, e.g. "PlayFrame/50_bouncers_100_walkers"
  std::string floor;      // the floor's benchmark name
  double target;          // the highest ratio allowed; 0 when none is set
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that saved output reads cleanly.
  explicit RatioReporter(std::vector<Ratio> ratios);
  void ReportRuns(const std::vector<Run>& runs) override;
  // Extra result lines printed with the ratios (e.g. memory figures).
  void AddNote(const std::string& line) { notes_.push_back(line); }
  // Prints the ratios; the number of targets missed.
  int PrintRatios() const;

 private:
  double SecondsOf(const std::string& name) const;  // median per-iteration real time; < 0 when not run
  std::vector<Ratio> ratios_;
  std::vector<std::string> notes_;
  std::map<std::string, std::vector<double>> seconds_;
  std::map<std::string, double> medians_;
};

// Initialises the library, calls `prepare` (measurements that are no
// timings), runs the selected benchmarks through `reporter` and prints the
// ratios; the exit status of the program.
int RunAndReport(int argc, char** argv, RatioReporter& reporter, const std::function<void()>& prepare = {});

}  // namespace qvbench
