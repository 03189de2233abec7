#include "app/web_export.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

#include "app/json_text.h"
#include "authoring/game_files.h"
#include "core/escaped_text.h"
#include "core/game.h"
#include "data/game_file.h"
#include "loop/main_loop.h"
#include "platform/archive/zip_writer.h"
#include "platform/disk_files.h"
#include "platform/headless/headless_platform.h"
#include "platform/posix/user_folders.h"
#include "platform/text_codec.h"

namespace fs = std::filesystem;

namespace qv {

namespace {

// A path as the program names paths: UTF-8 with '/', on Windows too, where
// path::string() would give the system's code page.
std::string Utf8(const fs::path& path) {
  const std::u8string name = path.generic_u8string();
  return {name.begin(), name.end()};
}

// What the page needs of the built site; the sample games and their list stay behind.
bool IsSite(const fs::path& dir) {
  std::error_code e;
  for (const char* name : {"index.html", "page.js", "quorvelin.js", "quorvelin.wasm"})
    if (!fs::is_regular_file(dir / name, e)) return false;
  return true;
}

// A name inside the game's folder as the site's files carry it: UTF-8 (the page's lookup
// still finds it under the code page 932 name the game file writes).
std::string SiteName(const std::string& inside) {
  std::string out;
  size_t at = 0;
  while (at <= inside.size()) {
    size_t slash = inside.find('/', at);
    if (slash == std::string::npos) slash = inside.size();
    std::string part = inside.substr(at, slash - at);
    out += (out.empty() ? "" : "/") + (IsUtf8(part) ? part : Cp932ToUtf8(part));
    at = slash + 1;
  }
  return out;
}

std::string UrlPath(const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') out += static_cast<char>(c);
    else out += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return out;
}

struct Failed {
  std::string why;
};

std::string ReadDiskFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) throw Failed{"cannot read " + Utf8(path)};
  return bytes;
}

// Every file of the site by its path in it, ready to write.
using SiteFiles = std::map<std::string, std::string>;

void AddPage(const fs::path& site, const std::string& gameUrl, SiteFiles& out) {
  std::error_code e;
  for (auto it = fs::recursive_directory_iterator(site, e); !e && it != fs::recursive_directory_iterator(); it.increment(e)) {
    // Lexically: fs::relative would follow a linked file (the installed page's SoundFont and
    // face) to where it points, and the site would get that path.
    const std::string rel = Utf8(it->path().lexically_relative(site));
    if (rel == "games" || rel == "files.json") {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) out[rel] = ReadDiskFile(it->path());
  }
  if (e) throw Failed{"cannot list " + Utf8(site) + ": " + e.message()};
  // The page plays this game when no ?game= names another.
  std::string& page = out["index.html"];
  const std::string anchor = "<meta charset=\"utf-8\">";
  const size_t at = page.find(anchor);
  if (at == std::string::npos) throw Failed{Utf8(site) + "/index.html is not the player's page"};
  page.insert(at + anchor.size(), "\n<meta name=\"quorvelin-game\" content=\"" + gameUrl + "\">");
  out["files.json"] =
      "{\"files\": [\n  [\"fonts/ipagp.ttf\", \"/fonts/ipagp.ttf\"],\n"
      "  [\"system/select.wav\", \"/quorvelin-files/select.wav\"]\n]}\n";
}

