/*
 * Turns the words of the command line into a ReplayRun, throwing UsageError at the first thing it
 * cannot accept. Options are looked up in one table whose rows each know how to parse their value
 * and store it in the run. ReadReplayArguments first only collects the options, then applies a
 * recorded session if one was named, and only then applies the collected options, so that they
 * come after the recording's. Recorded options pass through the same table, but just the rows
 * marked as part of a session are let through. The small parsers above the table share the refusal
 * helper, so bad input ends as a message instead of a half-read value.
 */
#include "app/replay_options.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "app/session_script.h"
#include "core/keys.h"
#include "data/program_files.h"
#include "platform/disk_files.h"

namespace qv {

// Kept in step with the option table by hand: nothing derives one from the other. It goes to
// standard output for --help and to standard error after a refusal.
const char* const kReplayUsage =
    "usage: quorvelin-replay [options] [--] [COMMAND LINE...]\n"
    "       quorvelin-replay [options] FILE.args [--verify]\n"
    "  --program-dir DIR   the program folder (its system/ holds config.dat, saves, select.wav)\n"
    "  --turns N           run at most N turns, then ask the window to close\n"
    "  --hold KEY@A-B      key held down from turn A through turn B (turns count from 1; a key is down in\n"
    "                      every turn that any of its holds covers, one press where it goes down)\n"
    "  --tap KEY@T         key pressed and released just before turn T's event pump\n"
    "  --inactive A-B      the window is not the active window in turns A through B (keys are not seen\n"
    "                      meanwhile; a key still held when the window is active again counts as a press)\n"
    "  --close T           the user asks to close the window during turn T\n"
    "  --open PATH         the path the next open-file dialog returns, or the entry the next\n"
    "                      list chooses (an archive's game); repeatable, in order\n"
    "  --drop PATH@T       the file PATH is dropped on the window just before turn T's event pump\n"
    "  --seed N            seed of the random generator (default 1)\n"
    "  --state T|all       print the state after turn T (repeatable), or after every turn\n"
    "  --state-map         include the rows of tileMap in every state line\n"
    "  --shot T:FILE.png   write the presented picture of turn T as PNG\n"
    "  --log               print events as they happen\n"
    "  --turn-work back-to-back|paced  tell on standard error the mean time of a turn's own work (from its\n"
    "                      event pump to its sleep, the first turn left out); paced: each turn's sleep is\n"
    "                      slept for real, as the player does, instead of the turns running back to back\n"
    "  --config-record B64 the configuration record (config.dat, base64) written into system/ before start;\n"
    "                      \"absent\": the session started without one\n"
    "  --save-file NAME.sav:B64  a save file (base64) written into system/ before start; \"absent\" for B64:\n"
    "                      the session started without it\n"
    "  --system-file PATH:B64  a file of the start game (base64) written at PATH below system/ before start\n"
    "  --verify [FILE.args]  run a recorded session and compare its final state: exit 0 when it is the same,\n"
    "                      1 with the first field that differs\n"
    "\n"
    "quorvelin-replay FILE.args runs a recorded session (quorvelin --record): one option and its value\n"
    "a line, the command line on a line of its own, and a last line \"# final {STATE}\". A recording holds\n"
    "only what a session is (the command line, --seed, --turns, --hold, --tap, --inactive, --open,\n"
    "--drop, --close, --config-record, --save-file, --system-file); the options given here win over its own. Without\n"
    "--program-dir it runs in a fresh temporary program folder.\n"
    "\n"
    "quorvelin-replay --edit [--new] [options] -- GAME.qvg runs the editor; further options:\n"
    "  --mouse X,Y@T       the pointer is at (X, Y) from turn T on, in the editor window's pixels\n"
    "  --button B@A-B      mouse button B (left, middle, right) held from turn A through turn B\n"
    "  --click B@T         button B pressed and released just before turn T's event pump\n"
    "  --wheel N@T         the wheel turned N steps (positive: away from the user) before turn T\n"
    "  --text STRING@T     text typed (UTF-8) before turn T, as from an input method\n"
    "  --answer yes|no     the answer to the next yes-or-no question (a file changed on disk), in order; then no\n"
    "  --save-as PATH      the path the next Save As writes to, in order; then it is cancelled\n"
    "  --keep-recent       list the games opened in system/editor-recent.txt, as the editor's window does\n"
    "  --window W,H@T      the editor window resized to W x H before turn T\n";

namespace {

// Being noreturn, it lets callers use the checked value on the next line, and lets ParseButton end
// without a return.
[[noreturn]] void Refuse(const std::string& problem) { throw UsageError(problem); }

// 64 bits wide everywhere: a seed reaches 2^32 - 1, past a long where longs have 32 bits (the web build).
int64_t ParseNumber(const std::string& text, const std::string& what, int64_t least = std::numeric_limits<int64_t>::min(),
                    int64_t most = std::numeric_limits<int64_t>::max()) {
  // Both bounds are inclusive, and they are tested before any caller narrows the result to a
  // smaller type.
  int64_t v = 0;
  const char* end = text.data() + text.size();
  // from_chars skips no blanks, takes no plus sign and ignores the locale. A number too big for 64
  // bits comes back as an error, so it is reported as bad and not as out of range.
  auto [at, error] = std::from_chars(text.data(), end, v);
  // The end must be reached as well: "12x" parses as 12 but stops at the x, and is refused.
  if (text.empty() || error != std::errc() || at != end) Refuse("bad " + what + ": \"" + text + "\"");
  if (v < least || v > most) Refuse(what + " out of range: " + text);
  return v;
}

// The order of the tests decides what a short name means. "7" is the key 7, whose code is 55,
// because the single character rule comes before the number rule; "07" falls through to the last
// line and gives code 7. Lower-case letters have no rule of their own, so "a" is refused as a bad
// key unless the name table holds it.
int ParseKey(const std::string& name) {
  const auto& named = ReplayKeyNames();
  if (auto it = named.find(name); it != named.end()) return it->second;
  if (name.size() == 1 && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= '0' && name[0] <= '9'))) return name[0];
  // "F5" gives kVkF1 + 5 - 1, four past F1, and "F13" is refused as out of range. A lone "F" has
  // already been taken as the letter, and a word with anything but digits after the F goes on to
  // the number rule.
  if (name.size() >= 2 && name[0] == 'F' && name.find_first_not_of("0123456789", 1) == std::string::npos)
    return static_cast<int>(kVkF1 + ParseNumber(name.substr(1), "function key", 1, 12) - 1);
  return static_cast<int>(ParseNumber(name, "key", 0, 255));
}

