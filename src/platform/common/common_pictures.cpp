/*
 * Passes picture loads to the shared loader, with the Files set last.
 */
#include "platform/common/common_pictures.h"

#include "platform/common/picture_loader.h"

namespace qv {

void CommonPictures::LoadPicture(const std::string& path, Surface& out) { LoadPictureFile(*files_, path, out); }

}  // namespace qv
