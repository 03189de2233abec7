// Where the face for the program's text is: fontconfig's choice on Linux, the face shipped
// beside the program elsewhere.
#pragma once

#include <string>
#include <vector>

namespace qv {

struct FaceLocation {
  std::string file;  // empty when no usable face was found
  int index = 0;
};

// Faces for Japanese sans-serif text, best first: the first choice alone, or every face known
// in order of preference when `all`.
std::vector<FaceLocation> CandidateFaces(bool all);

}  // namespace qv
