// The extension block in the panel: read as the loader reads it, each item
// rewritten alone, refused values changing nothing, and the unsaved values in
// the play-test.
#include <gtest/gtest.h>

#include <string>

#include "authoring/editor_extension.h"
#include "authoring/editor_model.h"
#include "authoring/editor_session.h"
#include "core/keys.h"
#include "data/game_file.h"
#include "platform/text_codec.h"
#include "platform/headless/headless_editor_host.h"
#include "support/test_support.h"

using namespace qv;

namespace {

GameDocument Parse(const std::string& bytes) {
  std::string error;
  auto doc = GameDocument::Parse(bytes, error);
  EXPECT_TRUE(doc) << error;
  return std::move(*doc);
}

// Returns the index in ReadExtension's list, which is the number SetExtensionField, ExtensionBox
// and editingItem work with. The first matching label wins, and a missing label or a game with no
// block gives -1.
int FieldNamed(const GameDocument& doc, const std::string& label) {
  const auto fields = ReadExtension(doc);
  for (size_t i = 0; i < fields.size(); ++i)
    if (fields[i].label == label) return static_cast<int>(i);
  return -1;
}

}  // namespace

// What the panel lists gives a game the values the loader gives it, on every sample.
TEST(EditorExtension, TheSamplesReadAsTheLoaderReadsThem) {
  // Expected counts are written as sums of the block's parts: 21 is seven colours of three
  // numbers, and 17 * 6 is seventeen skin rectangles of six numbers. That makes 29 fields for
  // caverns and 132 for skyfort, while meadow has no block at all.
  const struct {
    const char* name;
    size_t fields;
  } cases[] = {{"meadow/meadow.qvg", 0}, {"caverns/caverns.qvg", 2 + 21 + 4 + 2}, {"skyfort/skyfort.qvg", 2 + 21 + 4 + 2 + 1 + 17 * 6}};
  for (const auto& c : cases) {
    const std::string path = qvtest::SourceDir() + "/games/" + c.name;
    HeadlessPlatform platform;
    Game loaded(platform);
    MapLayout layout;
    ASSERT_FALSE(LoadGameFileQuietly(loaded, path, layout).has_value()) << c.name;
    const GameDocument doc = Parse(qvtest::ReadFile(path));
    const auto fields = ReadExtension(doc);
    EXPECT_EQ(fields.size(), c.fields) << c.name;
    // Without a block there is nothing to take over, so the count checked above is the whole test
    // for that game.
    if (fields.empty()) continue;
    // A fresh GameGlobals receives only what the document's items give it, so a field the panel
    // reads differently from the loader shows up as a difference below.
    GameGlobals g;
    TakeExtensionItems(g, doc);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(g.palette[i], loaded.g.palette[i]) << c.name << " colour " << i;
    EXPECT_EQ(g.jumpSpeed, loaded.g.jumpSpeed) << c.name;
    EXPECT_EQ(g.maxFallSpeed, loaded.g.maxFallSpeed) << c.name;
    EXPECT_EQ(g.cursorSound, loaded.g.cursorSound) << c.name;
    for (int r = 0; r < 17; ++r) {
      EXPECT_EQ(g.skinRects[r].srcX, loaded.g.skinRects[r].srcX) << c.name << " rect " << r;
      EXPECT_EQ(g.skinRects[r].height, loaded.g.skinRects[r].height) << c.name << " rect " << r;
    }
  }
}

TEST(EditorExtension, AnEditRewritesThatItemAloneAndRefusalsChangeNothing) {
  const std::string bytes = qvtest::ReadFile(qvtest::SourceDir() + "/games/skyfort/skyfort.qvg");
  // This model only serves to look up field numbers. Each case below edits its own model, so no
  // accepted value carries over into the next case.
  EditorModel model(Parse(bytes));
  const int jump = FieldNamed(model.doc(), "Jump speed");
  const int red = FieldNamed(model.doc(), "Colour 6 (background) red");
  const int sound = FieldNamed(model.doc(), "Decide sound");
  const int rect = FieldNamed(model.doc(), "Skin 16 height");
  ASSERT_GE(jump, 0);
  ASSERT_GE(rect, 0);
  // The cases sit on the edges of each range: jump speed takes -32768 but not 32768, and a colour
  // takes 255 but neither 256 nor -1. A sound may hold a comma, because it is written between
  // quotes, but not a quote, which would end it early.
  const struct {
    int field;
    const char* value;
    bool taken;
  } cases[] = {{jump, "17", true},       {jump, "-32768", true},  {jump, "32768", false}, {jump, "1.5", false},
               {jump, "", false},        {red, "255", true},      {red, "256", false},    {red, "-1", false},
               {sound, "ok,1.wav", true}, {sound, "a\"b", false}, {rect, "0", true},
               {FieldNamed(model.doc(), "Custom flag"), "0", false}, {FieldNamed(model.doc(), "Menu style"), "1", false},
               {FieldNamed(model.doc(), "Skin keyword"), "skin", false}};
  for (const auto& c : cases) {
    EditorModel m(Parse(bytes));
    EXPECT_EQ(m.SetExtensionField(c.field, c.value), c.taken) << c.field << " " << c.value;
    const std::string saved = m.doc().Serialize();
    if (!c.taken) {
      // A refusal must leave the saved bytes identical and give a reason in problem(), so that the
      // user learns why nothing changed.
      EXPECT_EQ(saved, bytes) << c.value;
      EXPECT_FALSE(m.problem().empty()) << c.value;
      continue;
    }
    // The file differs from the original only where that item stood.
    const ExtensionField f = ReadExtension(Parse(bytes))[static_cast<size_t>(c.field)];
    EXPECT_EQ(ReadExtension(m.doc())[static_cast<size_t>(c.field)].value, c.value);
    // The begin and end of a field count from the start of Rest(), the tail of the file, so the
    // tail's position has to be added. With a file of 1000 bytes and a tail of 400, restAt is 600
    // and a field beginning at 12 stands at byte 612. The field comes from the original bytes,
    // since an edit of another length would shift the offsets.
    const size_t restAt = bytes.size() - Parse(bytes).Rest().size();
    std::string expected = bytes;
    const std::string written = f.kind == ExtensionField::Text ? "\"" + std::string(c.value) + "\"" : c.value;
    expected.replace(restAt + f.begin, f.end - f.begin, written);
    EXPECT_EQ(saved, expected) << c.value;
    // The number of fields must stay the same: the comma in ok,1.wav may not split one sound into
    // two items.
    EXPECT_EQ(ReadExtension(m.doc()).size(), ReadExtension(Parse(bytes)).size());
    ASSERT_TRUE(m.Undo());
    EXPECT_EQ(m.doc().Serialize(), bytes);
  }
}

