/*
 * Paints the tileset sheet for the menu and result tests in code and stores it, with copies of the
 * fixture games, in the temp folder that Screen::Load reads from. Actors are functions from pixel
 * to colour, which PutActor turns into sprite and mask; tiles, backdrops and skin pictures go
 * straight into the same Surface. The four painters run by MakeFixtureSheet cover separate areas,
 * so only the order inside each one matters, where later drawing covers earlier. The first
 * GamesDir call draws and writes everything; later calls return the same folder.
 */
#include "screens/screens_fixture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "data/game_file.h"
#include "data/save_file.h"
#include "gfx/drawing.h"
#include "platform/common/text_renderer.h"

using namespace qv;

namespace screenstest {

namespace {

constexpr int kSheetWidth = 480;   // sprite row up to the goal tile, index 14
// The lowest picture is the last of the 14 bars: it starts at 512 + 22 * 13 = 798 and ends at 818,
// so a further bar would need a taller sheet.
constexpr int kSheetHeight = 830;  // backdrops to y 288, skin pictures below
// Has bits set above the 24 used for colours, so the white of the Walker's eyes still counts as a
// solid pixel.
constexpr Colour kClear = 0xFFFFFFFFu;  // "no pixel" in actor pictures
constexpr Colour kSky = RGB(150, 200, 240);
constexpr Colour kCream = RGB(250, 240, 210);
constexpr Colour kInk = RGB(40, 40, 70);
constexpr Colour kHighlight = RGB(255, 214, 80);
constexpr Colour kGreyInk = RGB(150, 150, 150);

void Fill(Surface& s, int x, int y, int w, int h, Colour c) { FillBox(s, x, y, x + w, y + h, c); }

void Frame(Surface& s, int x, int y, int w, int h, Colour c) {
  Fill(s, x, y, w, 1, c);
  Fill(s, x, y + h - 1, w, 1, c);
  Fill(s, x, y, 1, h, c);
  Fill(s, x + w - 1, y, 1, h, c);
}

// Tests the pixel's centre, hence the 0.5: a centre of 16 and a radius of 11 take in x 5 to 26,
// evenly on both sides.
bool InEllipse(int x, int y, double cx, double cy, double rx, double ry) {
  double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// An actor is a picture with transparent pixels: its sprite is black there
// and its mask white, so the masked copy shows the picture over the screen.
void PutActor(Surface& sheet, int index, const std::function<Colour(int, int)>& picture) {
  for (int y = 0; y < kTileSize; ++y)
    for (int x = 0; x < kTileSize; ++x) {
      Colour c = picture(x, y);
      bool solid = c != kClear;
      sheet.At(index * kTileSize + x, kSpriteY + y) = solid ? c : 0;
      sheet.At(index * kTileSize + x, kMaskY + y) = solid ? 0 : 0xFFFFFF;
    }
}

// The player: a round body with eyes on the facing side; legs by pose.
Colour Player(int x, int y, bool right, int pose, bool defeated) {
  Colour body = defeated ? RGB(160, 160, 170) : RGB(240, 140, 40);
  int eyeX = right ? 18 : 9;
  // The body is tested before the limbs, so legs and arms show only outside it. It ends at y 24
  // and the legs begin at y 25.
  if (InEllipse(x, y, 16, 14, 11, 11)) {
    bool eyeArea = x >= eyeX && x <= eyeX + 4 && y >= 9 && y <= 13;
    // Both diagonals of the 5x5 eye area, which makes a cross; the line below takes its two outer
    // columns as a pair of open eyes.
    if (defeated && eyeArea && (x - eyeX == y - 9 || x - eyeX == 13 - y)) return RGB(30, 30, 30);
    if (!defeated && eyeArea && (x == eyeX || x == eyeX + 4)) return RGB(30, 30, 30);
    return body;
  }
  // Distance of each leg from the middle: pose 1 puts them at x 10 and 22, pose 2 at 8 and 24, the
  // standing pose at 13 and 19.
  int spread = pose == 1 ? 6 : (pose == 2 ? 8 : 3);
  if (y >= 25 && (std::abs(x - (16 - spread)) <= 1 || std::abs(x - (16 + spread)) <= 1)) return RGB(90, 60, 40);
  if (pose == 2 && y >= 5 && y <= 9 && (x == 3 || x == 4 || x == 27 || x == 28)) return body;
  return kClear;
}

Colour Bouncer(int x, int y) {
  if (!InEllipse(x, y, 16, 16, 13, 13)) return kClear;
  if (InEllipse(x, y, 11, 11, 4, 4)) return RGB(255, 200, 255);
  return RGB(200, 40, 160);
}

Colour Walker(int x, int y, int frame, bool stomped) {
  if (stomped) return (y >= 24 && InEllipse(x, y, 16, 29, 14, 4)) ? RGB(40, 130, 50) : kClear;
  if (InEllipse(x, y, 16, 17, 12, 10)) {
    if ((x == 11 || x == 20) && y >= 13 && y <= 16) return RGB(255, 255, 255);
    return RGB(60, 170, 70);
  }
  // The second frame moves both legs inwards by 3, from x 9 and 22 to 12 and 19.
  int offset = frame == 0 ? 0 : 3;
  if (y >= 26 && (std::abs(x - (9 + offset)) <= 1 || std::abs(x - (22 - offset)) <= 1)) return RGB(30, 90, 40);
  return kClear;
}

void PutActors(Surface& sheet) {
  // Indices 0 to 2 face left and 3 to 5 right, each in poses 0 to 2: index 4 is pose 1 facing
  // right. Capturing i by reference is fine because PutActor has finished with the picture when it
  // returns.
  for (int i = 0; i < 6; ++i)
    PutActor(sheet, i, [&](int x, int y) { return Player(x, y, i >= 3, i % 3, false); });
  PutActor(sheet, 6, [](int x, int y) { return Player(x, y, true, 2, true); });
  PutActor(sheet, 7, Bouncer);
  PutActor(sheet, 8, [](int x, int y) { return Walker(x, y, 0, false); });
  PutActor(sheet, 9, [](int x, int y) { return Walker(x, y, 1, false); });
  PutActor(sheet, 10, [](int x, int y) { return Walker(x, y, 0, true); });
}

// The light specks make a shift of the tile visible; a plain colour would look the same at every
// scroll offset.
Colour SkyTile(int x, int y) { return ((x * 7 + y * 13) % 29 == 0) ? RGB(190, 225, 250) : kSky; }

void PutTiles(Surface& sheet) {
  for (int y = 0; y < kTileSize; ++y)
    for (int x = 0; x < kTileSize; ++x) {
      sheet.At(kSheetTileFloor * kTileSize + x, y) = SkyTile(x, y);
      // Two courses of bricks: the upright joint is at x 0 in the upper half and at x 16 in the
      // lower, and the pattern continues across neighbouring tiles.
      bool mortar = y % 16 == 0 || (x + (y / 16) * 16) % 32 == 0;
      sheet.At(kSheetTileWall * kTileSize + x, y) = mortar ? RGB(220, 200, 170) : RGB(160, 90, 50);
      bool spike = y >= 14 && (31 - y) >= 2 * std::abs(x % 8 - 4);
      sheet.At(kSheetTileHazard * kTileSize + x, y) = spike ? RGB(210, 40, 40) : SkyTile(x, y);
      Colour goal = SkyTile(x, y);
      if (x == 8 && y >= 4) goal = RGB(90, 70, 50);
      // A pennant widest at y 10, where it covers x 9 to 25; at y 4 only x 9 to 13 remain.
      if (x > 8 && y >= 4 && y < 16 && x - 8 < 18 - 2 * std::abs(y - 10)) goal = RGB(250, 220, 30);
      sheet.At(kSheetTileGoal * kTileSize + x, y) = goal;
    }
}

// The two style-1 backdrops: a night sky over hills, and a green one.
void PutBackdrops(Surface& sheet, TextRenderer& text) {
  for (int y = 0; y < kViewSize; ++y)
    for (int x = 0; x < kViewSize; ++x) {
      int hill = 150 + static_cast<int>(18 * std::sin(x / 20.0)) + static_cast<int>(8 * std::sin(x / 7.0));
      Colour title = y > hill ? RGB(40, 90 + (y - hill), 50)
                              : RGB(20 + y / 4, 20 + y / 5, 80 + y / 2);
      if (y < hill && (x * 31 + y * 17) % 97 == 0) title = RGB(255, 255, 220);
      sheet.At(kTitlePictureX + x, kMenuPictureY + y) = title;
      sheet.At(kOptionsPictureX + x, kMenuPictureY + y) = RGB(30 + y / 6, 110 + y / 4, 60 + x / 8);
    }
  // The captions come after the pixel loop, which would paint over them. The black copy, 2 pixels
  // right and down, goes first and becomes the shadow.
  text.Draw(sheet, kTitlePictureX + 30, kMenuPictureY + 26, 18, RGB(0, 0, 0), "Backdrop Hills");
  text.Draw(sheet, kTitlePictureX + 28, kMenuPictureY + 24, 18, RGB(255, 230, 120), "Backdrop Hills");
  text.Draw(sheet, kOptionsPictureX + 46, kMenuPictureY + 40, 14, RGB(230, 255, 230), "settings");
}

// Skin pictures. Both menus share one geometry: a 200x190 panel at (12,17)
// of the screen whose rows lie at (52, 83 + 22 * row), 150x20 each; the
// bars that replace a row lie one under the other from (0,512).
constexpr int kPanelW = 200, kPanelH = 190, kBarW = 150, kBarH = 20;
// Panel corner (12,17) plus (40,66) gives the first row's screen place (52,83).
constexpr int kBarRowX = 40, kBarRowY = 66;  // first row inside the panel

struct BarLook {
  int slot;
  const char* label;
  bool highlighted;
  bool grey;
};
// A bar's place on the sheet follows its position in this array, not its slot number: slot 10 is
// entry 7, at y 512 + 22 * 7 = 666. Inserting an entry moves every later bar down by 22.
constexpr BarLook kBars[] = {
    {2, "START", true, false},        {3, "LOAD", false, true},        {4, "LOAD", true, true},
    {5, "LOAD", true, false},         {6, "OPEN", true, false},        {7, "OPTION", true, false},
    {8, "EXIT", true, false},         {10, "SOUND   OFF", false, false}, {11, "SOUND   OFF", true, false},
    {12, "SOUND   ON", true, false},  {13, "BGM     OFF", false, false}, {14, "BGM     OFF", true, false},
    {15, "BGM     ON", true, false},  {16, "OK", true, false},
};

void PutBar(Surface& sheet, TextRenderer& text, int x, int y, const BarLook& look) {
  Fill(sheet, x, y, kBarW, kBarH, look.highlighted ? kHighlight : kCream);
  if (look.highlighted) Frame(sheet, x, y, kBarW, kBarH, kInk);
  std::string label = std::string(look.highlighted ? "> " : "  ") + look.label;
  text.Draw(sheet, x + 6, y + 2, 11, look.grey ? kGreyInk : kInk, label);
}

// Five rows is the most that fits: the fifth ends at 66 + 88 + 20 = 174 of 190, a sixth would end
// at 196.
void PutPanel(Surface& sheet, TextRenderer& text, int x, int y, const char* heading,
              std::initializer_list<const char*> rows) {
  Fill(sheet, x, y, kPanelW, kPanelH, kCream);
  Frame(sheet, x, y, kPanelW, kPanelH, kInk);
  Frame(sheet, x + 3, y + 3, kPanelW - 6, kPanelH - 6, kInk);
  text.Draw(sheet, x + 20, y + 16, 20, kInk, heading);
  int row = 0;
  for (const char* label : rows) {
    BarLook plain{0, label, false, false};
    PutBar(sheet, text, x + kBarRowX, y + kBarRowY + 22 * row, plain);
    ++row;
  }
}

void PutSkin(Surface& sheet, TextRenderer& text) {
  for (int y = 0; y < 224; ++y)
    for (int x = 0; x < 224; ++x)
      sheet.At(x, 288 + y) = ((x + y) / 12) % 2 ? RGB(30, 90, 100) : RGB(40, 110, 120);
  PutPanel(sheet, text, 224, 288, "Skin Castle", {"START", "LOAD", "OPEN", "OPTION", "EXIT"});
  // Starts where the first panel ends, 288 + 190 = 478.
  PutPanel(sheet, text, 224, 478, "Settings", {"SOUND   ON", "BGM     ON", "OK"});
  int b = 0;
  for (const BarLook& look : kBars) {
    PutBar(sheet, text, 0, 512 + 22 * b, look);
    ++b;
  }
}

}  // namespace

Surface MakeFixtureSheet() {
  Surface sheet(kSheetWidth, kSheetHeight);
  TextRenderer text;
  PutActors(sheet);
  PutTiles(sheet);
  PutBackdrops(sheet, text);
  PutSkin(sheet, text);
  return sheet;
}

void WriteBmp(const std::string& path, const Surface& picture) { qvtest::WriteFile(path, qvtest::BmpBytes(picture)); }

void WriteFixtureGames(const std::string& dir) {
  for (const char* name : {kTextGame, kBackdropGame, kSkinGame})
    qvtest::WriteFile(dir + "/" + name, qvtest::ReadFile(qvtest::FixturesDir() + "/" + name));
  WriteBmp(dir + "/" + kSheetFile, MakeFixtureSheet());
}

// A start-up load has happened: the program's start values, every key ready.
Screen::Screen(HeadlessScript script) : qvtest::TestGame(std::move(script)) { StartAsLoaded(); }

const std::string& GamesDir() {
  // Initialised once, on the first call. All tests of the program share these files, so one that
  // changed them would affect those run after it.
  static const std::string dir = [] {
    std::string d = qvtest::MakeTempDir();
    WriteFixtureGames(d);
    return d;
  }();
  return dir;
}

// Reports nothing back; a test that depends on the game checks gameLoaded afterwards.
void Screen::Load(const std::string& gameFile) { LoadGameFile(*game, GamesDir() + "/" + gameFile); }

std::string Screen::SavePath() { return SaveFilePath(*game); }

// The content only has to exist for the title to offer Load. Choosing Load then fails the save's
// checks, shows a message and stays on the title.
void Screen::MakeSaveFile() { qvtest::WriteFile(SavePath(), "not a real save"); }

}  // namespace screenstest
