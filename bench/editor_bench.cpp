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
#include "authoring/editor_tools.h"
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

// The bucket over a whole 1023 x 1023 map of empty cells: the cells found,
// set and kept as one undo step (the undo after it is not timed).
void FloodWholeMap(benchmark::State& state) {
  std::string text = "\"Flood\",\"\",\"" + TheWorld().SmallSheet() + "\"\r\n3000,4," + std::to_string(kSide) + "," +
                     std::to_string(kSide) + "\r\n\"\",\"\",\"\",\"\",\"\"\r\n";
  std::string row;
  for (int c = 0; c < kSide; ++c) row += " 0";
  for (int r = 0; r < kSide; ++r) text += row + "\r\n";
  std::string error;
  EditorModel model(*GameDocument::Parse(text, error));
  size_t cells = 0;
  for (auto _ : state) {
    std::vector<CellEdit> edits = FloodCells(model.doc(), kSide / 2, kSide / 2, 3, nullptr);
    model.Apply(edits);
    cells = edits.size();
    state.PauseTiming();
    model.Undo();
    state.ResumeTiming();
  }
  state.counters["cells"] = static_cast<double>(cells);
}

// 200 prints of an 8 x 8 brush along a diagonal in one stroke, against setting
// the same cells in the document directly.
constexpr int kStamps = 200, kBrush = 8;
void StampStroke(benchmark::State& state) {
  EditorModel model(OpenDoc());
  Clip brush{kBrush, kBrush, std::vector<int8_t>(kBrush * kBrush, 6), {}};
  for (int i = 0; i < kBrush * kBrush; i += 3) brush.codes[static_cast<size_t>(i)] = 3;
  for (auto _ : state) {
    model.BeginStroke();
    for (int i = 0; i < kStamps; ++i) model.Apply(StampCells(model.doc(), brush, 10 + i * 4, 10 + i * 4));
    model.EndStroke();
    state.PauseTiming();
    model.Undo();
    state.ResumeTiming();
  }
}

void FloorSetCells(benchmark::State& state) {
  GameDocument doc = OpenDoc();
  int8_t code = 6;
  for (auto _ : state) {
    for (int i = 0; i < kStamps; ++i)
      for (int r = 0; r < kBrush; ++r)
        for (int c = 0; c < kBrush; ++c) doc.SetCell(10 + i * 4 + r, 10 + i * 4 + c, code);
    code ^= 5;
    benchmark::DoNotOptimize(doc.RowCells(10));
  }
}

// The overview of a 1023 x 1023 map made again after a change.
void OverviewRedraw(benchmark::State& state) {
  EditorModel model(OpenDoc());
  TileCache tiles;
  OverviewCache overview;
  Surface sheet;
  HeadlessPlatform platform;
  platform.parts().pictures.LoadPicture(TheWorld().GamePath(TheWorld().SmallSheet()), sheet);
  const ViewRect box = OverviewBox(EditorLayout::For(kWidth, kHeight).map, kSide, kSide);
  int code = 0;
  for (auto _ : state) {
    model.Paint(kSide / 2, kSide / 2, code ^= 2);
    const Surface& picture = overview.Picture(model.doc(), model.revision(), box, tiles, sheet, false);
    benchmark::DoNotOptimize(picture.pixels.data());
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
BENCHMARK(FloodWholeMap)->Name("EditorFlood/1023x1023")->Unit(benchmark::kMillisecond);
BENCHMARK(FloorSetCells)->Name("Floor/SetStampCells/200x8x8")->Unit(benchmark::kMicrosecond);
BENCHMARK(StampStroke)->Name("EditorStamp/200x8x8")->Unit(benchmark::kMicrosecond);
BENCHMARK(OverviewRedraw)->Name("EditorOverview/1023x1023")->Unit(benchmark::kMicrosecond);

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
      {"EditorFlood/1023x1023", "Floor/ReadEveryCell/1023x1023", 0},
      {"EditorStamp/200x8x8", "Floor/SetStampCells/200x8x8", 0},
      {"EditorOverview/1023x1023", "Floor/CopyWindow/1024x720", 0},
  });
  return qvbench::RunAndReport(argc, argv, reporter);
}
