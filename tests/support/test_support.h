// Helpers shared by the test programs.
#pragma once

#include <string>

#include "gfx/surface.h"

namespace qvtest {

// A fresh folder under the system temp folder, removed at exit of the test program.
std::string MakeTempDir();
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);
std::string SourceDir();   // the repository
std::string FixturesDir(); // tests/fixtures
// The bytes of a 24-bit bottom-up BMP file of the picture.
std::string BmpBytes(const qv::Surface& picture);

}  // namespace qvtest
