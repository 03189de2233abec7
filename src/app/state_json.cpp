#include "app/state_json.h"

#include <cstdio>

#include "core/keys.h"
#include "platform/headless/headless_platform.h"

namespace qv {

namespace {

class JsonObject {
 public:
  explicit JsonObject(long turn) { out_ = "{\"turn\":" + std::to_string(turn) + ",\"state\":true"; }
  void Num(const char* name, long long v) { Key(name); out_ += std::to_string(v); }
  void Real(const char* name, double v) { Key(name); out_ += RealText(v); }
  void Text(const char* name, const std::string& v) { Key(name); out_ += JsonString(v); }
  void Var(const char* name, const Variant& v) {
    Key(name);
    if (v.type == Variant::Str) out_ += JsonString(v.text);
    else if (v.IsNumeric()) out_ += RealText(v.number);
    else out_ += "null";
  }
  template <class F>
  void Array(const char* name, long last, F item) {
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
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
  }

 private:
  void Key(const char* name) { out_ += ",\""; out_ += name; out_ += "\":"; }
  std::string out_;
};

}  // namespace

std::string StateJson(const Game& game, long turn, const std::string& caption, bool withMap) {
  const GameGlobals& g = game.g;
  JsonObject o(turn);
  o.Num("mode", g.mode);
  o.Num("frameCount", g.frameCount);
  {
    std::string locks = "{";
    for (int vk = 0; vk < kKeyCodes; ++vk) {
      if (g.keyReadyFrame[vk] == kKeyLockStart) continue;
      if (locks.size() > 1) locks += ',';
      locks += "\"" + std::to_string(vk) + "\":" + std::to_string(g.keyReadyFrame[vk]);
    }
    o.Raw("keyReadyFrame", locks + "}");
  }
  o.Num("menuCursor", g.menuCursor);
  o.Num("resultStartFrame", g.resultStartFrame);
  o.Num("bandHalfHeight", g.bandHalfHeight);
  o.Num("fadeStep", g.fadeStep);
  o.Num("saveShownUntil", g.saveShownUntil);
  o.Num("soundOn", g.soundOn.value());
  o.Num("bgmOn", g.bgmOn.value());
  o.Num("keyJump", g.keyJump);
  o.Num("keySpare", g.keySpare);
  o.Num("keyLeft", g.keyLeft);
  o.Num("keyRight", g.keyRight);
  o.Num("keyDown", g.keyDown);
  o.Num("keyUp", g.keyUp);
  o.Num("keyPause", g.keyPause);
  o.Num("keySave", g.keySave);
  o.Text("autoStartGame", g.autoStartGame);
  o.Num("gameLoaded", g.gameLoaded);
  o.Text("gameFolder", g.gameFolder);
  o.Text("gameTitle", g.gameTitle);
  o.Num("timeLimit", g.timeLimit);
  o.Num("walkPeriod", g.walkPeriod);
  o.Text("jumpSound", g.jumpSound);
  o.Text("stompSound", g.stompSound);
  o.Text("clearSound", g.clearSound);
  o.Text("missSound", g.missSound);
  o.Text("cursorSound", g.cursorSound);
  o.Text("decideSound", g.decideSound);
  o.Num("menuStyle", g.menuStyle);
  o.Array("palette", kPaletteSize - 1, [&](long i) { return std::to_string(g.palette[i]); });
  o.Num("maxRunSpeed", g.maxRunSpeed);
  o.Num("maxFallSpeed", g.maxFallSpeed);
  o.Num("jumpSpeed", g.jumpSpeed);
  o.Num("stompBounce", g.stompBounce);
  o.Var("mapLastRow", g.mapLastRow);
  o.Num("mapLastCol", g.mapLastCol);
  o.Num("startX", g.startX);
  o.Num("startY", g.startY);
  o.Num("playerX", g.playerX);
  o.Num("playerY", g.playerY);
  o.Num("playerVX", g.playerVX);
  o.Num("playerVY", g.playerVY);
  o.Num("airborne", g.airborne.value());
  o.Num("walking", g.walking);
  o.Num("facing", g.facing);
  o.Num("pose", g.pose);
  o.Num("playerFrame", g.playerFrame);
  o.Num("timeLeft", g.timeLeft);
  o.Num("bouncerLast", g.bouncerLast);
  long bl = std::min<long>(g.bouncerLast, kBouncerCount - 1);
  o.Array("bouncerAlive", bl, [&](long i) { return std::to_string(g.bouncerAlive[i]); });
  o.Array("bouncerX", bl, [&](long i) { return std::to_string(g.bouncerX[i]); });
  o.Array("bouncerY", bl, [&](long i) { return std::to_string(g.bouncerY[i]); });
  o.Array("bouncerDX", bl, [&](long i) { return std::to_string(g.bouncerDX[i]); });
  o.Array("bouncerDY", bl, [&](long i) { return std::to_string(g.bouncerDY[i]); });
  o.Num("walkerLast", g.walkerLast);
  long wl = std::min<long>(g.walkerLast, kWalkerCount - 1);
  o.Array("walkerState", wl, [&](long i) { return std::to_string(g.walkerState[i]); });
  o.Array("walkerX", wl, [&](long i) { return std::to_string(g.walkerX[i]); });
  o.Array("walkerY", wl, [&](long i) { return std::to_string(g.walkerY[i]); });
  o.Array("walkerSpeed", wl, [&](long i) { return JsonObject::RealText(g.walkerSpeed[i]); });
  o.Array("walkerFrame", wl, [&](long i) { return std::to_string(g.walkerFrame[i]); });
  o.Num("bgmLoaded", g.bgmLoaded);
  o.Num("bgmLengthMs", g.bgmLengthMs);
  o.Num("mciReply", g.mciReply);
  if (withMap) {
    o.Array("tileMap", static_cast<long>(g.tileMap.rows()) - 1, [&](long r) {
      std::string row = "[";
      for (long c = 0; c < g.tileMap.cols(); ++c) {
        if (c) row += ',';
        row += std::to_string(g.tileMap(r, c));
      }
      return row + "]";
    });
  }
  o.Text("caption", caption);
  return o.Finish();
}

}  // namespace qv
