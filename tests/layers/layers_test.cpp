// The layers of the code as its includes show them: a logic folder includes
// only itself, the folders below it and the service headers of platform/,
// never a platform part or a system header of the outside world.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/layers.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

using qvtest::kLayers;
using qvtest::kServiceHeaders;

struct Include {
  std::string file;
  int line;
  std::string name;
  bool angled;
};

std::vector<Include> IncludesOf(const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Include> out;
  std::ifstream in(file);
  std::string text;
  for (int line = 1; std::getline(in, text); ++line) {
    std::smatch m;
    if (std::regex_search(text, m, include)) out.push_back({file.string(), line, m[2], m[1] == "<"});
  }
  return out;
}

// Why `inc`, in folder `layer`, breaks the rule; empty when it keeps it.
std::string Breach(size_t layer, const Include& inc) {
  if (inc.angled) {
    const std::string& n = inc.name;
    // The C++ library and the compiler's vector intrinsics; nothing of the system or a library.
    const bool intrinsics = n.size() > 8 && n.compare(n.size() - 8, 8, "intrin.h") == 0;
    if (n == "filesystem" || n.find('/') != std::string::npos || (n.find('.') != std::string::npos && !intrinsics))
      return "system header <" + n + ">";
    return {};
  }
  const std::string folder = inc.name.substr(0, inc.name.find('/'));
  if (folder == "platform") return kServiceHeaders.count(inc.name) ? "" : "platform part \"" + inc.name + "\"";
  for (size_t i = 0; i <= layer; ++i)
    if (folder == kLayers[i]) return {};
  for (size_t i = layer + 1; i < kLayers.size(); ++i)
    if (folder == kLayers[i]) return "higher layer \"" + inc.name + "\"";
  return "outside the logic \"" + inc.name + "\"";
}

std::vector<std::string> Breaches(const fs::path& src) {
  std::vector<std::string> out;
  for (size_t layer = 0; layer < kLayers.size(); ++layer) {
    for (const auto& entry : fs::directory_iterator(src / kLayers[layer])) {
      if (!entry.is_regular_file()) continue;
      for (const Include& inc : IncludesOf(entry.path())) {
        std::string why = Breach(layer, inc);
        if (!why.empty())
          out.push_back(fs::path(inc.file).lexically_relative(src).generic_string() + ":" + std::to_string(inc.line) + ": " + why);
      }
    }
  }
  return out;
}

}  // namespace

TEST(Layers, EveryLogicFolderIncludesOnlyWhatIsBelowIt) {
  const fs::path src = qvtest::SourceDir() + "/src";
  for (const std::string& layer : kLayers) ASSERT_TRUE(fs::is_directory(src / layer)) << layer;
  std::vector<std::string> breaches = Breaches(src);
  std::string all;
  for (const std::string& b : breaches) all += b + "\n";
  EXPECT_TRUE(breaches.empty()) << all;
}

// The check itself: a copy of the tree with one breach of each kind names each.
TEST(Layers, EachKindOfBreachIsNamed) {
  const fs::path root = qvtest::MakeTempDir();
  for (const std::string& layer : kLayers) fs::create_directories(root / layer);
  qvtest::WriteFile((root / "core/a.h").string(), "#include \"play/player.h\"\n#include <string>\n");
  qvtest::WriteFile((root / "data/b.cpp").string(),
                    "#include \"platform/sdl/sdl_window.h\"\n#include \"platform/files.h\"\n#include <SDL.h>\n");
  qvtest::WriteFile((root / "gfx/c.cpp").string(), "#include <filesystem>\n#include <immintrin.h>\n#include <sys/stat.h>\n");
  qvtest::WriteFile((root / "loop/d.cpp").string(), "#include \"app/replay.h\"\n#include \"screens/title.h\"\n");
  std::vector<std::string> found = Breaches(root);
  std::sort(found.begin(), found.end());
  const std::vector<std::string> expected = {
      "core/a.h:1: higher layer \"play/player.h\"",
      "data/b.cpp:1: platform part \"platform/sdl/sdl_window.h\"",
      "data/b.cpp:3: system header <SDL.h>",
      "gfx/c.cpp:1: system header <filesystem>",
      "gfx/c.cpp:3: system header <sys/stat.h>",
      "loop/d.cpp:1: outside the logic \"app/replay.h\"",
  };
  EXPECT_EQ(found, expected);
}
