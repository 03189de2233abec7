// The text conversions of the web build, whose C library has no code page 932 converter.
#include "platform/codec/cp932_table_codec.h"
#include "platform/text_codec.h"

namespace qv {

std::string Cp932ToUtf8(const std::string& bytes, bool* exact) { return TableCp932ToUtf8(bytes, exact); }

bool Utf8ToCp932(const std::string& utf8, std::string& out) { return TableUtf8ToCp932(utf8, out, false); }

std::string Utf8ToCp932Lossy(const std::string& utf8) {
  std::string out;
  TableUtf8ToCp932(utf8, out, true);
  return out;
}

}  // namespace qv
