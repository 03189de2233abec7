#include "data/item_text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace qv {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t Utf8SequenceLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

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
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char buffer[4096];
    while (srcLeft > 0) {
      char* dst = buffer;
      size_t dstLeft = sizeof buffer;
      size_t r = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      out.append(buffer, static_cast<size_t>(dst - buffer));
      if (r != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      size_t skip = onBad(src, srcLeft, out);
      if (skip == 0) return false;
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

bool IsAscii(const std::string& bytes) {
  // Eight bytes at a time: a whole map file is tested on every load.
  const char* p = bytes.data();
  size_t n = bytes.size(), i = 0;
  uint64_t high = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    high |= word;
  }
  for (; i < n; ++i) high |= static_cast<unsigned char>(p[i]);
  return (high & 0x8080808080808080ull) == 0;
}

bool IsValidUtf8(const std::string& bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size(), i = 0;
  while (i < n) {
    unsigned char c = s[i];
    if (c < 0x80) { ++i; continue; }
    size_t len;
    uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) return false;
    i += len;
  }
  return true;
}

std::string Cp932ToUtf8(const std::string& bytes) {
  Converter conv("UTF-8", "CP932");
  std::string out;
  conv.Run(bytes, out, [](const char*, size_t, std::string& o) {
    o += kReplacement;
    return size_t{1};
  });
  return out;
}

bool Utf8ToCp932(const std::string& utf8, std::string& out) {
  Converter conv("CP932", "UTF-8");
  return conv.Run(utf8, out, [](const char*, size_t, std::string&) { return size_t{0}; });
}

std::string Utf8ToCp932Lossy(const std::string& utf8) {
  Converter conv("CP932", "UTF-8");
  std::string out;
  conv.Run(utf8, out, [](const char* rest, size_t, std::string& o) {
    o += '?';
    return Utf8SequenceLength(static_cast<unsigned char>(*rest));
  });
  return out;
}