void AddGame(const std::string& gamePath, SiteFiles& out, std::string& gameUrl, std::FILE* err) {
  HeadlessPlatform platform;
  Game game(platform);
  SetStartValues(game);
  MapLayout layout;
  if (std::optional<LoadFailure> failure = LoadGameFileQuietly(game, gamePath, layout))
    throw Failed{"the game does not load: " + LoadFailureText(*failure)};
  const std::string& folder = game.g.gameFolder;
  std::string list;
  for (const NamedGameFile& f : FilesOfGame(game, layout)) {
    const std::string inside = PathInsideFolder(folder, f.path);
    // Only the game's own folder goes onto the site.
    if (inside.empty())
      throw Failed{"\"" + f.name + "\" lies outside the game's folder " + folder +
                   "; put it in that folder and name it from there"};
    if (!f.found) {
      std::fprintf(err, "quorvelin: warning: \"%s\" was not found (%s): the site plays without it\n",
                   EscapedText(f.name).c_str(), EscapedText(f.path).c_str());
      continue;
    }
    std::string bytes;
    if (int failure = platform.files().ReadFile(f.path, kMaxGameFileBytes, bytes))
      throw Failed{"cannot read " + f.path + " (error " + std::to_string(failure) + ")"};
    const std::string name = SiteName(inside);
    out["game/" + name] = std::move(bytes);
    if (gameUrl.empty()) gameUrl = "game/" + UrlPath(name);
    else list += std::string(list.empty() ? "" : ",\n") + "  " + JsonString(name);
  }
  out["game/files.json"] = "{\"files\": [\n" + list + (list.empty() ? "" : "\n") + "]}\n";
}

void WriteSite(const fs::path& outDir, const SiteFiles& files) {
  for (const auto& [rel, bytes] : files) {
    const fs::path path = outDir / fs::u8path(rel);
    std::error_code e;
    fs::create_directories(path.parent_path(), e);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (e || !out) throw Failed{"cannot write " + Utf8(path)};
  }
}

}  // namespace

std::string FindWebSite() {
  const fs::path exe = ExecutablePath();
  if (exe.empty()) return {};
  const fs::path dir = exe.parent_path();
  // The build folder's program beside build-web/, or the installed one under share/.
  for (const fs::path& candidate : {dir.parent_path() / "build-web" / "site", dir.parent_path() / "share" / "quorvelin" / "web"})
    if (IsSite(candidate)) return Utf8(candidate);
  return {};
}

int ExportWebSite(const std::string& game, const std::string& outDir, const std::string& site, std::FILE* err) {
  try {
    if (site.empty() || !IsSite(fs::u8path(site)))
      throw Failed{"the web player is not built" + (site.empty() ? std::string() : " in " + site) +
                   ": build it with scripts/build-web.sh, or install the quorvelin-web package"};
    fs::path out = fs::absolute(fs::u8path(outDir)).lexically_normal();
    if (!out.has_filename()) out = out.parent_path();
    const fs::path zip = fs::path(out) += ".zip";
    std::error_code e;
    if (fs::exists(out, e) && !(fs::is_directory(out, e) && fs::is_empty(out, e)))
      throw Failed{Utf8(out) + " is not an empty folder: name a new one"};
    if (fs::exists(fs::symlink_status(zip, e)))
      throw Failed{Utf8(zip) + " is there already: move it away or name another folder"};
    SiteFiles files;
    std::string gameUrl;
    AddGame(game, files, gameUrl, err);
    AddPage(fs::u8path(site), gameUrl, files);
    const bool made = !fs::exists(out, e);
    fs::create_directories(out, e);
    if (e) throw Failed{"cannot make " + Utf8(out) + ": " + e.message()};
    try {
      WriteSite(out, files);
      std::vector<std::pair<std::string, std::string>> members(files.begin(), files.end());
      DiskFiles disk;
      if (std::string problem = WriteZip(disk, Utf8(zip), members); !problem.empty())
        throw Failed{"cannot write " + Utf8(zip) + ": " + problem};
    } catch (const Failed&) {
      // What was written goes again; a folder that was there stays.
      for (const auto& [rel, bytes] : files) fs::remove(out / fs::u8path(rel), e);
      if (made) fs::remove_all(out, e);
      throw;
    }
    std::fprintf(err, "quorvelin: the site is in %s (%zu files) and %s\n", EscapedText(Utf8(out)).c_str(), files.size(),
                 EscapedText(Utf8(zip)).c_str());
    return 0;
  } catch (const Failed& f) {
    std::fprintf(err, "quorvelin: cannot export %s: %s\n", EscapedText(game).c_str(), EscapedText(f.why).c_str());
    return 1;
  }
}

}  // namespace qv
