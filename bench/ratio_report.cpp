/*
 * Collects per-iteration real times while the benchmarks run, then prints each listed pair as a
 * ratio. ReportRuns fills two maps keyed by run name, and SecondsOf reads them when PrintRatios
 * asks. RunAndReport keeps the order this needs: notes first, then the runs, then the ratios.
 */
#include "ratio_report.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace qvbench {

namespace {

std::string Duration(double seconds) {
  char buf[32];
  if (seconds >= 1e-3) std::snprintf(buf, sizeof buf, "%8.3f ms", seconds * 1e3);
  else std::snprintf(buf, sizeof buf, "%8.3f us", seconds * 1e6);
  return buf;
}

}  // namespace

RatioReporter::RatioReporter(std::vector<Ratio> ratios)
    : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular), ratios_(std::move(ratios)) {}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // The adjusted time is in the run's own unit, so dividing by units per second gives seconds:
    // 2.5 ms / 1000 = 0.0025.
    const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    // With repetitions the median aggregate stands for the benchmark (also when only aggregates are reported).
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") medians_[run.run_name.str()] = seconds;
    // Repetitions share one run name, so their samples gather in one list.
    if (run.run_type == Run::RT_Iteration && run.iterations > 0) seconds_[run.run_name.str()].push_back(seconds);
  }
}

double RatioReporter::SecondsOf(const std::string& name) const {
  if (auto median = medians_.find(name); median != medians_.end()) return median->second;
  auto it = seconds_.find(name);
  if (it == seconds_.end() || it->second.empty()) return -1;
  std::vector<double> v = it->second;
  std::sort(v.begin(), v.end());
  // With an even count this is the upper middle: of four samples, the third smallest.
  return v[v.size() / 2];
}

int RatioReporter::PrintRatios() const {
  int missed = 0;
  std::printf("\nRatios to floors measured in this run (median real time per iteration):\n");
  for (const Ratio& r : ratios_) {
    double t = SecondsOf(r.benchmark), f = SecondsOf(r.floor);
    if (t < 0 || f <= 0) continue;  // filtered out of this run
    double ratio = t / f;
    std::string verdict;
    if (r.target > 0) {
      char buf[48];
      // The unrounded ratio decides: 3.004 against a target of 3 prints as 3.00 yet counts as
      // missed.
      bool ok = ratio <= r.target;
      if (!ok) ++missed;
      std::snprintf(buf, sizeof buf, "  (target <= %.0f: %s)", r.target, ok ? "met" : "MISSED");
      verdict = buf;
    }
    std::printf("  %-44s %s  vs %-36s %s  ratio = %.2f%s\n", r.benchmark.c_str(), Duration(t).c_str(),
                r.floor.c_str(), Duration(f).c_str(), ratio, verdict.c_str());
  }
  for (const std::string& line : notes_) std::printf("  %s\n", line.c_str());
  std::fflush(stdout);
  return missed;
}

int RunAndReport(int argc, char** argv, RatioReporter& reporter, const std::function<void()>& prepare) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // Runs before any timing, so notes it adds are there for PrintRatios.
  if (prepare) prepare();
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

}  // namespace qvbench