// Zero and negative turns are refused here, so the scripts hold only turns from 1 up.
long ParseTurn(const std::string& text) { return ParseNumber(text, "turn (turns count from 1)", 1); }

// Both ends belong to the range: "3-7" is five turns and "5-5" is one. Splitting at the first dash
// is enough because a turn has no sign; in "-3-5" the part before the dash is empty and is refused
// as a bad turn.
std::pair<long, long> ParseRange(const std::string& text) {
  auto dash = text.find('-');
  if (dash == std::string::npos) Refuse("bad range: " + text);
  long from = ParseTurn(text.substr(0, dash)), to = ParseTurn(text.substr(dash + 1));
  if (from > to) Refuse("range ends before it begins: " + text);
  return {from, to};
}

// Names are matched exactly, so "Left" is refused.
int ParseButton(const std::string& name) {
  if (name == "left") return kButtonLeft;
  if (name == "middle") return kButtonMiddle;
  if (name == "right") return kButtonRight;
  Refuse("unknown mouse button: " + name);
}

// "A,B" as two numbers.
std::pair<long, long> ParsePair(const std::string& text, const std::string& what) {
  // Either number may be negative: "-5,10" gives -5 and 10. In "1,2,3" the second part is "2,3",
  // which ParseNumber refuses.
  auto comma = text.find(',');
  if (comma == std::string::npos) Refuse("bad " + what + ": " + text);
  return {ParseNumber(text.substr(0, comma), what), ParseNumber(text.substr(comma + 1), what)};
}

// "VALUE@TURN": the value and what follows the last '@' (a path or a text may hold one).
std::pair<std::string, std::string> SplitAt(const std::string& option, const std::string& text) {
  auto at = text.rfind('@');
  if (at == std::string::npos || at == 0) Refuse("bad " + option + ": " + text);
  return {text.substr(0, at), text.substr(at + 1)};
}

using Apply = void (*)(ReplayRun&, const std::string& value, bool fromRecording);

// One row of the option table, used alike for the user's words and for the lines of a recording.
struct Option {
  const char* name;
  // When set, the next word of the command line is taken as the value, and a recorded line without
  // a value is refused.
  bool takesValue;
  bool inRecording;  // what a session is: its inputs and the files it started from
  // A plain function pointer, so the lambdas in the table can capture nothing and work on the run
  // they are handed.
  Apply apply;
};

