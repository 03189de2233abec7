// The pictures and text every platform shares: picture files through the
// size-checked loader, text through FreeType.
#pragma once

#include "platform/common/text_renderer.h"
#include "platform/files.h"
#include "platform/pictures.h"

namespace qv {

class CommonPictures : public Pictures {
 public:
  // Picture files are read through `files`, which must outlive this.
  explicit CommonPictures(Files& files) : files_(&files) {}
  void UseFiles(Files& files) { files_ = &files; }
  void Reset() { text_.Reset(); }  // drops the font and its glyph cache

  void LoadPicture(const std::string& path, Surface& out) override;
  void DrawText(Surface& dest, int x, int y, int sizePoints, Colour colour, const std::string& utf8) override {
    text_->Draw(dest, x, y, sizePoints, colour, utf8);
  }
  void DrawOutlinedText(Surface& dest, int x, int y, int sizePoints, Colour outline, Colour fill,
                        const std::string& utf8) override {
    text_->DrawOutlined(dest, x, y, sizePoints, outline, fill, utf8);
  }

 private:
  Files* files_;
  LazyTextRenderer text_;
};

}  // namespace qv
