// The face for the program's texts on Windows: the IPA P Gothic file that
// comes with the program, the one fontconfig picks on the desktop, so the
// frames are the same pixels.
#include "platform/common/face_lookup.h"
#include "platform/windows/win32_host.h"

namespace qv {

std::vector<FaceLocation> CandidateFaces(bool all) {
  (void)all;
  std::string exe = Win32ExecutablePath();
  std::string folder = exe.substr(0, exe.rfind('/'));
  return {FaceLocation{folder + "/fonts/ipagp.ttf", 0}};
}

}  // namespace qv
