#include "platform/common/face_lookup.h"

#include <fontconfig/fontconfig.h>

namespace qv {

namespace {

// The file and index of a face in a fontconfig pattern, when it names one.
bool FaceFileOf(FcPattern* font, FaceLocation& out) {
  FcChar8* file = nullptr;
  int index = 0;
  if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return false;
  if (FcPatternGetInteger(font, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  out = {reinterpret_cast<const char*>(file), index};
  return true;
}

}  // namespace

// fontconfig's choice alone, or every face it knows in order of preference.
std::vector<FaceLocation> CandidateFaces(bool all) {
  std::vector<FaceLocation> faces;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return faces;
  // The proportional gothic face first: menu texts were laid out for a
  // proportional font and run off the edge in a fixed-pitch one.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAPGothic,sans-serif:lang=ja"));
  if (pattern) {
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FaceLocation face;
    if (!all) {
      if (FcPattern* match = FcFontMatch(config, pattern, &result)) {
        if (FaceFileOf(match, face)) faces.push_back(face);
        FcPatternDestroy(match);
      }
    } else if (FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
      for (int i = 0; i < sorted->nfont; ++i) {
        if (FaceFileOf(sorted->fonts[i], face)) faces.push_back(face);
      }
      FcFontSetDestroy(sorted);
    }
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return faces;
}

}  // namespace qv
