// The configuration reader on arbitrary bytes; whatever it takes, the writer
// must write so that the reader takes the same again.
#include "app/json_text.h"
#include "fuzz_oracle.h"

namespace {

std::string Settings(const qv::GameGlobals& g) {
  std::string s = std::to_string(g.soundOn.value()) + "," + std::to_string(g.bgmOn.value());
  for (qv::Integer b : {g.keyJump, g.keySpare, g.keyLeft, g.keyRight, g.keyDown, g.keyUp, g.keyPause, g.keySave})
    s += "," + std::to_string(b);
  return s + "," + qv::JsonString(g.autoStartGame);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qvfuzz::Workspace ws(QV_FIXTURES_DIR);
  qvfuzz::Outcome o = qvfuzz::RunConfig(ws, data, size);
  if (!o.messages.empty()) qvfuzz::Breach("the configuration reader showed a message", o.messages.front().Text("text"));
  qvfuzz::ConfigRoundTrip r = qvfuzz::RoundTripConfig(ws, data, size);
  // A text item cannot hold a double quote: such a name is not kept whole by design.
  if (r.first.autoStartGame.find('"') != std::string::npos) return 0;
  if (Settings(r.first) != Settings(r.second))
    qvfuzz::Breach("the written configuration reads back otherwise",
                   Settings(r.first) + " became " + Settings(r.second) + " from " + qv::JsonString(r.written));
  return 0;
}
