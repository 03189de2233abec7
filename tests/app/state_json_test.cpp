#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/json_text.h"
#include "app/state_json.h"
#include "core/game_globals.h"
#include "support/test_game.h"

namespace {

// Converts to any field type, so GameGlobals{AnyField{}, ...} compiles
// exactly when there are no more initialisers than fields.
struct AnyField {
  template <class T>
  operator T() const;  // only named in unevaluated operands
};

template <class T, size_t... Is>
constexpr bool TakesInitialisers(std::index_sequence<Is...>) {
  return requires { T{(void(Is), AnyField{})...}; };
}

// The number of fields of an aggregate, counted by the compiler from its
// declaration, independent of any list kept by hand.
template <class T, size_t N = 0>
constexpr size_t FieldCount() {
  if constexpr (TakesInitialisers<T>(std::make_index_sequence<N + 1>{})) return FieldCount<T, N + 1>();
  else return N;
}

struct Visited {
  std::string name;
  uintptr_t at, end;
};

std::vector<Visited> VisitAll(const qv::GameGlobals& g) {
  std::vector<Visited> out;
  qv::VisitFields(g, [&](const char* name, const auto& field) {
    auto at = reinterpret_cast<uintptr_t>(&field);
    out.push_back({name, at, at + sizeof field});
  });
  return out;
}

}  // namespace

// A field added to the record but not to the visitor fails here: the counts
// part, or two visits share a field while another goes unvisited.
TEST(StateFields, TheVisitorMeetsEveryFieldOnceInOrder) {
  qv::GameGlobals g;
  auto visited = VisitAll(g);
  EXPECT_EQ(visited.size(), FieldCount<qv::GameGlobals>());
  const auto begin = reinterpret_cast<uintptr_t>(&g);
  std::set<std::string> names;
  for (size_t i = 0; i < visited.size(); ++i) {
    SCOPED_TRACE(visited[i].name);
    EXPECT_TRUE(names.insert(visited[i].name).second) << "visited twice";
    EXPECT_GE(visited[i].at, begin);
    EXPECT_LE(visited[i].end, begin + sizeof g);
    if (i > 0) {
      EXPECT_GE(visited[i].at, visited[i - 1].end) << "out of order or overlapping " << visited[i - 1].name;
    }
  }
}

// Every field the visitor meets shows under its own name, except the few the
// state line leaves out on purpose.
TEST(StateFields, EveryFieldShowsInTheStateLine) {
  const std::set<std::string> leftOut = {"skinRects",    "bouncerStartX", "bouncerStartY",
                                         "walkerStartX", "walkerStartY",  "saveRecord"};
  qvtest::TestGame t;
  t.StartAsLoaded();
  t.g().tileMap.Redim(2, 3);
  const std::string line = qv::StateJson(t.gm(), 7, "Caption", true);
  EXPECT_EQ(line.rfind("{\"turn\":7,\"state\":true,\"mode\":", 0), 0u) << line;
  EXPECT_NE(line.find(",\"tileMap\":[[0,0,0],[0,0,0]],\"caption\":\"Caption\"}"), std::string::npos) << line;
  for (const auto& field : VisitAll(t.g())) {
    const bool shown = line.find("\"" + field.name + "\":") != std::string::npos;
    EXPECT_EQ(shown, !leftOut.count(field.name)) << field.name;
  }
}

// Names from the disk may be code page 932 bytes; every line must still be UTF-8 JSON.
TEST(JsonString, NamesInCodePage932AreWrittenAsText) {
  const struct {
    std::string raw, json;
  } cases[] = {
      {"games/\x83\x65\x83\x58\x83\x67/jump.wav", "\"games/テスト/jump.wav\""},
      {"/home/はらっぱ/\x95\x5c.bmp", "\"/home/はらっぱ/表.bmp\""},  // one part UTF-8, one not; 0x5C inside 表
      {"plain \"quoted\"\n", "\"plain \\\"quoted\\\"\\n\""},
  };
  for (const auto& c : cases) EXPECT_EQ(qv::JsonString(c.raw), c.json) << c.raw;
}
