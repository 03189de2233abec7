// File work against the floors of plain file access: loading a
// 1000 x 1000-cell map (cells written "02" and " 2") against reading and splitting its lines (and the
// memory the load takes beyond the file), the quick save and its restore
// against writing and reading as many bytes; a PNG tileset decoded, its chunks
// checked first, against the picture library decoding it alone; an effect
// resampled to the device's rate against one decoded at that rate already.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

#include "alloc/frame_world.h"
#include "alloc/heap_counter.h"
#include "data/save_file.h"
#include "platform/common/effects.h"
#include "platform/common/picture_loader.h"
#include "ratio_report.h"

using namespace qv;

namespace {

constexpr int kMapSide = 1000;
constexpr double kCells = static_cast<double>(kMapSide) * kMapSide;

frameworld::World& TheWorld() {
  static frameworld::World world;
  return world;
}

// The map with its cells written "02", or " 2" as the sample games write them;
// both files have the same size.
const std::string& BigMapPath(bool blankLed = false) {
  static const std::string paths[2] = {
      [] {
        std::string p = TheWorld().GamePath("big.qvg");
        frameworld::WriteBytes(p, frameworld::BigMapText(kMapSide, kMapSide, TheWorld().SmallSheet()));
        return p;
      }(),
      [] {
        std::string p = TheWorld().GamePath("big-blank-led.qvg");
        frameworld::WriteBytes(p, frameworld::BigMapText(kMapSide, kMapSide, TheWorld().SmallSheet(), true));
        return p;
      }(),
  };
  return paths[blankLed ? 1 : 0];
}

size_t FileSize(const std::string& path) { return frameworld::ReadBytes(path).size(); }

// ---- the load ----

// The least a loader must do: the file into memory in one read, then every line found.
void FloorReadAndSplit(benchmark::State& state) {
  const std::string& path = BigMapPath();
  for (auto _ : state) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    std::string bytes(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0, std::ios::beg);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_t lines = 0, pos = 0;
    while (pos < bytes.size()) {
      const void* hit = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
      size_t end = hit ? static_cast<size_t>(static_cast<const char*>(hit) - bytes.data()) : bytes.size();
      std::string_view line(bytes.data() + pos, end - pos);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      benchmark::DoNotOptimize(line.data());
      ++lines;
      pos = end + 1;
    }
    benchmark::DoNotOptimize(lines);
  }
}

void LoadBigMap(benchmark::State& state) {
  frameworld::Session s(TheWorld().folder);
  const std::string& path = BigMapPath(state.range(0) != 0);
  for (auto _ : state) {
    if (!s.Load(path)) {
      state.SkipWithError("the map did not load");
      break;
    }
  }
}

// Peak heap growth during one load, less the file itself, per cell; and what
// the loaded game keeps. A first load of a small game beforehand leaves the
// picture loader's one-time set-up out of the figure.
void MeasureLoadMemory(qvbench::RatioReporter& reporter) {
  if (!heapcount::Available()) {
    reporter.AddNote("load memory: not measured (the sanitizer owns the allocator)");
    return;
  }
  frameworld::Session s(TheWorld().folder);
  const std::string& path = BigMapPath();
  const double fileBytes = static_cast<double>(FileSize(path));
  if (!s.Load(TheWorld().GamePath("play.qvg"))) return;
  char line[200];
  for (const char* what : {"first load", "load over the same map"}) {
    long long before = heapcount::Now().liveBytes;
    heapcount::ResetPeak();
    if (!s.Load(path)) return;
    long long peak = heapcount::PeakBytes(), after = heapcount::Now().liveBytes;
    std::snprintf(line, sizeof line,
                  "LoadGameFile %dx%d, %s: peak beyond the file = %.2f bytes/cell (target <= 4: %s), "
                  "the game holds %.2f bytes/cell more after it",
                  kMapSide, kMapSide, what, (static_cast<double>(peak - before) - fileBytes) / kCells,
                  (static_cast<double>(peak - before) - fileBytes) / kCells <= 4 ? "met" : "MISSED",
                  static_cast<double>(after - before) / kCells);
    reporter.AddNote(line);
  }
}

// ---- the quick save ----

struct SavedGame {
  SavedGame() : s(TheWorld().folder) {
    ok = s.Load(TheWorld().GamePath("play.qvg")) && s.StartPlay();
    if (!ok) return;
    try {
      WriteSaveFile(*s.game);
    } catch (const RuntimeFailure&) {
      ok = false;
    }
    path = SaveFilePath(*s.game);
    bytes = frameworld::ReadBytes(path);
  }
  frameworld::Session s;
  bool ok = false;
  std::string path;
  std::string bytes;  // the save file as written
};

void WriteSave(benchmark::State& state) {
  SavedGame saved;
  if (!saved.ok) return state.SkipWithError("no save could be written");
  for (auto _ : state) WriteSaveFile(*saved.s.game);
}

void RestoreSave(benchmark::State& state) {
  SavedGame saved;
  if (!saved.ok) return state.SkipWithError("no save could be written");
  for (auto _ : state) {
    if (!RestoreFromSave(*saved.s.game)) return state.SkipWithError("the restore was refused");
  }
}

std::string FloorFile() { return TheWorld().folder + "/system/floor.bin"; }