double ParseLeadingNumber(const char* p, size_t n) {
  double whole = 0, fraction = 0, scale = 1;
  bool negative = false, signSeen = false, digitSeen = false, pointSeen = false;
  for (size_t i = 0; i < n; ++i) {
    char c = p[i];
    if (IsBlank(c)) continue;
    if ((c == '-' || c == '+') && !signSeen && !digitSeen && !pointSeen) {
      signSeen = true;
      negative = c == '-';
    } else if (c >= '0' && c <= '9') {
      digitSeen = true;
      if (pointSeen) {
        scale /= 10;
        fraction += (c - '0') * scale;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else if (c == '.' && !pointSeen) {
      pointSeen = true;
    } else {
      break;
    }
    signSeen = true;  // a sign may only come first
  }
  double v = whole + fraction;
  return negative ? -v : v;
}

// ---- reader ----

ItemReader::ItemReader(std::string bytes) {
  if (bytes.compare(0, 3, kUtf8Bom) == 0) bytes.erase(0, 3);
  // ASCII reads the same in both encodings, so it needs no conversion.
  ascii_ = IsAscii(bytes);
  if (ascii_ || IsValidUtf8(bytes))
    text_ = std::move(bytes);
  else
    text_ = Cp932ToUtf8(bytes);
}

void ItemReader::ConsumeLineEnd() {
  if (pos_ >= text_.size()) return;
  if (text_[pos_] == '\r') {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
  } else if (text_[pos_] == '\n') {
    ++pos_;
  } else {
    return;
  }
  ++line_;
}

std::string ItemReader::ReadText() {
  readLine_ = line_;
  if (AtEnd()) Fail(kErrInputPastEnd);
  while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  std::string value;
  if (pos_ < text_.size() && text_[pos_] == '"') {
    size_t close = text_.find('"', pos_ + 1);
    if (close == std::string::npos) close = text_.size();
    value = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = std::min(close + 1, text_.size());
    // Whatever follows the closing quote up to the delimiter is dropped.
    while (pos_ < text_.size() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
  } else {
    size_t end = pos_;
    while (end < text_.size() && text_[end] != ',' && !IsLineEnd(text_[end])) ++end;
    size_t last = end;
    while (last > pos_ && IsBlank(text_[last - 1])) --last;
    value = text_.substr(pos_, last - pos_);
    pos_ = end;
  }
  if (pos_ < text_.size()) {
    if (text_[pos_] == ',') ++pos_;
    else ConsumeLineEnd();
  }
  return value;
}

Integer ItemReader::ReadInteger() { return Integer(ParseLeadingNumber(ReadText())); }

Byte ItemReader::ReadByte() { return Byte(ParseLeadingNumber(ReadText())); }

Boolean ItemReader::ReadBoolean() {
  std::string t = ReadText();
  if (t == "#TRUE#") return Boolean(true);
  if (t == "#FALSE#") return Boolean(false);
  // Other forms: a number counts by being non-zero; any other word is no Boolean.
  if (t.empty()) return Boolean(false);
  char c = t[0];
  if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') return Boolean(ParseLeadingNumber(t) != 0);
  Fail(kErrTypeMismatch);
}

Variant ItemReader::ReadVariant() {
  double v = ParseLeadingNumber(ReadText());
  if (v == std::trunc(v)) {
    if (v >= -32768 && v <= 32767) return Variant::OfInteger(static_cast<long long>(v));
    if (v >= INT32_MIN && v <= INT32_MAX) return Variant::OfLong(static_cast<long long>(v));
  }
  return Variant::OfDouble(v);
}

std::string ItemReader::ReadLine() { return std::string(ReadLineView()); }

std::string_view ItemReader::ReadLineView() {
  readLine_ = line_;
  if (AtEnd()) Fail(kErrInputPastEnd);
  const char* s = text_.data();
  size_t n = text_.size();
  const void* lf = std::memchr(s + pos_, '\n', n - pos_);
  size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - s) : n;
  if (const void* cr = std::memchr(s + pos_, '\r', end - pos_)) end = static_cast<size_t>(static_cast<const char*>(cr) - s);
  std::string_view value(s + pos_, end - pos_);
  pos_ = end;
  ConsumeLineEnd();
  return value;
}

size_t ItemReader::CountLinesLeft() const {
  const char* s = text_.data();
  size_t n = text_.size();
  if (pos_ >= n) return 0;
  // Every LF ends a line, and so does every CR not followed by an LF.
  size_t count = 0;
  for (size_t i = pos_; i < n;) {
    const void* hit = std::memchr(s + i, '\n', n - i);
    if (!hit) break;
    ++count;
    i = static_cast<size_t>(static_cast<const char*>(hit) - s) + 1;
  }
  for (size_t i = pos_; i < n;) {
    const void* hit = std::memchr(s + i, '\r', n - i);
    if (!hit) break;
    size_t at = static_cast<size_t>(static_cast<const char*>(hit) - s);
    if (at + 1 == n || s[at + 1] != '\n') ++count;
    i = at + 1;
  }
  if (!IsLineEnd(s[n - 1])) ++count;  // a last line without its line end
  return count;
}

// ---- writer ----

void ItemWriter::Separate() {
  if (!first_) line_ += ',';
  first_ = false;
}

void ItemWriter::Text(const std::string& utf8) {
  Separate();
  line_ += '"';
  line_ += utf8;
  line_ += '"';
}

void ItemWriter::Number(long long v) {
  Separate();
  line_ += NumberText(v);
}

void ItemWriter::Bool(Boolean b) {
  Separate();
  line_ += b ? "#TRUE#" : "#FALSE#";
}

std::string ItemWriter::Finish() {
  std::string record = line_ + "\r\n";
  std::string cp932;
  // Code page 932 bytes that also form valid UTF-8 would be read back as UTF-8, as other text.
  if (Utf8ToCp932(record, cp932) && (IsAscii(cp932) || !IsValidUtf8(cp932))) return cp932;
  return record;
}

}  // namespace qv
