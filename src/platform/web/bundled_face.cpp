// The face of the web build: IPA P Gothic, the face fontconfig picks on the desktop, shipped
// with the page (in its file system under /fonts) or, for the Node tool, read where Debian
// installs it.
#include <cstdlib>

#include "platform/common/face_lookup.h"

namespace qv {

std::vector<FaceLocation> CandidateFaces(bool all) {
  std::vector<FaceLocation> faces;
  if (const char* chosen = std::getenv("QV_FONT")) faces.push_back({chosen, 0});
  faces.push_back({"/fonts/ipagp.ttf", 0});
  faces.push_back({"/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", 0});
  if (!all) faces.resize(1);
  return faces;
}

}  // namespace qv
