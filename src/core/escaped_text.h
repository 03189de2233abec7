// Text from outside files made safe to print: control characters written as escapes.
#pragma once

#include <string>
#include <string_view>

namespace qv {

// `text` with its control characters (C0, DEL and the C1 range, as UTF-8) written
// as \n, \r, \t or \u00XX, so a name from a file cannot drive the terminal. For
// JSON, `"` and `\` are escaped too; a terminal's text also writes each byte that
// is not part of well-formed UTF-8 as \xNN.
enum class EscapeFor { Terminal, Json };
std::string EscapedText(std::string_view text, EscapeFor target = EscapeFor::Terminal);

}  // namespace qv