// F3 shows the block; a value typed there is the play-test's before it is saved.
TEST(EditorExtension, ThePanelEditsTheBlockAndThePlayTestUsesIt) {
  const std::string dir = qvtest::MakeTempDir();
  for (const char* name : {"caverns.qvg", "tiles.png", "jump.wav", "stomp.wav", "clear.wav", "miss.wav", "tune.mid",
                           "cursor.wav", "decide.wav"})
    qvtest::WriteFile(dir + "/" + name, qvtest::ReadFile(qvtest::SourceDir() + "/games/caverns/" + name));
  const std::string path = dir + "/caverns.qvg";
  const std::string original = qvtest::ReadFile(path);
  HeadlessPlatform platform;
  HeadlessEditorHost host(platform, {});
  EditorSession session(host, path, EditorModel(Parse(original)));
  EditorInput in;
  in.width = 1024;
  in.height = 720;
  // The input is kept from turn to turn, so the mouse stays where it was put, while keys and text
  // are replaced on each call. Clearing pressed afterwards makes a click last a single turn.
  auto turn = [&](std::vector<int> keys, const std::string& text = "") {
    in.keys = std::move(keys);
    in.text = text;
    session.Turn(in);
    for (bool& p : in.pressed) p = false;
  };
  turn({kVkF1 + 2});
  EXPECT_TRUE(session.extensionPage());
  const int jump = FieldNamed(session.model().doc(), "Jump speed");
  const ViewRect box = EditorLayout::For(1024, 720).ExtensionBox(jump, 0);
  in.mouseX = box.x + 5, in.mouseY = box.y + 5;
  in.pressed[kButtonLeft] = true;
  turn({});
  EXPECT_EQ(session.editingItem(), EditorSession::kExtensionItem + jump);
  // After Return the value must be exactly 19, so these two backspaces have to leave nothing of
  // the old value.
  turn({kVkBack, kVkBack}, "");
  turn({}, "19");
  turn({kVkReturn});
  EXPECT_EQ(ReadExtension(session.model().doc())[static_cast<size_t>(jump)].value, "19");
  EXPECT_TRUE(session.model().dirty());
  turn({kVkF1 + 4});  // F5
  ASSERT_TRUE(session.playTesting());
  EXPECT_EQ(session.playGame()->g.jumpSpeed, 19);
  // The file on disk is still the original, so the 19 in the play-test can only have come from the
  // model in memory.
  EXPECT_EQ(qvtest::ReadFile(path), original);
}

// In a code page 932 file a menu sound takes what that code page can write, and nothing else.
TEST(EditorExtension, ACodePage932FileRefusesWhatItCannotWrite) {
  // The meadow sample has no extension block, so one is appended here: 21 colour numbers, four
  // more numbers and two sounds, with no skin part.
  std::string bytes = qvtest::ReadFile(qvtest::SourceDir() + "/games/meadow/meadow.qvg");
  bytes += "16\r\n1,0\r\n";
  for (int i = 0; i < 21; ++i) bytes += "9,";
  bytes += "\r\n4,10,15,10\r\n\"c.wav\",\"d.wav\"\r\n";
  EditorModel m(Parse(bytes));
  // The refusal below depends on the file's encoding, so the test stops here if the sample is not
  // read as code page 932.
  ASSERT_EQ(m.doc().encoding(), TextEncoding::Cp932);
  const int sound = FieldNamed(m.doc(), "Decide sound");
  EXPECT_FALSE(m.SetExtensionField(sound, "😀.wav"));
  EXPECT_EQ(m.doc().Serialize(), bytes);
  ASSERT_TRUE(m.SetExtensionField(sound, "水.wav"));
  // The expected bytes are converted together with their quotes, so the search finds the name only
  // if it was saved as a quoted item in the file's own code page.
  std::string water;
  ASSERT_TRUE(Utf8ToCp932("\"水.wav\"", water));
  EXPECT_NE(m.doc().Serialize().find(water), std::string::npos);
  EXPECT_EQ(ReadExtension(m.doc())[static_cast<size_t>(sound)].value, "水.wav");
}
