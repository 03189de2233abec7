/*
 * Writes the game's state as one line of JSON, for a recorded session to end with and a replay to
 * be compared against. StateJson opens a JsonObject and has VisitFields hand the game's fields to
 * StateFields, whose overloads choose by type how a field is printed or whether it is left out.
 * Members appear in the order they are visited, then the map if wanted, and the caption last.
 */
#include "app/state_json.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <type_traits>

#include "app/json_text.h"
#include "core/keys.h"

namespace qv {

namespace {

class JsonObject {
 public:
  // The object is left open for Finish to close. With two members already written, Key can put a
  // comma before each later one.
  explicit JsonObject(long turn) { out_ = "{\"turn\":" + std::to_string(turn) + ",\"state\":true"; }
  void Num(const char* name, long long v) { Key(name); out_ += std::to_string(v); }
  void Real(const char* name, double v) { Key(name); out_ += RealText(v); }
  void Text(const char* name, const std::string& v) { Key(name); out_ += JsonString(v); }
  // Text is quoted and numbers are not, so the string "5" and the number 5 remain different in a
  // comparison.
  void Var(const char* name, const Variant& v) {
    Key(name);
    if (v.type == Variant::Str) out_ += JsonString(v.text);
    else if (v.IsNumeric()) out_ += RealText(v.number);
    else out_ += "null";
  }
  template <class F>
  void Array(const char* name, long last, F item) {
    // `last` is an index, not a count, so -1 gives an empty array. `item` must return finished
    // JSON text.
    Key(name);
    out_ += '[';
    for (long i = 0; i <= last; ++i) {
      if (i) out_ += ',';
      out_ += item(i);
    }
    out_ += ']';
  }
  void Raw(const char* name, const std::string& json) { Key(name); out_ += json; }
  std::string Finish() { return out_ + "}"; }

  static std::string RealText(double v) {
    if (v == static_cast<long long>(v) && v > -1e15 && v < 1e15) return std::to_string(static_cast<long long>(v));
    char buf[32];
    // Nine significant digits: a third prints as 0.333333333, and differences beyond that do not
    // show.
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
  }

 private:
  void Key(const char* name) { out_ += ",\""; out_ += name; out_ += "\":"; }
  std::string out_;
};

// Prints each field by its type as the visitor meets it; the enemies' arrays
// only up to their last entry, the map (when asked for) at the end.
class StateFields {
 public:
  StateFields(JsonObject& o, const GameGlobals& g) : o_(o), g_(g) {}
  const TileMapArray* map = nullptr;

  template <class Rep, long long Lo, long long Hi>
  void operator()(const char* name, Whole<Rep, Lo, Hi> v) { o_.Num(name, v.value()); }
  void operator()(const char* name, Boolean v) { o_.Num(name, v.value()); }
  void operator()(const char* name, const std::string& v) { o_.Text(name, v); }
  void operator()(const char* name, const Variant& v) { o_.Var(name, v); }
  void operator()(const char*, const TileMapArray& m) { map = &m; }
  // Not part of the state line: the skin geometry and the save record.
  void operator()(const char*, const FixedArray<SkinRect, kSkinSlots>&) {}
  void operator()(const char*, const FixedArray<Variant, kSaveSlots>&) {}

  // Only the key locks that differ from their start value.
  void operator()(const char* name, const FixedArray<Long, kKeyCodes>& locks) {
    // An object keyed by code: if only code 32 differs and holds 5, this gives {"32":5}, and with
    // no differences {}.
    std::string out = "{";
    for (int vk = 0; vk < kKeyCodes; ++vk) {
      if (locks[vk] == kKeyLockStart) continue;
      if (out.size() > 1) out += ',';
      out += "\"" + std::to_string(vk) + "\":" + std::to_string(locks[vk]);
    }
    o_.Raw(name, out + "}");
  }

  template <class T, int N>
  void operator()(const char* name, const FixedArray<T, N>& a) {
    // A string_view makes the comparisons below look at the characters, not at the pointers.
    const std::string_view n = name;
    // Where the stage puts the enemies back, not where they are.
    if (n == "bouncerStartX" || n == "bouncerStartY" || n == "walkerStartX" || n == "walkerStartY") return;
    long last = N - 1;
    // With bouncerLast at 2 three entries are printed, with -1 none. The minimum keeps the index
    // inside the array.
    if (n.starts_with("bouncer")) last = std::min<long>(g_.bouncerLast, N - 1);
    if (n.starts_with("walker")) last = std::min<long>(g_.walkerLast, N - 1);
    o_.Array(name, last, [&](long i) {
      if constexpr (std::is_floating_point_v<T>) return JsonObject::RealText(a[i]);
      else return std::to_string(static_cast<long long>(a[i]));
    });
  }

 private:
  JsonObject& o_;
  const GameGlobals& g_;
};

}  // namespace

std::string StateJson(const Game& game, long turn, const std::string& caption, bool withMap) {
  JsonObject o(turn);
  StateFields fields(o, game.g);
  // Must run before the map is looked at, since the visit is what sets fields.map.
  VisitFields(game.g, fields);
  if (withMap && fields.map) {
    const TileMapArray& map = *fields.map;
    // One inner array a row, so two rows of three columns read like [[0,1,0],[0,0,1]] and a
    // difference names row and column.
    o.Array("tileMap", static_cast<long>(map.rows()) - 1, [&](long r) {
      std::string row = "[";
      for (long c = 0; c < map.cols(); ++c) {
        if (c) row += ',';
        row += std::to_string(map(r, c));
      }
      return row + "]";
    });
  }
  o.Text("caption", caption);
  return o.Finish();
}

}  // namespace qv
