// The text conversions through the C library's iconv.
#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/text_codec.h"

namespace qv {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Owns one iconv descriptor for its lifetime. iconv_open reports failure as -1 rather than null,
// so that is the value tested before use and before closing.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts `in`; at a sequence with no form, `onBad` is given the rest of
  // the input and returns how many bytes to skip (0 stops the conversion).
  template <class OnBad>
  bool Run(const std::string& in, std::string& out, OnBad onBad) {
    out.clear();
    if (!ok()) return false;
    // Null arguments return the descriptor to its initial state, so nothing carries over from an
    // earlier run.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      // Appended before the result is looked at, because iconv may have converted part of the
      // input before it failed.
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1)) continue;
      // The buffer was merely full; src has already moved on, so the next round continues with an
      // empty buffer.
      if (errno == E2BIG) continue;
      size_t skip = onBad(src, srcLeft, out);
      if (skip == 0) return false;
      // A character cut off at the end may ask for 3 bytes when 1 is left, and srcLeft would wrap
      // round.
      skip = std::min(skip, srcLeft);
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(const std::string& bytes, bool* exact) {
  Converter conv("UTF-8", "CP932");
  std::string out;
  bool clean = true;
  const bool ran = conv.Run(bytes, out, [&clean](const char*, size_t, std::string& o) {
    clean = false;
    o += kReplacement;
    return size_t{1};
  });
  // Also false when the converter could not be opened, in which case the text is empty.
  if (exact) *exact = ran && clean;
  return out;
}

bool Utf8ToCp932(const std::string& utf8, std::string& out) {
  Converter conv("CP932", "UTF-8");
  // Stops at the first character without a CP932 form; `out` then holds only what came before it.
  return conv.Run(utf8, out, [](const char*, size_t, std::string&) { return size_t{0}; });
}

std::string Utf8ToCp932Lossy(const std::string& utf8) {
  Converter conv("CP932", "UTF-8");
  std::string out;
  conv.Run(utf8, out, [](const char* rest, size_t, std::string& o) {
    o += '?';
    // Skips the whole character, so a three-byte one leaves a single '?'.
    return Utf8SequenceLength(static_cast<unsigned char>(*rest));
  });
  return out;
}

}  // namespace qv
