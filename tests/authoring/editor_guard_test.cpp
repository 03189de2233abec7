// The editor's turns run in the frame loop's guard: a run-time failure is told
// on the status line and keeps the document; any other fault ends the editor
// with the unsaved edits kept beside the file, offered at the next open.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "authoring/editor_host.h"
#include "authoring/editor_model.h"
#include "authoring/editor_session.h"
#include "core/keys.h"
#include "platform/headless/headless_editor_host.h"
#include "support/test_support.h"

using namespace qv;

namespace {

std::string Header(int rows, int cols) {
  return "\"Tall\",\"\",\"tiles.png\"\r\n3000,4," + std::to_string(rows) + "," + std::to_string(cols) +
         "\r\n\"jump.wav\",\"stomp.wav\",\"clear.wav\",\"miss.wav\",\"\"\r\n";
}

// A walled shaft of `rows` rows, the player at the top, the goal at the bottom.
std::string Shaft(int rows) {
  std::string text = Header(rows, 8);
  for (int r = 0; r < rows; ++r)
    text += r == 0 || r == rows - 1 ? " 2 2 2 2 2 2 2 2\r\n"
            : r == 1                ? " 2 1 0 0 0 0 0 2\r\n"
            : r == rows - 2         ? " 2 0 0 0 0 0 6 2\r\n"
                                    : " 2 0 0 0 0 0 0 2\r\n";
  return text;
}

// `text` as NAME in a fresh folder beside the sample tileset and effects.
std::string GameFile(const std::string& text, const std::string& name = "tall.qvg") {
  const std::string dir = qvtest::MakeTempDir();
  for (const char* file : {"tiles.png", "jump.wav", "stomp.wav", "clear.wav", "miss.wav"})
    qvtest::WriteFile(dir + "/" + file, qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/" + file));
  qvtest::WriteFile(dir + "/" + name, text);
  return dir + "/" + name;
}

struct Seen {
  std::string status;
  int cursorRow = -1;
  bool playTesting = false, dirty = false;
  int cell00 = -1;
  long turns = 0;
};

// A host whose window fails with a fault of the program's own in turn `failAt`.
class FaultyHost : public HeadlessEditorHost {
 public:
  FaultyHost(HeadlessPlatform& p, HeadlessEditorScript s, long failAt)
      : HeadlessEditorHost(p, std::move(s)), platform_(p), failAt_(failAt) {}
  void AfterTurn(const EditorSession& session) override {
    if (platform_.turn() == failAt_) throw std::logic_error("injected fault");
    HeadlessEditorHost::AfterTurn(session);
  }

 private:
  HeadlessPlatform& platform_;
  long failAt_;
};

void Watch(HeadlessEditorHost& host, Seen& seen) {
  host.afterTurn = [&seen](const EditorSession& s) {
    seen.status = s.status();
    seen.cursorRow = s.cursorRow();
    seen.playTesting = s.playTesting();
    seen.dirty = s.model().dirty();
    seen.cell00 = s.model().doc().Cell(0, 0);
    ++seen.turns;
  };
}

HeadlessScript Keys(long turns, std::vector<HeadlessScript::Tap> taps, std::vector<HeadlessScript::Hold> holds = {}) {
  HeadlessScript script;
  script.maxTurns = turns;
  script.taps = std::move(taps);
  script.holds = std::move(holds);
  return script;
}

}  // namespace

// What a number field takes when Enter confirms it: a whole number of 16 bits, nothing else.
TEST(EditorGuard, NumberFieldsTakeWholeNumbersAndRefuseTheRestWithoutThrowing) {
  const struct {
    const char* typed;
    bool taken;
  } cases[] = {{"-", false},     {"+", false},      {"", false},       {"-0", true},       {"32767", true},
               {"32768", false}, {"-32769", false}, {"0000001", true}, {"-32768", true},   {"12a", false},
               {"1 ", false},    {"99999999999999999999", false}};
  for (const auto& c : cases) {
    std::string error;
    std::optional<GameDocument> doc = GameDocument::Parse(Shaft(6), error);
    ASSERT_TRUE(doc) << error;
    EditorModel model(std::move(*doc));
    bool changed = false;
    ASSERT_NO_THROW(changed = model.SetItem(kItemTimeLimit, c.typed)) << c.typed;
    EXPECT_EQ(changed, c.taken) << "\"" << c.typed << "\"";
    EXPECT_EQ(model.doc().Item(kItemTimeLimit), c.taken ? c.typed : "3000") << c.typed;
    EXPECT_EQ(model.problem().empty(), c.taken) << c.typed;
  }
}

// Shift+F5 from row 1099 starts the player at y = 1099 * 32, past 32767: the
// failure of that turn is told, and the editor goes on with its document.
TEST(EditorGuard, PlayTestFromARowBeyondTheIntegerRangeFailsOnTheStatusLine) {
  const std::string path = GameFile(Shaft(1100));
  std::vector<HeadlessScript::Tap> taps;
  for (long t = 2; t <= 80; ++t) taps.push_back({kVkNext, t});  // page by page to the last row
  taps.push_back({kVkF1 + 4, 83});
  HeadlessPlatform platform(Keys(86, taps, {{kVkShift, 82, 84}}));
  HeadlessEditorHost host(platform, {});
  Seen seen;
  Watch(host, seen);
  int status = -1;
  ASSERT_NO_THROW(status = RunEditor(host, path, false));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(seen.turns, 86);  // to the script's end
  EXPECT_EQ(seen.cursorRow, 1099);
  EXPECT_FALSE(seen.playTesting);
  EXPECT_NE(seen.status.find("6 Overflow"), std::string::npos) << seen.status;
  EXPECT_FALSE(seen.dirty);
  EXPECT_EQ(platform.caption(), "tall.qvg - Quorvelin editor");
}

TEST(EditorGuard, AFaultWithUnsavedEditsKeepsThemForTheNextOpen) {
  const std::string original = Shaft(6);
  const std::string path = GameFile(original);
  {
    // Delete empties the cursor's cell (a wall); the fault comes two turns later.
    HeadlessPlatform platform(Keys(10, {{kVkDelete, 2}}));
    FaultyHost host(platform, {}, 4);
    EXPECT_THROW(RunEditor(host, path, false), std::logic_error);
  }
  EXPECT_EQ(qvtest::ReadFile(path), original);
  ASSERT_TRUE(qvtest::FileExists(RecoveryPath(path)));

  // Declined, the file opens as saved and the kept edits stay for another time.
  {
    HeadlessPlatform platform(Keys(2, {}));
    HeadlessEditorHost host(platform, {});
    Seen seen;
    Watch(host, seen);
    EXPECT_EQ(RunEditor(host, path, false), 0);
    EXPECT_EQ(host.recoveryOffers(), 1);
    EXPECT_EQ(seen.cell00, 2);
    EXPECT_FALSE(seen.dirty);
    EXPECT_TRUE(qvtest::FileExists(RecoveryPath(path)));
  }
  // Taken, they are the unsaved document; saved, the kept copy goes.
  {
    HeadlessPlatform platform(Keys(3, {{'S', 2}}, {{kVkControl, 2, 2}}));
    HeadlessEditorScript script;
    script.recoveredAnswers = {true};
    HeadlessEditorHost host(platform, std::move(script));
    Seen seen;
    Watch(host, seen);
    bool dirtyAtFirst = false;
    auto watch = host.afterTurn;
    host.afterTurn = [&](const EditorSession& s) {
      if (seen.turns == 0) dirtyAtFirst = s.model().dirty() && s.model().doc().Cell(0, 0) == 0;
      watch(s);
    };
    EXPECT_EQ(RunEditor(host, path, false), 0);
    EXPECT_TRUE(dirtyAtFirst);
    EXPECT_FALSE(seen.dirty);
    EXPECT_EQ(seen.cell00, 0);
    EXPECT_NE(qvtest::ReadFile(path), original);
    EXPECT_FALSE(qvtest::FileExists(RecoveryPath(path)));
  }
}

TEST(EditorGuard, AFaultWithNothingUnsavedLeavesNoRecoveryFile) {
  const std::string path = GameFile(Shaft(6));
  HeadlessPlatform platform(Keys(10, {}));
  FaultyHost host(platform, {}, 3);
  EXPECT_THROW(RunEditor(host, path, false), std::logic_error);
  EXPECT_FALSE(qvtest::FileExists(RecoveryPath(path)));
}

namespace {

// A host whose session goes away (a hang-up) in turn `hangUpAt`.
class HangingUpHost : public HeadlessEditorHost {
 public:
  HangingUpHost(HeadlessPlatform& p, long hangUpAt) : HeadlessEditorHost(p, {}), platform_(p), hangUpAt_(hangUpAt) {}
  bool NextTurn(EditorInput& input, bool playTesting) override {
    bool goOn = HeadlessEditorHost::NextTurn(input, playTesting);
    input.hungUp = platform_.turn() >= hangUpAt_;
    return goOn;
  }

 private:
  HeadlessPlatform& platform_;
  long hangUpAt_;
};

}  // namespace

// A hang-up ends the editor at once without a question: unsaved edits go to
// the recovery file and the game file stays as saved; with none, no file is made.
TEST(EditorGuard, AHangUpKeepsUnsavedEditsWithoutAsking) {
  for (bool edited : {true, false}) {
    SCOPED_TRACE(edited ? "edited" : "unedited");
    const std::string original = Shaft(6);
    const std::string path = GameFile(original);
    std::vector<HeadlessScript::Tap> taps;
    if (edited) taps.push_back({kVkDelete, 2});
    HeadlessPlatform platform(Keys(20, taps));
    HangingUpHost host(platform, 5);
    Seen seen;
    Watch(host, seen);
    EXPECT_EQ(RunEditor(host, path, false), 0);
    EXPECT_EQ(host.questionsAsked(), 0);
    EXPECT_LT(seen.turns, 6) << "the editor went on after the hang-up";
    EXPECT_EQ(qvtest::ReadFile(path), original);
    ASSERT_EQ(qvtest::FileExists(RecoveryPath(path)), edited);
    if (edited) {
      EXPECT_NE(qvtest::ReadFile(RecoveryPath(path)), original);
    }
  }
}
