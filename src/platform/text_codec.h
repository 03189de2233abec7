// Conversions between code page 932, which game files and the configuration
// were written in, and the UTF-8 the program works in. Each platform links
// one implementation of them.
#pragma once

#include <string>

namespace qv {

// Undecodable bytes become U+FFFD; `exact`, when given, tells whether there were none.
std::string Cp932ToUtf8(const std::string& bytes, bool* exact = nullptr);
bool Utf8ToCp932(const std::string& utf8, std::string& out);  // false when some character has no form
std::string Utf8ToCp932Lossy(const std::string& utf8);        // a character with no form becomes '?'
bool IsUtf8(const std::string& bytes);                         // well-formed UTF-8 (ASCII is)

}  // namespace qv
