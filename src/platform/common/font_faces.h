// Where the face for the program's texts is: found by fontconfig on the
// desktop, the one beside the program on Windows (the same IPA P Gothic file).
#pragma once

#include <string>
#include <vector>

namespace qv {

struct FaceLocation {
  std::string file;  // empty when no usable face was found
  int index = 0;
};

// Faces for Japanese sans-serif text, best first: the platform's first choice
// alone, or every face it knows in order of preference when `all`.
std::vector<FaceLocation> CandidateFaces(bool all);

}  // namespace qv
