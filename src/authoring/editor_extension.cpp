/*
 * Lists the items that follow the map in a game file, puts their values into a loaded game and
 * rewrites single items. ReadExtension is the base of the other two: it walks the bytes after the
 * map and gives each item its byte range, its decoded value and a role with a slot.
 * TakeExtensionItems turns role and slot back into a place in the game, while WithExtensionField
 * uses the byte range to splice in a new value. Slots are packed in the reader and unpacked in the
 * taker, so both must change together.
 */
#include "authoring/editor_extension.h"

#include <charconv>

#include "data/item_text.h"
#include "platform/text_codec.h"

namespace qv {

namespace {

constexpr int kColours = 7, kSkinRects = 17;
const char* const kColourRoles[kColours] = {"band", "outline", "text", "unavailable", "ON", "OFF", "background"};
const char* const kRectParts[6] = {"srcX", "srcY", "dstX", "dstY", "width", "height"};

}  // namespace

std::vector<ExtensionField> ReadExtension(const GameDocument& doc) {
  std::vector<ExtensionField> fields;
  fields.reserve(2 + 21 + 4 + 2 + 1 + 17 * 6);  // the block's most; `read` hands out pointers into it
  ItemReader in(doc.Rest(), ItemReader::Undecoded{});
  // The block counts as present only if its first line is exactly "16"; otherwise the list is
  // empty.
  if (in.AtEnd() || in.ReadLineView() != "16") return fields;
  // Items are read while the file has them: a block cut short lists what it holds.
  auto read = [&](const std::string& label, ExtensionField::Kind kind, ExtensionField::Role role = ExtensionField::Fixed,
                  int slot = 0) -> const ExtensionField* {
    // After the end of the file each further call returns null and adds nothing, so the loops
    // below can run on without checks of their own.
    if (in.AtEnd()) return nullptr;
    ItemSpan span;
    const std::string raw = in.ReadText(span);
    fields.push_back({label, kind, span.begin, span.end, in.Decode(raw), role != ExtensionField::Fixed, role, slot});
    return &fields.back();
  };
  const ExtensionField* custom = read("Custom flag", ExtensionField::Number);
  const ExtensionField* style = read("Menu style", ExtensionField::Number);
  if (!custom || !style) return fields;
  // Text that does not start as a number leaves `n` at 0, which opens neither of the optional
  // parts below.
  auto number = [](const std::string& s) {
    int n = 0;
    std::from_chars(s.data(), s.data() + s.size(), n);
    return n;
  };
  const int customFlag = number(custom->value), menuStyle = number(style->value);
  if (customFlag == 1) {
    const char* const lanes[3] = {"red", "green", "blue"};
    // Slots run colour by colour: colour 3 green is 3 * 3 + 1 = 10.
    for (int i = 0; i < kColours; ++i)
      for (int lane = 0; lane < 3; ++lane)
        read("Colour " + std::to_string(i) + " (" + kColourRoles[i] + ") " + lanes[lane], ExtensionField::Lane,
             ExtensionField::ColourLane, i * 3 + lane);
    const char* const physics[4] = {"Run speed", "Fall speed", "Jump speed", "Stomp bounce"};
    for (int i = 0; i < 4; ++i) read(physics[i], ExtensionField::Number, ExtensionField::Physics, i);
    read("Cursor sound", ExtensionField::Text, ExtensionField::Sound, 0);
    read("Decide sound", ExtensionField::Text, ExtensionField::Sound, 1);
  }
  if (menuStyle == 2) {
    const ExtensionField* keyword = read("Skin keyword", ExtensionField::Text);
    if (keyword && keyword->value == "Skin")
      for (int r = 0; r < kSkinRects; ++r)
        for (int part = 0; part < 6; ++part)
          read("Skin " + std::to_string(r) + " " + kRectParts[part], ExtensionField::Number, ExtensionField::Skin, r * 6 + part);
  }
  return fields;
}

// Items the block does not hold leave the game's values as they were. Fixed items match no case of
// the switch and so change nothing, even when they are numbers.
void TakeExtensionItems(GameGlobals& g, const GameDocument& doc) {
  for (const ExtensionField& f : ReadExtension(doc)) {
    if (f.role == ExtensionField::Sound) {
      (f.slot == 0 ? g.cursorSound : g.decideSound) = f.value;
      continue;
    }
    // Only plain whole numbers: anything else the loader read from the saved file stays as it read it.
    int n = 0;
    const char* end = f.value.data() + f.value.size();
    const auto [stop, error] = std::from_chars(f.value.data(), end, n);
    if (f.value.empty() || error != std::errc() || stop != end || n < -32768 || n > 32767) continue;
    switch (f.role) {
      case ExtensionField::ColourLane: {
        if (n < 0 || n > 255) break;
        Colour& c = g.palette[f.slot / 3];
        // Red is the lowest byte, then green, then blue. Slot 10 is palette entry 3 with a shift
        // of 8, so a value of 255 turns 0x112233 into 0x11FF33; the other lanes keep their bits.
        const int shift = (f.slot % 3) * 8;
        c = (c & ~(Colour(0xFF) << shift)) | (static_cast<Colour>(n) << shift);
        break;
      }
      case ExtensionField::Physics: {
        Integer* values[4] = {&g.maxRunSpeed, &g.maxFallSpeed, &g.jumpSpeed, &g.stompBounce};
        *values[f.slot] = static_cast<Integer>(n);
        break;
      }
      case ExtensionField::Skin: {
        // Slot 16 is rectangle 2, part 4, the width. The order of `parts` must match kRectParts,
        // which the reader counts by.
        SkinRect& r = g.skinRects[f.slot / 6];
        Integer* parts[6] = {&r.srcX, &r.srcY, &r.dstX, &r.dstY, &r.width, &r.height};
        *parts[f.slot % 6] = static_cast<Integer>(n);
        break;
      }
      default: break;
    }
  }
}

// Leaves `doc` as it is and returns the whole new text after the map. `index` counts the fields
// ReadExtension gives for this same document, so an edit of the flags or a cut block shifts it.
std::optional<std::string> WithExtensionField(const GameDocument& doc, int index, const std::string& utf8,
                                              std::string& problem) {
  const std::vector<ExtensionField> fields = ReadExtension(doc);
  if (index < 0 || index >= static_cast<int>(fields.size()) || !fields[static_cast<size_t>(index)].editable) {
    problem = "that item of the extension block is not edited here";
    return std::nullopt;
  }
  const ExtensionField& f = fields[static_cast<size_t>(index)];
  std::string bytes;
  if (f.kind == ExtensionField::Text) {
    if (utf8.find_first_of("\"\r\n") != std::string::npos) {
      problem = f.label + " cannot hold a quote or a line end";
      return std::nullopt;
    }
    std::string encoded;
    // Checked first because EncodeText would put '?' for such a character without a word.
    if (doc.encoding() == TextEncoding::Cp932 && !Utf8ToCp932(utf8, encoded)) {
      problem = f.label + " holds a character code page 932 lacks, which this file is written in";
      return std::nullopt;
    }
    bytes = "\"" + doc.EncodeText(utf8) + "\"";
  } else {
    long n = 0;
    const char* end = utf8.data() + utf8.size();
    const auto [stop, error] = std::from_chars(utf8.data(), end, n);
    const long low = f.kind == ExtensionField::Lane ? 0 : -32768, high = f.kind == ExtensionField::Lane ? 255 : 32767;
    // The whole text must be the number: "12a", " 12" and "+12" are refused, while "007" passes
    // and is written as "7".
    if (utf8.empty() || error != std::errc() || stop != end || n < low || n > high) {
      problem = f.label + " must be a whole number from " + std::to_string(low) + " to " + std::to_string(high);
      return std::nullopt;
    }
    bytes = std::to_string(n);
  }
  std::string rest = doc.Rest();
  // The range counts bytes of Rest(), so separators and neighbouring items stay byte for byte.
  rest.replace(f.begin, f.end - f.begin, bytes);
  return rest;
}

}  // namespace qv
