// Opening an archive against the floor of the library listing it: a ZIP of
// 10,000 members and one whose names lie 120 folders deep, and the memory the
// member list takes against the size of that list in the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "alloc/heap_counter.h"
#include "archive/archive_maker.h"
#include "platform/archive/archive_files.h"
#include "ratio_report.h"
#include "support/test_support.h"

namespace {

// Each ZIP is built once, on first use, and kept in a function-local static, so building falls
// outside the timed loops. Open and FloorList then work on the same file, one through
// qv::ArchiveFiles and the other through the bare library, and main pairs their times as ratios.
// MeasureOpenMemory is handed over as the preparation step, and its lines reach the same reporter
// as notes.
struct Archive {
  std::string path;
  size_t listBytes = 0;  // the member list (central directory) as the file holds it
};

// Every member holds the single byte "x", so names and headers make up nearly the whole file. With
// depth 1 the first member is "d0/f0.bmp".
Archive Make(const char* name, int members, int depth) {
  std::vector<archivetest::Member> list;
  for (int i = 0; i < members; ++i) {
    std::string member;
    // At depth 120 the folders "d0/" to "d119/" add 30 + 360 + 100 = 490 bytes to each name, so
    // 400 members carry about 196,000 bytes of folder names.
    for (int d = 0; d < depth; ++d) member += "d" + std::to_string(d) + "/";
    list.push_back({member + "f" + std::to_string(i) + ".bmp", "x"});
  }
  static const std::string dir = qvtest::MakeTempDir();
  Archive a{dir + "/" + name, 0};
  std::string bytes = archivetest::ZipBytes(list, archivetest::Names::Unmarked, "zip:compression=store");
  // The list runs from the first central directory header to the end record that follows the last
  // one. The stored "x" and the generated names cannot contain either signature, so both searches
  // land on real records.
  size_t end = bytes.rfind("PK\x05\x06");
  a.listBytes = end - bytes.find("PK\x01\x02");
  qvtest::WriteFile(a.path, bytes);
  return a;
}

const Archive& Wide() {
  static const Archive a = Make("wide.zip", 10000, 1);
  return a;
}
const Archive& Deep() {
  static const Archive a = Make("deep.zip", 400, 120);
  return a;
}

// The least an archive reader does: the library's own walk over the member list, as a listing tool does it.
void FloorList(benchmark::State& state, const Archive& a) {
  for (auto _ : state) {
    archive* reader = archive_read_new();
    archive_read_support_format_zip_seekable(reader);
    if (archive_read_open_filename(reader, a.path.c_str(), 1 << 16) != ARCHIVE_OK) {
      archive_read_free(reader);
      return state.SkipWithError("the library cannot open the archive");
    }
    archive_entry* entry = nullptr;
    while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) benchmark::DoNotOptimize(archive_entry_pathname(entry));
    archive_read_free(reader);
  }
}

void Open(benchmark::State& state, const Archive& a) {
  for (auto _ : state) {
    int failure = 0;
    std::string problem;
    // The opened object is destroyed at the end of each pass, so its release is timed too, just as
    // the floor times archive_read_free.
    auto files = qv::ArchiveFiles::OpenFile(a.path, failure, problem);
    if (!files) return state.SkipWithError(problem.c_str());
    benchmark::DoNotOptimize(files.get());
  }
}

void MeasureOpenMemory(qvbench::RatioReporter& reporter) {
  if (!heapcount::Available()) {
    reporter.AddNote("archive memory: not measured (the sanitizer owns the allocator)");
    return;
  }
  // Wide() and Deep() run while this list is built, before the first baseline is taken, so the
  // heap used to make the archives stays out of the figures.
  for (const auto& [what, a] : {std::pair<const char*, const Archive*>{"10000 members", &Wide()}, {"names 120 folders deep", &Deep()}}) {
    long long before = heapcount::Now().liveBytes;
    heapcount::ResetPeak();
    int failure = 0;
    std::string problem;
    auto files = qv::ArchiveFiles::OpenFile(a->path, failure, problem);
    // Both figures are growth over the baseline, and the live bytes must be read before
    // files.reset() or nothing kept would show.
    long long peak = heapcount::PeakBytes() - before, kept = heapcount::Now().liveBytes - before;
    files.reset();
    // The library's own listing, for its share of the peak.
    before = heapcount::Now().liveBytes;
    heapcount::ResetPeak();
    archive* reader = archive_read_new();
    archive_read_support_format_zip_seekable(reader);
    archive_entry* entry = nullptr;
    if (archive_read_open_filename(reader, a->path.c_str(), 1 << 16) == ARCHIVE_OK)
      while (archive_read_next_header(reader, &entry) == ARCHIVE_OK) benchmark::DoNotOptimize(entry);
    long long libraryPeak = heapcount::PeakBytes() - before;
    archive_read_free(reader);
    char line[240];
    // A failed open still gives a line, marked "(refused)", with the memory used up to the
    // refusal.
    std::snprintf(line, sizeof line,
                  "OpenArchive, %s: member list %zu bytes; peak %.2f times it (the library listing alone %.2f), "
                  "%.2f times it kept while open%s",
                  what, a->listBytes, static_cast<double>(peak) / static_cast<double>(a->listBytes),
                  static_cast<double>(libraryPeak) / static_cast<double>(a->listBytes),
                  static_cast<double>(kept) / static_cast<double>(a->listBytes), problem.empty() ? "" : " (refused)");
    reporter.AddNote(line);
  }
}

BENCHMARK_CAPTURE(FloorList, wide, Wide())->Name("Floor/ListArchive/10000_members")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, wide, Wide())->Name("OpenArchive/10000_members")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FloorList, deep, Deep())->Name("Floor/ListArchive/120_folders_deep")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Open, deep, Deep())->Name("OpenArchive/120_folders_deep")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // A target of 0 sets no limit, so these ratios are printed for information.
  qvbench::RatioReporter reporter({
      {"OpenArchive/10000_members", "Floor/ListArchive/10000_members", 0},
      {"OpenArchive/120_folders_deep", "Floor/ListArchive/120_folders_deep", 0},
  });
  return qvbench::RunAndReport(argc, argv, reporter, [&] { MeasureOpenMemory(reporter); });
}
