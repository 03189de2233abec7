// quorvelin --export-web: a static site that plays one game, and the same site as a ZIP
// beside it, ready for a web server or a game hosting site.
#pragma once

#include <cstdio>
#include <string>

namespace qv {

// The built page's folder (scripts/build-web.sh), beside the build's program or installed;
// empty when there is none.
std::string FindWebSite();

// Writes the site for `game` (a .qvg, or an archive standing for its first game) from the built
// page in `site` into `outDir`, which must be new or empty, and `outDir`.zip, which must be new.
// The status: 0, or 1 with the reason on `err`.
int ExportWebSite(const std::string& game, const std::string& outDir, const std::string& site, std::FILE* err);

}  // namespace qv
