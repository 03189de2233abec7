#include "screens/menu_drawing.h"

#include "core/rules.h"
#include "gfx/drawing.h"
#include "core/surface.h"

namespace qv {

// The 9 x 9 tiles from (m - 32, direction * m - 32), 32 apart, cover the
// 224 x 224 back buffer edge to edge; they are laid in one pass over it.
void DrawMenuBackground(Game& game, int direction) {
  int m = static_cast<int>(Mod(game.g.frameCount, kTileSize));
  int stripX = game.g.gameLoaded * kTileSize;
  FillTiled(game.picture1, game.picture4, stripX, 0, kTileSize, kTileSize, m, direction * m);
}

void DrawMenuStyle(Game& game, const MenuLooks& looks) {
  switch (game.g.menuStyle) {
    case 0:
      if (looks.textStyleOnly) looks.textStyleOnly(game);
      looks.items(game);
      break;
    case 1:
      Blit(game.picture1, 0, 0, kViewSize, kViewSize, game.picture3, looks.backdropX, kMenuPictureY);
      looks.items(game);
      break;
    case 2:
      looks.skin(game);
      break;
    default:
      break;  // an unknown style shows the background alone
  }
}

}  // namespace qv
