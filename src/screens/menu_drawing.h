// What the title and options menus draw alike: the moving background and the menu styles.
#pragma once

#include "core/game.h"

namespace qv {

// The tiled background behind both menus, moving one pixel a frame to the
// right and down (`direction` +1, title) or up (-1, options).
void DrawMenuBackground(Game& game, int direction);

// One menu's pictures for the styles a game may choose.
struct MenuLooks {
  int backdropX;                // the backdrop style copies the sheet's 224 x 224 area at (backdropX, 64)
  void (*textStyleOnly)(Game&);  // drawn before the items in the text style alone; may be null
  void (*items)(Game&);          // the text and backdrop styles
  void (*skin)(Game&);           // the skin style
};

// By menuStyle: 0 text, 1 backdrop, 2 skin; any other value adds nothing to the background.
void DrawMenuStyle(Game& game, const MenuLooks& looks);

}  // namespace qv
