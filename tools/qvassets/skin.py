"""Menu skins: whole-screen pictures of each menu state are composed first,
then every slot takes its rectangle out of the state it stands for, so the
pieces fit seamlessly whatever order the program copies them in."""

SLOT_COUNT = 17


class SkinPacker:
    """Places slot pictures on the sheet in columns below the mask row and
    records each slot's rectangle (srcX, srcY, dstX, dstY, width, height)."""

    def __init__(self, sheet_image, left=0, top=64):
        self.sheet = sheet_image
        self.top = top
        self.x = left
        self.y = top
        self.column_width = 0
        self.rects = [None] * SLOT_COUNT

    def add(self, slot, screen, x, y, w, h):
        if self.y + h > self.sheet.height:
            self.x += self.column_width
            self.y = self.top
            self.column_width = 0
        if self.x + w > self.sheet.width:
            raise ValueError(f"slot {slot} does not fit on the sheet")
        self.sheet.paste(screen.crop(x, y, w, h), self.x, self.y)
        self.rects[slot] = (self.x, self.y, x, y, w, h)
        self.y += h
        self.column_width = max(self.column_width, w)

    def all_rects(self):
        missing = [n for n, r in enumerate(self.rects) if r is None]
        if missing:
            raise ValueError(f"skin slots {missing} have no picture")
        return list(self.rects)
