// Code page 932 by a table made from glibc's iconv (tools/make-cp932-table.py), for the builds
// whose C library cannot convert it. It gives exactly what the iconv codec gives.
#pragma once

#include <string>

namespace qv {

// Undecodable bytes become U+FFFD, one for each byte skipped; `exact` tells whether there were none.
std::string TableCp932ToUtf8(const std::string& bytes, bool* exact);
// False when some character has no form (or the UTF-8 is broken); `lossy` writes '?' for such a
// character instead and goes on.
bool TableUtf8ToCp932(const std::string& utf8, std::string& out, bool lossy);

}  // namespace qv