void WriteBytesTo(const std::string& path, const std::string& bytes, bool durably) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t n = ::write(fd, bytes.data(), bytes.size());
  benchmark::DoNotOptimize(n);
  if (durably) ::fsync(fd);
  ::close(fd);
}

// As many bytes as a save file holds, written in one go to a file of the same folder.
void FloorWriteBytes(benchmark::State& state) {
  SavedGame saved;
  const bool durably = state.range(0) != 0;
  for (auto _ : state) WriteBytesTo(FloorFile(), saved.bytes, durably);
}

void FloorReadBytes(benchmark::State& state) {
  SavedGame saved;
  std::string buffer(saved.bytes.size() + 1, '\0');
  for (auto _ : state) {
    int fd = ::open(saved.path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    benchmark::DoNotOptimize(n);
    ::close(fd);
  }
}

// ---- pictures and effects ----

// A 1024 x 1024 tileset as PNG, of gradients and noise, as the picture library writes it.
const std::string& PngTileset() {
  static const std::string bytes = [] {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 1024, 1024, 32, SDL_PIXELFORMAT_ABGR8888);
    uint32_t seed = 1;
    for (int y = 0; y < 1024; ++y)
      for (int x = 0; x < 1024; ++x) {
        seed = seed * 1103515245 + 12345;
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x] =
            0xFF000000u | (x & 0xFF) | (y & 0xFF) << 8 | ((seed >> 16) & 0x3F) << 16;
      }
    std::string out(16 << 20, '\0');
    SDL_RWops* rw = SDL_RWFromMem(out.data(), static_cast<int>(out.size()));
    IMG_SavePNG_RW(s, rw, 0);
    out.resize(static_cast<size_t>(SDL_RWtell(rw)));
    SDL_RWclose(rw);
    SDL_FreeSurface(s);
    return out;
  }();
  return bytes;
}

void FloorLibraryPng(benchmark::State& state) {
  for (auto _ : state) {
    SDL_RWops* rw = SDL_RWFromConstMem(PngTileset().data(), static_cast<int>(PngTileset().size()));
    SDL_Surface* s = IMG_LoadPNG_RW(rw);
    SDL_RWclose(rw);
    benchmark::DoNotOptimize(s);
    SDL_FreeSurface(s);
  }
}

void DecodePng(benchmark::State& state) {
  for (auto _ : state) {
    Surface out;
    DecodePicture(PngTileset(), out);
    benchmark::DoNotOptimize(out.pixels.data());
  }
}

// A second of a 16-bit mono tone at `rate`.
std::string ToneWav(int rate) {
  auto le = [](uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string data;
  for (int i = 0; i < rate; ++i) data += le(static_cast<uint16_t>(static_cast<int16_t>(12000 * std::sin(i * 0.05))), 2);
  return "RIFF" + le(36 + static_cast<uint32_t>(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) +
         le(static_cast<uint32_t>(rate), 4) + le(static_cast<uint32_t>(rate) * 2, 4) + le(2, 2) + le(16, 2) + "data" +
         le(static_cast<uint32_t>(data.size()), 4) + data;
}

void DecodeEffectFrom(benchmark::State& state) {
  const std::string wav = ToneWav(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string why;
    benchmark::DoNotOptimize(DecodeEffect(wav, 44100, why));
  }
}

BENCHMARK(FloorReadAndSplit)->Name("Floor/ReadAndSplitLines/1000x1000")->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBigMap)
    ->Name("LoadGameFile/1000x1000")
    ->ArgName("blank_led")
    ->DenseRange(0, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(FloorWriteBytes)->Name("Floor/WriteSaveBytes")->ArgName("fsync")->DenseRange(0, 1);
BENCHMARK(WriteSave)->Name("WriteSaveFile");
BENCHMARK(FloorReadBytes)->Name("Floor/ReadSaveBytes");
BENCHMARK(RestoreSave)->Name("RestoreFromSave");
BENCHMARK(FloorLibraryPng)->Name("Floor/PictureLibraryPng/1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodePng)->Name("DecodePicture/png_1024x1024")->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeEffectFrom)
    ->Name("DecodeEffect/1s")
    ->ArgName("hz")
    ->Arg(44100)
    ->Arg(22050)
    ->Arg(11025)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  constexpr double kLoadTarget = 3;
  qvbench::RatioReporter reporter({
      {"LoadGameFile/1000x1000/blank_led:0", "Floor/ReadAndSplitLines/1000x1000", kLoadTarget},
      {"LoadGameFile/1000x1000/blank_led:1", "Floor/ReadAndSplitLines/1000x1000", kLoadTarget},
      {"WriteSaveFile", "Floor/WriteSaveBytes/fsync:1", 0},
      {"WriteSaveFile", "Floor/WriteSaveBytes/fsync:0", 0},
      {"RestoreFromSave", "Floor/ReadSaveBytes", 0},
      {"DecodePicture/png_1024x1024", "Floor/PictureLibraryPng/1024x1024", 0},
      {"DecodeEffect/1s/hz:22050", "DecodeEffect/1s/hz:44100", 0},
      {"DecodeEffect/1s/hz:11025", "DecodeEffect/1s/hz:44100", 0},
  });
  return qvbench::RunAndReport(argc, argv, reporter, [&] { MeasureLoadMemory(reporter); });
}
