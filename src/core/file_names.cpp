#include "core/file_names.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/text_codec.h"

namespace qv {

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

namespace {

// The small letter of `c` where Windows file names count the two as one
// letter: Latin, Greek, Cyrillic, Roman numerals and full-width Latin.
char32_t SmallLetter(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F) {
    if ((c <= 0x137 || (c >= 0x14A && c <= 0x177)) && c % 2 == 0) return c + 1;
    if (((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) && c % 2 == 1) return c + 1;
    if (c == 0x178) return 0xFF;
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) && c % 2 == 0) return c + 1;
  if (c >= 0x2160 && c <= 0x216F) return c + 0x10;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// How `name` is compared ignoring letter case. A name that is no UTF-8 is
// taken as code page 932 bytes, as a folder extracted with raw names holds.
std::string CompareForm(const std::string& name) {
  if (!IsUtf8(name)) return FoldLetterCase(Cp932ToUtf8(name));
  return FoldLetterCase(name);
}

// The entry of `folder` whose name matches `name` ignoring letter case; the
// first in name order when several do, so the choice does not depend on the
// order of the folder listing. Empty when none.
std::string FindIgnoringCase(Files& files, const std::string& folder, const std::string& name) {
  std::vector<std::string> entries;
  if (!files.ListFolder(folder.empty() ? "." : folder, entries)) return {};
  std::string wanted = CompareForm(name);
  std::vector<std::string> matches;
  for (const std::string& candidate : entries) {
    if (CompareForm(candidate) == wanted) matches.push_back(candidate);
  }
  if (matches.empty()) return {};
  return *std::min_element(matches.begin(), matches.end());
}

}  // namespace

std::string FoldLetterCase(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 0;
    bool whole = length > 0 && i + length <= utf8.size();
    for (size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
    if (!whole) {  // four-byte forms and stray bytes hold no letters that fold
      out += utf8[i++];
      continue;
    }
    char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : c & 0x0F;
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    char32_t small = SmallLetter(code);
    if (small == code) out.append(utf8, i, length);
    else AppendUtf8(out, small);
    i += length;
  }
  return out;
}

// Differs #1: '/' separates; a '\' of a name made on Windows is a separator where it is a whole character.
std::string SlashedPath(const std::string& path) {
  std::string slashed = path;
  for (size_t start = 0; start < slashed.size();) {
    size_t end = slashed.find('/', start);  // '/' is never part of a double-byte character
    if (end == std::string::npos) end = slashed.size();
    // UTF-8 holds no '\' inside a character; a component that is no UTF-8 is code page 932.
    const bool cp932 = !IsUtf8(slashed.substr(start, end - start));
    for (size_t i = start; i < end; ++i) {
      auto c = static_cast<unsigned char>(slashed[i]);
      if (c == '\\') slashed[i] = '/';
      else if (cp932 && ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) && i + 1 < end) ++i;
    }
    start = end + 1;
  }
  return slashed;
}

std::string ResolveGamePath(Files& files, const std::string& path) {
  if (path.empty() || files.Exists(path)) return path;
  const std::string slashed = SlashedPath(path);
  if (files.Exists(slashed)) return slashed;

  // Walk the components, keeping the exact name where it exists.
  std::string resolved;
  size_t start = 0;
  if (slashed[0] == '/') {
    resolved = "/";
    start = 1;
  }
  bool lost = false;
  while (start <= slashed.size()) {
    size_t slash = slashed.find('/', start);
    if (slash == std::string::npos) slash = slashed.size();
    std::string part = slashed.substr(start, slash - start);
    start = slash + 1;
    if (part.empty()) continue;
    std::string next = resolved + part;
    if (!lost && part != "." && part != ".." && !files.Exists(next)) {
      // A folder extracted with raw names holds the code page 932 bytes of the name.
      std::string raw;
      if (Utf8ToCp932(part, raw) && raw != part && files.Exists(resolved + raw)) {
        next = resolved + raw;
      } else {
        std::string found = FindIgnoringCase(files, resolved, part);
        if (found.empty()) lost = true;
        else next = resolved + found;
      }
    }
    resolved = next;
    if (slash < slashed.size()) resolved += '/';
  }
  return lost ? slashed : resolved;
}

std::string FileNameOf(const std::string& path) {
  const std::string slashed = SlashedPath(path);
  size_t cut = slashed.rfind('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

namespace {

// What archivers and file managers leave beside the files: a Mac's
// __MACOSX/ folder and ._ files, .DS_Store, Windows' Thumbs.db.
bool IsMetadata(const std::string& name) {
  return name == "__MACOSX" || name.starts_with("._") || name == ".DS_Store" || LowerAscii(name) == "thumbs.db";
}

}  // namespace

namespace {

// Calls `found` with the parts of each game file's path below `folder`.
// Folder by folder without recursion, so no depth of folders can exhaust the stack.
void ForEachGameFile(Files& files, const std::string& folder,
                     const std::function<void(const std::vector<std::string>&)>& found) {
  std::vector<std::vector<std::string>> pending{{}};
  while (!pending.empty()) {
    std::vector<std::string> trail = std::move(pending.back());
    pending.pop_back();
    std::string at = folder;
    for (const std::string& part : trail) at += "/" + part;
    std::vector<std::string> names;
    if (!files.ListFolder(at, names)) continue;
    for (const std::string& name : names) {
      if (IsMetadata(name)) continue;
      trail.push_back(name);
      if (files.IsFolder(at + "/" + name)) pending.push_back(trail);
      else if (LowerAscii(name).ends_with(".qvg")) found(trail);
      trail.pop_back();
    }
  }
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

}  // namespace

std::string FirstGameFileIn(Files& files, const std::string& folder) {
  std::vector<std::string> best;
  bool found = false;
  ForEachGameFile(files, folder, [&](const std::vector<std::string>& trail) {
    if (found && !(trail < best)) return;
    best = trail;
    found = true;
  });
  return found ? folder + "/" + Joined(best) : std::string();
}

std::vector<std::string> GameFilesIn(Files& files, const std::string& folder) {
  std::vector<std::vector<std::string>> found;
  ForEachGameFile(files, folder, [&](const std::vector<std::string>& trail) { found.push_back(trail); });
  std::sort(found.begin(), found.end());  // path order, folder by folder
  std::vector<std::string> games;
  for (const std::vector<std::string>& parts : found) games.push_back(Joined(parts));
  return games;
}

std::string ArchiveHolding(Files& files, const std::string& path) {
  size_t end = 0;
  do {
    end = path.find('/', end + 1);
    const std::string prefix = path.substr(0, end);
    if (IsArchiveName(FileNameOf(prefix)) && files.IsFolder(prefix)) return prefix;
  } while (end != std::string::npos);
  return {};
}

}  // namespace qv