// Records a file that must be in place before the start, or, with no bytes, one that must not be
// there. fromRecording travels with it: PlaceStartFiles refuses to touch a differing file on disk
// for a recorded entry, but overwrites or removes it for one the user gave.
void StartFile(ReplayRun& run, const std::string& name, const std::string& base64, bool fromRecording) {
  ReplayRun::StartFile file{std::nullopt, fromRecording};
  if (base64 != kAbsentFile) {
    std::string bytes;
    if (!DecodeBase64(base64, bytes)) Refuse("the bytes of " + name + " are not base64");
    file.bytes = std::move(bytes);
  }
  // A later entry of the same name replaces the earlier one whole, its fromRecording mark
  // included, so a user's option also lifts the recording's protection of that file.
  run.startFiles[name] = std::move(file);
}

// Rows that assign, such as --seed and --turns, let the last use win; rows that append, such as
// --hold and --open, add to what is there, so a user's --hold joins the recorded holds and does
// not replace them. FindOption returns the first match, so names must be unique. --verify has no
// row because its value is optional; ReadReplayArguments handles it itself.
const Option kOptions[] = {
    {"--program-dir", true, false,
     [](ReplayRun& r, const std::string& v, bool) { r.script.programDir = v, r.programDirGiven = true; }},
    {"--turns", true, true,
     [](ReplayRun& r, const std::string& v, bool) { r.script.maxTurns = ParseNumber(v, "turn count", 0); }},
    {"--hold", true, true,
     [](ReplayRun& r, const std::string& v, bool) {
       // "F5@3-7" becomes the key code of F5 with turns 3 and 7. With a second '@' the rest is no
       // valid range and is refused.
       auto at = v.find('@');
       if (at == std::string::npos) Refuse("bad --hold: " + v);
       auto [from, to] = ParseRange(v.substr(at + 1));
       r.script.holds.push_back({ParseKey(v.substr(0, at)), from, to});
     }},
    {"--tap", true, true,
     [](ReplayRun& r, const std::string& v, bool) {
       auto at = v.find('@');
       if (at == std::string::npos) Refuse("bad --tap: " + v);
       r.script.taps.push_back({ParseKey(v.substr(0, at)), ParseTurn(v.substr(at + 1))});
     }},
    {"--inactive", true, true,
     [](ReplayRun& r, const std::string& v, bool) {
       auto [from, to] = ParseRange(v);
       r.script.inactive.push_back({from, to});
     }},
    {"--close", true, true, [](ReplayRun& r, const std::string& v, bool) { r.script.closeTurns.push_back(ParseTurn(v)); }},
    {"--drop", true, true,
     [](ReplayRun& r, const std::string& v, bool) {
       // Split at the last '@', so the path itself may hold one.
       auto [path, turn] = SplitAt("--drop", v);
       r.script.drops.push_back({path, ParseTurn(turn)});
     }},
    {"--open", true, true, [](ReplayRun& r, const std::string& v, bool) { r.script.openAnswers.push_back(v); }},
    {"--seed", true, true,
     [](ReplayRun& r, const std::string& v, bool) {
       // The range is checked on 64 bits before the cast: 4294967295 is accepted and 4294967296
       // refused, not wrapped to 0.
       r.script.seed = static_cast<uint32_t>(ParseNumber(v, "seed", 0, std::numeric_limits<uint32_t>::max()));
     }},
    {"--state", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       // Turns are kept in a set, so naming one twice prints its state once.
       if (v == "all") r.allStates = true;
       else r.stateTurns.insert(ParseTurn(v));
     }},
    {"--state-map", false, false, [](ReplayRun& r, const std::string&, bool) { r.withMap = true; }},
    {"--shot", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       // The first colon ends the turn, so the path may hold more: "12:C:/out.png" is turn 12 and
       // "C:/out.png". One turn may have several pictures, as each use adds an entry.
       auto colon = v.find(':');
       if (colon == std::string::npos || colon + 1 == v.size()) Refuse("bad --shot: " + v);
       r.shots.emplace(ParseTurn(v.substr(0, colon)), v.substr(colon + 1));
     }},
    {"--log", false, false, [](ReplayRun& r, const std::string&, bool) { r.log = true; }},
    {"--turn-work", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       if (v == "back-to-back") r.turnWork = ReplayRun::TurnWork::BackToBack;
       else if (v == "paced") r.turnWork = ReplayRun::TurnWork::Paced;
       else Refuse("bad --turn-work (back-to-back or paced): " + v);
     }},
    {"--help", false, false, [](ReplayRun& r, const std::string&, bool) { r.help = true; }},
    {"--config-record", true, true,
     [](ReplayRun& r, const std::string& v, bool fromRecording) { StartFile(r, "config.dat", v, fromRecording); }},
    {"--save-file", true, true,
     [](ReplayRun& r, const std::string& v, bool fromRecording) {
       // Base64 holds no ':', so the name ends at the last one: a title may hold any.
       auto colon = v.rfind(':');
       // Without a colon this takes the whole value, which then serves in the message of the
       // refusal below.
       std::string name = v.substr(0, colon);
       // Only a save's name: the script decides what is written, never where outside system/.
       if (colon == std::string::npos || !IsSaveFileName(name)) Refuse("bad --save-file name: " + name);
       // Reached only when a colon was found; otherwise colon + 1 would wrap to 0 and pass the
       // whole value as base64.
       StartFile(r, name, v.substr(colon + 1), fromRecording);
     }},
    {"--system-file", true, true,
     [](ReplayRun& r, const std::string& v, bool fromRecording) {
       auto colon = v.rfind(':');
       std::string name = v.substr(0, colon);
       // Unlike a save's name, this one may lead into folders below system/, which PlaceStartFiles
       // makes one level at a time.
       if (colon == std::string::npos || !IsCarriedSystemPath(name)) Refuse("bad --system-file name: " + name);
       StartFile(r, name, v.substr(colon + 1), fromRecording);
     }},
    {"--edit", false, false, [](ReplayRun& r, const std::string&, bool) { r.edit = true; }},
    {"--new", false, false, [](ReplayRun& r, const std::string&, bool) { r.makeNew = true; }},
    {"--mouse", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       auto [where, turn] = SplitAt("--mouse", v);
       // Negative positions are accepted, which puts the pointer outside the window's top left
       // corner.
       auto [x, y] = ParsePair(where, "pointer position");
       r.editorScript.mouse.push_back({static_cast<int>(x), static_cast<int>(y), ParseTurn(turn)});
     }},
    {"--window", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       auto [size, turn] = SplitAt("--window", v);
       auto [w, h] = ParsePair(size, "window size");
       // Sides from 1 to 32768 pass. The test is made before the narrowing to int below.
       if (w < 1 || h < 1 || w > 1 << 15 || h > 1 << 15) Refuse("bad window size: " + size);
       r.editorScript.windows.push_back({static_cast<int>(w), static_cast<int>(h), ParseTurn(turn)});
     }},
    {"--button", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       auto [button, range] = SplitAt("--button", v);
       auto [from, to] = ParseRange(range);
       r.editorScript.buttons.push_back({ParseButton(button), from, to});
     }},
    {"--click", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       auto [button, turn] = SplitAt("--click", v);
       r.editorScript.clicks.push_back({ParseButton(button), ParseTurn(turn)});
     }},
    {"--wheel", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       auto [steps, turn] = SplitAt("--wheel", v);
       // A negative count turns the wheel towards the user; the limits keep the value well inside
       // an int.
       r.editorScript.wheels.push_back({static_cast<int>(ParseNumber(steps, "wheel steps", -1000000, 1000000)),
                                        ParseTurn(turn)});
     }},
    {"--answer", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       if (v != "yes" && v != "no") Refuse("bad --answer: " + v + " (yes or no)");
       r.editorScript.answers.push_back(v == "yes");
     }},
    {"--keep-recent", false, false, [](ReplayRun& r, const std::string&, bool) { r.editorScript.keepRecentGames = true; }},
    {"--save-as", true, false, [](ReplayRun& r, const std::string& v, bool) { r.editorScript.saveAsPaths.push_back(v); }},
    {"--text", true, false,
     [](ReplayRun& r, const std::string& v, bool) {
       auto [text, turn] = SplitAt("--text", v);
       r.editorScript.texts.push_back({text, ParseTurn(turn)});
     }},
};

