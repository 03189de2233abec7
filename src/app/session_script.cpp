/*
 * Turns the parts of a recorded session into lines of text and back, and compares the state lines
 * of two runs. EncodeBase64 and CommandLineLine are undone by DecodeBase64 and ParseSessionScript,
 * so a change to one side needs the same change on the other. States are compared as text, without
 * a JSON parser: ValueEnd finds where a value stops, SplitValue cuts one level into members, and
 * Difference descends through them. Nothing is kept between calls but the constant key table.
 */
#include "app/session_script.h"

#include "app/json_text.h"
#include "core/keys.h"
#include "data/program_files.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <utility>

namespace qv {

const std::map<std::string, int>& ReplayKeyNames() {
  static const std::map<std::string, int> named = {
      {"Space", kVkSpace}, {"Left", kVkLeft},     {"Up", kVkUp},        {"Right", kVkRight},
      {"Down", kVkDown},   {"Enter", kVkReturn}, {"Escape", kVkEscape},
      {"Ctrl", kVkControl}, {"Shift", kVkShift}, {"Alt", kVkMenu}, {"Delete", kVkDelete},
      {"Backspace", kVkBack}, {"Tab", kVkTab}, {"Home", kVkHome}, {"End", kVkEnd},
      {"PageUp", kVkPrior}, {"PageDown", kVkNext}, {"LeftBracket", kVkOem4},
      {"RightBracket", kVkOem6}, {"Insert", kVkInsert}, {"Minus", kVkOemMinus}, {"Plus", kVkOemPlus}};
  return named;
}

// Searches the table backwards, by code, so a code listed under two names would be written with
// the alphabetically first. F-keys count from kVkF1: kVkF1 + 11 gives "F12".
std::string ReplayKeyName(int vk) {
  for (const auto& [name, code] : ReplayKeyNames())
    if (code == vk) return name;
  if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return std::string(1, static_cast<char>(vk));
  if (vk >= kVkF1 && vk < kVkF1 + 12) return "F" + std::to_string(vk - kVkF1 + 1);
  return std::to_string(vk);
}

namespace {
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

// Base64 by hand rather than GLib's: the web and Windows builds have no GLib.
std::string EncodeBase64(const std::string& bytes) {
  std::string out;
  // Four characters for each group of three bytes, a started one included: 4 bytes give (4 + 2) /
  // 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Without the unsigned cast a byte from 0x80 up could turn negative and set bits above the 24
    // used, and n >> 18 would index past the digits. Missing bytes stay zero bits: "A" gives 16,
    // 16 and two pads, "QQ==".
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64[n >> 18];
    out += kBase64[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kBase64[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kBase64[n & 63] : '=';
  }
  return out;
}

// Strict: a mistyped script must not pass unnoticed, so anything but whole groups of the
// 64 digits with padding only at the very end is refused.
bool DecodeBase64(const std::string& text, std::string& bytes) {
  if (text.size() % 4 != 0) return false;
  size_t pad = 0;
  // The length is a multiple of 4 here, so text that is not empty has at least four characters and
  // size() - 2 is in range.
  if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
  std::string out;
  uint32_t n = 0;
  for (size_t i = 0; i < text.size() - pad; ++i) {
    const char* at = std::strchr(kBase64, text[i]);
    // strchr also finds the terminator when asked for a zero byte, hence the second test. A '='
    // before the padding is no digit and fails here too.
    if (!at || !*at) return false;
    n = (n << 6) | static_cast<uint32_t>(at - kBase64);
    if (i % 4 == 3) {
      out += static_cast<char>(n >> 16);
      out += static_cast<char>((n >> 8) & 0xFF);
      out += static_cast<char>(n & 0xFF);
      n = 0;
    }
  }
  // Two digits leave 12 bits, of which the top 8 are the byte: "QQ" gives 1040, and 1040 >> 4 is
  // 65, "A". Three digits leave 18 bits for two bytes.
  if (pad == 2) out += static_cast<char>(n >> 4);
  if (pad == 1) {
    out += static_cast<char>(n >> 10);
    out += static_cast<char>((n >> 2) & 0xFF);
  }
  // Assigned only on success, so refused text leaves the caller's string as it was.
  bytes = out;
  return true;
}

bool IsCarriedSystemPath(const std::string& relative) {
  if (relative.empty() || relative == kConfigFileName || IsSaveFileName(relative)) return false;
  // Runs while from <= size, so that the empty part after a trailing slash is seen and refused:
  // "maps/" fails as "/maps" does.
  for (size_t from = 0; from <= relative.size();) {
    size_t slash = relative.find('/', from);
    if (slash == std::string::npos) slash = relative.size();
    const std::string part = relative.substr(from, slash - from);
    if (part.empty() || part == "." || part == ".." || part.rfind(".qv-", 0) == 0) return false;
    // Unsigned, so the bytes of UTF-8 names are not mistaken for control characters.
    for (unsigned char c : part)
      if (c < 0x20 || c == 0x7F || c == '\\') return false;
    from = slash + 1;
  }
  return true;
}

SessionScript ParseSessionScript(const std::string& text) {
  SessionScript script;
  std::istringstream in(text);
  const std::string finalMark = "# final ";
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Must come before the test for '#', which would drop the final state as a comment.
    if (line.rfind(finalMark, 0) == 0) {
      script.finalState = line.substr(finalMark.size());
      continue;
    }
    if (line[0] == '#') continue;
    // The mark itself begins with "--", so it is tested before a line may count as an option. "--
    // --hold x" gives the word "--hold x"; the 3 is the length of the mark.
    if (line.rfind(kCommandLineMark, 0) == 0 || line.rfind("--", 0) != 0) {
      script.words.push_back(line.rfind(kCommandLineMark, 0) == 0 ? line.substr(3) : line);
      continue;
    }
    SessionItem item;
    item.line = number;
    auto space = line.find(' ');
    item.option = line.substr(0, space);
    // "--open " with nothing after the space has a value, an empty one: the recorder writes that
    // for a dialog cancelled before a later answer. Further spaces stay in the value.
    item.hasValue = space != std::string::npos;
    if (item.hasValue) item.value = line.substr(space + 1);
    script.options.push_back(std::move(item));
  }
  return script;
}

std::string CommandLineLine(const std::string& commandLine) {
  // An empty line would be skipped on reading. A single '-' would read back correctly without the
  // mark, but marking it does no harm, as the parser takes the mark off again.
  const bool misread = commandLine.empty() || commandLine[0] == '#' || commandLine[0] == '-';
  return misread ? kCommandLineMark + commandLine : commandLine;
}

namespace {

using Members = std::vector<std::pair<std::string, std::string>>;

// The end of the JSON value starting at `i`: the index of the ',' or closing
// bracket after it, strings and nested brackets skipped.
size_t ValueEnd(const std::string& s, size_t i) {
  for (int depth = 0; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      // Brackets and commas inside a string do not count; a backslash skips the character after
      // it, so \" does not end the string.
      for (++i; i < s.size() && s[i] != '"'; ++i)
        if (s[i] == '\\') ++i;
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    // A closing bracket at depth 0 belongs to the enclosing value; a deeper one only lowers the
    // depth, in the test itself. From the start of "[1,2],3" the result is 5, the second comma.
    if ((c == ']' || c == '}') && depth-- == 0) return i;
    if (c == ',' && depth == 0) return i;
  }
  return s.size();
}

// The members of a one-line object, values as their text; named by index for an array.
Members SplitValue(const std::string& s) {
  Members out;
  if (s.size() < 2) return out;
  bool array = s[0] == '[';
  size_t i = 1;
  for (size_t index = 0; i < s.size() - 1; ++index) {
    std::string name = std::to_string(index);
    if (!array) {
      size_t close = ValueEnd(s, i);  // the key's string, then its colon
      size_t colon = s.find(':', i);
      if (colon == std::string::npos || colon > close) break;
      // Takes the opening quote to stand at i and the closing one right before the colon, so the
      // text must have no blanks there, and a key must hold no ':'.
      name = s.substr(i + 1, colon - i - 2);
      i = colon + 1;
    }
    size_t end = ValueEnd(s, i);
    out.emplace_back(name, s.substr(i, end - i));
    i = end + 1;
  }
  return out;
}

std::string Find(const Members& m, const std::string& name) {
  for (const auto& [n, v] : m)
    if (n == name) return v;
  // No JSON value begins with '(', so this cannot be taken for a recorded one.
  return "(absent)";
}

// Goes down only while both sides are objects or both arrays. For "vars", [1,2] against [1,3]
// gives "vars[1]: recorded 2, replayed 3". Values are compared as written, so 1 and 1.0 differ.
std::string Difference(const std::string& path, const std::string& a, const std::string& b) {
  if (a == b) return {};
  bool nested = !a.empty() && !b.empty() && a[0] == b[0] && (a[0] == '[' || a[0] == '{');
  if (!nested) return path + ": recorded " + a + ", replayed " + b;
  Members ma = SplitValue(a), mb = SplitValue(b);
  const bool array = a[0] == '[';
  for (const auto& [name, value] : ma) {
    std::string at = array ? path + "[" + name + "]" : path + "." + name;
    if (std::string d = Difference(at, value, Find(mb, name)); !d.empty()) return d;
  }
  // The first loop sees only recorded members; this one finds those the replay added, such as the
  // extra entries of a longer array.
  for (const auto& [name, value] : mb)
    if (Find(ma, name) == "(absent)") return (array ? path + "[" + name + "]" : path + "." + name) + ": recorded (absent), replayed " + value;
  // Reached when the texts differ but no member does, as when the same members stand in another
  // order.
  return path + ": recorded " + a + ", replayed " + b;
}

}  // namespace

// Splits the top level itself, so `ignore` applies to top-level names only, and their order does
// not matter.
std::string FirstStateDifference(const std::string& recorded, const std::string& replayed,
                                 const std::vector<std::string>& ignore) {
  Members a = SplitValue(recorded), b = SplitValue(replayed);
  auto ignored = [&](const std::string& name) { return std::find(ignore.begin(), ignore.end(), name) != ignore.end(); };
  for (const auto& [name, value] : a)
    if (!ignored(name))
      if (std::string d = Difference(name, value, Find(b, name)); !d.empty()) return d;
  for (const auto& [name, value] : b)
    if (!ignored(name) && Find(a, name) == "(absent)") return name + ": recorded (absent), replayed " + value;
  return {};
}

namespace {

// `stateJson` with every text that begins with `folder` + "/" beginning with `replacement` instead.
std::string ReplaceFolder(const std::string& stateJson, const std::string& folder, const std::string& replacement) {
  // The opening quote limits matches to the start of a text, and the slash keeps "/play" from
  // matching "/play2/a".
  std::string prefix = JsonString(folder + "/");
  prefix.pop_back();  // the opening quote and the folder, without the closing quote
  std::string out;
  size_t at = 0;
  for (size_t hit; (hit = stateJson.find(prefix, at)) != std::string::npos; at = hit + prefix.size())
    out.append(stateJson, at, hit - at) += "\"" + replacement;
  return out.append(stateJson, at, std::string::npos);
}

}  // namespace

std::string StateRelativeToFolders(const std::string& stateJson, const std::string& programFolder) {
  // The system folder goes first: if the current folder holds the program, replacing that one
  // first would shorten these paths and the mark would no longer be put in.
  std::string out = programFolder.empty() ? stateJson : ReplaceFolder(stateJson, programFolder + "/system", kSystemFolderMark);
  std::error_code ec;
  // In the program's form of paths, '/' also on Windows.
  const std::string current = std::filesystem::current_path(ec).generic_string();
  // Without a current folder the paths below it stay absolute; the system folder's mark is already
  // in place.
  if (ec || current.empty()) return out;
  return ReplaceFolder(out, current, "");
}

}  // namespace qv
