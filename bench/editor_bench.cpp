// The level editor on a 1023 x 1023 map: drawing its view at each zoom
// against copying one window-sized picture, opening the file against reading
// and splitting its lines, saving after an edit against writing as many bytes
// atomically.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "alloc/frame_world.h"
#include "authoring/editor_session.h"
#include "core/keys.h"
#include "platform/posix/posix_files.h"
#include "platform/headless/headless_editor_host.h"
#include "ratio_report.h"

using namespace qv;

namespace {

constexpr int kSide = 1023;
constexpr int kWidth = 1024, kHeight = 720;

frameworld::World& TheWorld() {
  static frameworld::World world;
  return world;
}

const std::string& MapPath() {
  static const std::string path = [] {
    std::string p = TheWorld().GamePath("editor_big.qvg");
    frameworld::WriteBytes(p, frameworld::BigMapText(kSide, kSide, TheWorld().SmallSheet()));
    return p;
  }();
  return path;
}

const std::string& MapBytes() {
  static const std::string bytes = frameworld::ReadBytes(MapPath());
  return bytes;
}

GameDocument OpenDoc() {
  std::string error;
  return *GameDocument::Parse(MapBytes(), error);
}

void FloorCopyWindow(benchmark::State& state) {
  Surface from(kWidth, kHeight), to(kWidth, kHeight);
  for (auto _ : state) {
    std::memcpy(to.pixels.data(), from.pixels.data(), from.pixels.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.pixels.data());
  }
}

// The editor view of the whole window at one zoom, scrolled into the middle of the map.
void DrawView(benchmark::State& state) {
  const int zoom = static_cast<int>(state.range(0));
  HeadlessPlatform platform;
  HeadlessEditorHost host(platform, {});
  EditorSession session(host, MapPath(), EditorModel(OpenDoc()));
  EditorInput in;
  in.width = kWidth;
  in.height = kHeight;
  for (int i = 0; i < 500; ++i) in.keys.push_back(kVkNext);  // the cursor and the view to the middle rows
  session.Turn(in);
  in.keys.clear();
  while (session.zoom() != zoom) {
    in.keys = {session.zoom() > zoom ? kVkSubtract : kVkAdd};
    session.Turn(in);
  }
  Surface window(kWidth, kHeight);
  DrawEditor(session, window, platform);  // the scaled tiles and the glyphs cached first
  for (auto _ : state) {
    DrawEditor(session, window, platform);
    benchmark::DoNotOptimize(window.pixels.data());
  }
}

void FloorReadAndSplit(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(MapPath(), std::ios::binary);
    in.seekg(0, std::ios::end);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0, std::ios::beg);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_t pos = 0;
    while (pos < bytes.size()) {
      const void* hit = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
      size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - bytes.data()) : bytes.size();
      std::string_view line(bytes.data() + pos, end - pos);
      benchmark::DoNotOptimize(line.data());
      pos = end + 1;
    }
  }
}

qv::PosixFiles& DiskFiles() {
  static qv::PosixFiles files;
  return files;
}

void OpenMap(benchmark::State& state) {
  for (auto _ : state) {
    std::string bytes, error;
    ReadEditedFile(DiskFiles(), MapPath(), bytes);
    auto doc = GameDocument::Parse(bytes, error);
    benchmark::DoNotOptimize(doc->rows());
  }
}

std::string SavePath() { return TheWorld().GamePath("editor_saved.qvg"); }

void FloorAtomicWrite(benchmark::State& state) {
  for (auto _ : state) DiskFiles().WriteFileAtomically(SavePath(), MapBytes());
}

// A cell changed in every row's worth of lines would be a different test: one
// edit, so the save keeps all but one line's bytes, as after a typical change.
void SaveEdited(benchmark::State& state) {
  EditorModel model(OpenDoc());
  model.Paint(kSide / 2, kSide / 2, 6);
  for (auto _ : state) WriteEditedFile(DiskFiles(), SavePath(), model.doc().Serialize());
}

void FloorReadEveryCell(benchmark::State& state) {
  GameDocument doc = OpenDoc();
  for (auto _ : state) {
    long sum = 0;
    for (int r = 0; r < doc.rows(); ++r) {
      const int8_t* cells = doc.RowCells(r);
      for (int c = 0; c < doc.cols(); ++c) sum += cells[c];
    }
    benchmark::DoNotOptimize(sum);
  }
}

// The live check after one painted cell, as the editor runs it at the end of a turn.
void CheckAfterPaint(benchmark::State& state) {
  HeadlessPlatform platform;
  EditorModel model(OpenDoc());
  EditorChecker checker;
  checker.Rebase(platform, MapPath(), model.doc());
  checker.Check(model.doc(), model.headerRevision());
  int code = 0;
  for (auto _ : state) {
    model.Paint(kSide / 2, kSide / 2, code ^= 2);
    auto warnings = checker.Check(model.doc(), model.headerRevision());
    benchmark::DoNotOptimize(warnings.data());
  }
}

BENCHMARK(FloorCopyWindow)->Name("Floor/CopyWindow/1024x720");
BENCHMARK(DrawView)->Name("EditorView/1023x1023")->ArgName("zoom")->Arg(64)->Arg(32)->Arg(16)->Arg(8)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(FloorReadAndSplit)->Name("Floor/ReadAndSplitLines/1023x1023")->Unit(benchmark::kMillisecond);
BENCHMARK(OpenMap)->Name("EditorOpen/1023x1023")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorAtomicWrite)->Name("Floor/AtomicWrite/1023x1023")->Unit(benchmark::kMillisecond);
BENCHMARK(SaveEdited)->Name("EditorSave/1023x1023")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorReadEveryCell)->Name("Floor/ReadEveryCell/1023x1023")->Unit(benchmark::kMillisecond);
BENCHMARK(CheckAfterPaint)->Name("EditorCheck/1023x1023")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qvbench::RatioReporter reporter({
      {"EditorView/1023x1023/zoom:64", "Floor/CopyWindow/1024x720", 0},
      {"EditorView/1023x1023/zoom:32", "Floor/CopyWindow/1024x720", 0},
      {"EditorView/1023x1023/zoom:16", "Floor/CopyWindow/1024x720", 0},
      {"EditorView/1023x1023/zoom:8", "Floor/CopyWindow/1024x720", 0},
      {"EditorOpen/1023x1023", "Floor/ReadAndSplitLines/1023x1023", 0},
      {"EditorSave/1023x1023", "Floor/AtomicWrite/1023x1023", 0},
      {"EditorCheck/1023x1023", "Floor/ReadEveryCell/1023x1023", 0},
  });
  return qvbench::RunAndReport(argc, argv, reporter);
}