// Matches the full name only, with no abbreviations. The result points into the constant table, so
// it stays valid for as long as a Given holds it.
const Option* FindOption(const std::string& name) {
  for (const Option& o : kOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// The text must be longer than the tail, so a bare ".args" does not count.
bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The test for leading dashes keeps an option that follows --verify from being taken for its file.
bool IsRecordingName(const std::string& word) { return EndsWith(word, ".args") && word.rfind("--", 0) != 0; }

// An option seen on the command line, with its value still unparsed, held back until the recording
// has been applied.
struct Given {
  const Option* option;
  std::string value;
};

// The recording's lines applied to `run`; a line that is not part of a session is refused by its number.
void ApplyRecording(ReplayRun& run) {
  std::string text;
  DiskFiles files;
  if (files.ReadFile(run.recordingPath, kAnyLength, text) != 0) Refuse("cannot read " + run.recordingPath);
  SessionScript session = ParseSessionScript(text);
  // Prefixes a refusal with the place it comes from, such as "run.args:4: ".
  auto where = [&](int line) { return run.recordingPath + ":" + std::to_string(line) + ": "; };
  for (const SessionItem& item : session.options) {
    const Option* o = FindOption(item.option);
    // Keeps a recording from choosing where things are written on the user's machine:
    // --program-dir and --shot, for example, are refused here.
    if (!o || !o->inRecording) Refuse(where(item.line) + item.option + " is not part of a recorded session");
    if (o->takesValue != item.hasValue)
      Refuse(where(item.line) + item.option + (o->takesValue ? " needs a value" : " takes no value"));
    // The parsers know nothing of files or lines, so their message is caught and thrown again with
    // the recording's place in front.
    try {
      o->apply(run, item.value, true);
    } catch (const UsageError& e) {
      Refuse(where(item.line) + e.what());
    }
  }
  // Overwrites whatever the run held; the caller puts the user's own command line in afterwards if
  // there is one.
  run.words = session.words;
  run.expectedFinal = session.finalState;
}

}  // namespace

// The order matters: sort the words, settle which recording is meant, apply it, apply the user's
// options, and only then check combinations that depend on the final run.
ReplayRun ReadReplayArguments(const std::vector<std::string>& args) {
  ReplayRun run;
  std::vector<Given> given;
  std::vector<std::string> words;
  bool separated = false, verifyAlone = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Everything after it belongs to the command line, even words that look like options. It also
    // stops a lone "run.args" behind it from being run as a recording.
    if (a == "--") {
      separated = true;
      words.insert(words.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // Only a double dash marks an option; a word such as "-x" goes to the command line.
    if (a.rfind("--", 0) != 0) {
      words.push_back(a);
      continue;
    }
    if (a == "--verify") {
      // "--verify FILE.args" names the recording; "FILE.args --verify" verifies the one named apart.
      run.verify = true;
      // The next word is looked at before it is consumed, so "--verify --log" leaves --log to be
      // read as an option.
      if (i + 1 < args.size() && IsRecordingName(args[i + 1])) run.recordingPath = args[++i];
      else verifyAlone = true;
      continue;
    }
    const Option* o = FindOption(a);
    if (!o) Refuse("unknown option " + a);
    // The value is taken whatever it looks like: "--open --log" makes "--log" the path. This test
    // also keeps the increment below inside the list.
    if (o->takesValue && i + 1 >= args.size()) Refuse(a + " needs a value");
    given.push_back({o, o->takesValue ? args[++i] : std::string()});
  }
  // A single word naming a recording runs it, as "FILE.args" or "FILE.args --verify".
  if (run.recordingPath.empty() && !separated && words.size() == 1 && IsRecordingName(words[0])) {
    // The word is moved, not copied: left in the list it would trip the check for a second command
    // line below.
    run.recordingPath = words[0];
    words.clear();
  }
  // Waits until all words are read, since the file may stand before or after --verify.
  if (verifyAlone && run.recordingPath.empty()) Refuse("--verify needs a recorded session (FILE.args)");
  if (!run.recordingPath.empty() && !words.empty())
    Refuse("a recorded session brings its own command line; put the game after \"--\" to give another");
  if (!run.recordingPath.empty()) ApplyRecording(run);
  // The user's own options come last, so they win over the recording's.
  for (const Given& g : given) g.option->apply(run, g.value, false);
  // With neither words nor a "--", the command line from the recording stays as it is.
  if (!words.empty() || separated) run.words = words;
  // Run compares against this text after the session, so a missing one is refused before anything
  // is played.
  if (run.verify && run.expectedFinal.empty()) Refuse(run.recordingPath + " has no \"# final\" line");
  // Checked last, so --new may come before --edit.
  if (run.makeNew && !run.edit) Refuse("--new goes with --edit");
  return run;
}

}  // namespace qv
