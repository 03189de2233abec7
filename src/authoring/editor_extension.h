// The extension block's items as the panel lists them: where each stands in
// the bytes after the map, so an edit rewrites that item alone.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "authoring/editor_file.h"

namespace qv {

struct ExtensionField {
  std::string label;    // e.g. "Colour 3 green", "Jump speed"
  enum Kind { Number, Lane, Text } kind = Number;  // Lane: a colour lane, 0..255
  size_t begin = 0, end = 0;  // the item's bytes in GameDocument::Rest()
  std::string value;          // as UTF-8
  // The custom flag, the menu style and the skin keyword decide which items
  // follow them, so they are shown but not edited here.
  bool editable = true;
  // What the item sets in a game: a colour lane (slot = colour * 3 + lane), a
  // physics value (0..3), a menu sound (0..1) or a skin rectangle's part (rect * 6 + part).
  enum Role { Fixed, ColourLane, Physics, Sound, Skin } role = Fixed;
  int slot = 0;
};

// The items of the block in the loader's order, as far as the file holds them; none without a block.
std::vector<ExtensionField> ReadExtension(const GameDocument& doc);

// The bytes after the map with field `index` set to `utf8`; nullopt and `problem` set when the value
// does not fit the item (a number out of range, a quote in a text).
// The block's values as they stand put into a game loaded from the saved file,
// so a play-test and the checker see the unsaved edits.
void TakeExtensionItems(GameGlobals& g, const GameDocument& doc);

std::optional<std::string> WithExtensionField(const GameDocument& doc, int index, const std::string& utf8,
                                              std::string& problem);

}  // namespace qv
