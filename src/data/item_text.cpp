#include "data/item_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/wide_vectors.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QV_TEXT_AVX2 1
#endif

namespace qv {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Every LF ends a line, and so does every CR not followed by an LF.
size_t CountLineEndsOneByOne(const char* s, size_t n) {
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] == '\n') ++count;
    else if (s[i] == '\r' && (i + 1 == n || s[i + 1] != '\n')) ++count;
  }
  return count;
}

// The same with the C library's vectorised search, where 256-bit vectors are missing.
size_t CountLineEndsBySearch(const char* s, size_t n) {
  size_t count = 0;
  for (const char* at = s; const void* hit = std::memchr(at, '\n', static_cast<size_t>(s + n - at));) {
    ++count;
    at = static_cast<const char*>(hit) + 1;
  }
  for (const char* at = s; const void* hit = std::memchr(at, '\r', static_cast<size_t>(s + n - at));) {
    at = static_cast<const char*>(hit) + 1;
    if (at == s + n || *at != '\n') ++count;
  }
  return count;
}

size_t FindLineEndOneByOne(const char* s, size_t from, size_t n) {
  while (from < n && !IsLineEnd(s[from])) ++from;
  return from;
}

bool IsAsciiOneByOne(const char* p, size_t n) {
  // Eight bytes at a time.
  size_t i = 0;
  uint64_t high = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, p + i, 8);
    high |= word;
  }
  for (; i < n; ++i) high |= static_cast<unsigned char>(p[i]);
  return (high & 0x8080808080808080ull) == 0;
}

#if defined(QV_TEXT_AVX2)
// A whole map file is scanned on every load, so these passes use 256-bit
// vectors where the processor has them (chosen at run time).
constexpr size_t kWideStep = 64;  // two vectors

__attribute__((target("avx2"))) bool IsAsciiWide(const char* p, size_t n) {
  constexpr size_t kBlock = 4096;  // stop soon after the first non-ASCII byte
  size_t i = 0;
  while (i + kWideStep <= n) {
    __m256i high = _mm256_setzero_si256();
    const size_t blockEnd = std::min(n, i + kBlock);
    for (; i + kWideStep <= blockEnd; i += kWideStep) {
      high = _mm256_or_si256(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)));
      high = _mm256_or_si256(high, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)));
    }
    if (_mm256_movemask_epi8(high) != 0) return false;
  }
  return IsAsciiOneByOne(p + i, n - i);
}

__attribute__((target("avx2"))) inline __m256i Load(const char* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Lane sums of byte counters, before they can wrap.
__attribute__((target("avx2"))) inline size_t SumBytes(__m256i counts) {
  const __m256i sums = _mm256_sad_epu8(counts, _mm256_setzero_si256());
  return static_cast<size_t>(_mm256_extract_epi64(sums, 0) + _mm256_extract_epi64(sums, 1) +
                             _mm256_extract_epi64(sums, 2) + _mm256_extract_epi64(sums, 3));
}

// LFs are counted in byte counters and `high` gathers every byte's top bit;
// CRs are rare (one a line at most in usual files), so each is looked at on
// its own. A true comparison is -1, so subtracting it counts one.
__attribute__((target("avx2,bmi"))) size_t CountLineEndsWide(const char* s, size_t n, bool* ascii) {
  constexpr size_t kStepsPerSum = 255;  // a byte counter holds 255
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  __m256i high = _mm256_setzero_si256();
  size_t count = 0, i = 0;
  while (i + kWideStep <= n) {
    __m256i endsA = _mm256_setzero_si256(), endsB = _mm256_setzero_si256();
    const size_t stop = i + std::min((n - i) / kWideStep, kStepsPerSum) * kWideStep;
    for (; i < stop; i += kWideStep) {
      const __m256i a = Load(s + i), b = Load(s + i + 32);
      high = _mm256_or_si256(high, _mm256_or_si256(a, b));
      endsA = _mm256_sub_epi8(endsA, _mm256_cmpeq_epi8(a, lf));
      endsB = _mm256_sub_epi8(endsB, _mm256_cmpeq_epi8(b, lf));
      const __m256i crA = _mm256_cmpeq_epi8(a, cr), crB = _mm256_cmpeq_epi8(b, cr);
      const __m256i anyCr = _mm256_or_si256(crA, crB);
      if (_mm256_testz_si256(anyCr, anyCr)) continue;
      uint64_t crs = static_cast<uint32_t>(_mm256_movemask_epi8(crA)) |
                     static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(crB))) << 32;
      for (; crs != 0; crs &= crs - 1) {
        const size_t at = i + static_cast<size_t>(__builtin_ctzll(crs));
        if (at + 1 == n || s[at + 1] != '\n') ++count;  // a CR that no LF follows
      }
    }
    count += SumBytes(endsA) + SumBytes(endsB);
  }
  if (ascii) *ascii = _mm256_testz_si256(high, _mm256_set1_epi8(static_cast<char>(0x80))) && IsAsciiOneByOne(s + i, n - i);
  return count + CountLineEndsOneByOne(s + i, n - i);
}

__attribute__((target("avx2,bmi"))) size_t FindLineEndWide(const char* s, size_t from, size_t n) {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  for (; from + kWideStep <= n; from += kWideStep) {
    const __m256i a = Load(s + from), b = Load(s + from + 32);
    const __m256i endsA = _mm256_or_si256(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(a, cr));
    const __m256i endsB = _mm256_or_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(b, cr));
    if (_mm256_testz_si256(_mm256_or_si256(endsA, endsB), _mm256_or_si256(endsA, endsB))) continue;
    const uint64_t ends = static_cast<uint32_t>(_mm256_movemask_epi8(endsA)) |
                          static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(endsB))) << 32;
    return from + static_cast<size_t>(__builtin_ctzll(ends));
  }
  return FindLineEndOneByOne(s, from, n);
}
#endif

// Line ends in s[0, n), a CR at n - 1 counting as one; with `ascii`, also
// whether every byte is ASCII, in the same pass.
size_t CountLineEnds(const char* s, size_t n, bool* ascii = nullptr) {
#if defined(QV_TEXT_AVX2)
  if (HasWideVectors()) return CountLineEndsWide(s, n, ascii);
#endif
  if (ascii) *ascii = IsAsciiOneByOne(s, n);
  return CountLineEndsBySearch(s, n);
}

// The first CR or LF at or after `from`, else n.
size_t FindLineEnd(const char* s, size_t from, size_t n) {
#if defined(QV_TEXT_AVX2)
  if (HasWideVectors()) return FindLineEndWide(s, from, n);
#endif
  const void* lf = std::memchr(s + from, '\n', n - from);
  size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - s) : n;
  if (const void* cr = std::memchr(s + from, '\r', end - from)) end = static_cast<size_t>(static_cast<const char*>(cr) - s);
  return end;
}

}  // namespace

bool IsAscii(const std::string& bytes) {
#if defined(QV_TEXT_AVX2)
  if (HasWideVectors()) return IsAsciiWide(bytes.data(), bytes.size());
#endif
  return IsAsciiOneByOne(bytes.data(), bytes.size());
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

// ---- places ----

FilePlace PlaceCounter::At(size_t offset) {
  offset = std::min(offset, text_.size());
  for (; next_ < offset; ++next_) {
    const char c = text_[next_];
    if (c == '\n' || (c == '\r' && (next_ + 1 >= text_.size() || text_[next_ + 1] != '\n'))) {
      ++line_;
      lineStart_ = next_ + 1;
    }
  }
  size_t col = 1;
  for (size_t i = lineStart_; i < offset; ++i) {
    const unsigned char b = static_cast<unsigned char>(text_[i]);
    if (cp932_) {
      // A lead byte and its trail byte are one character.
      if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) && i + 1 < offset) ++i;
      ++col;
    } else {
      col += (b & 0xC0) != 0x80;
    }
  }
  return {line_, col};
}

// ---- reader ----

void TextScan::Add(const char* piece, size_t n) {
  if (n == 0) return;
  if (endsWithCr_ && piece[0] == '\n') --lineEnds_;  // the CR before belongs with this LF
  bool ascii = true;
  lineEnds_ += CountLineEnds(piece, n, &ascii);
  ascii_ = ascii_ && ascii;
  endsWithCr_ = piece[n - 1] == '\r';
}

ItemReader::ItemReader(std::string bytes) { Take(std::move(bytes), nullptr, true); }

ItemReader::ItemReader(std::string bytes, const TextScan& scan) { Take(std::move(bytes), &scan, true); }

ItemReader::ItemReader(std::string bytes, Undecoded) { Take(std::move(bytes), nullptr, false); }

std::string ItemReader::Decode(const std::string& item, bool* exact) const {
  if (cp932_) return Cp932ToUtf8(item, exact);
  if (exact) *exact = true;
  return item;
}

void ItemReader::Take(std::string bytes, const TextScan* scan, bool convert) {
  if (bytes.compare(0, 3, kUtf8Bom) == 0) {
    bytes.erase(0, 3);
    markLength_ = 3;
    scan = nullptr;  // it saw the mark's bytes
  }
  if (scan) {
    ascii_ = scan->ascii();
    lineEnds_ = scan->lineEnds();
  } else {
    // One pass over the bytes finds whether they are ASCII and counts their lines.
    lineEnds_ = CountLineEnds(bytes.data(), bytes.size(), &ascii_);
  }
  // ASCII reads the same in both encodings, so it needs no conversion.
  cp932_ = !ascii_ && !IsUtf8(bytes);
  if (!cp932_ || !convert) {
    text_ = std::move(bytes);
  } else {
    text_ = Cp932ToUtf8(bytes);
    lineEnds_ = CountLineEnds(text_.data(), text_.size());
  }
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

size_t ItemReader::NextItemStart() const {
  size_t at = std::min(pos_, text_.size());
  while (at < text_.size() && IsBlank(text_[at])) ++at;
  return at;
}

std::string ItemReader::ReadText() {
  ItemSpan span;
  return ReadText(span);
}

std::string ItemReader::ReadText(ItemSpan& span) {
  readLine_ = line_;
  if (AtEnd()) Fail(kErrInputPastEnd);
  pos_ = NextItemStart();
  span.begin = pos_;
  std::string value;
  if (pos_ < text_.size() && text_[pos_] == '"') {
    size_t close = text_.find('"', pos_ + 1);
    if (close == std::string::npos) close = text_.size();
    value = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = std::min(close + 1, text_.size());
    span.end = pos_;
    // Whatever follows the closing quote up to the delimiter is dropped.
    while (pos_ < text_.size() && text_[pos_] != ',' && !IsLineEnd(text_[pos_])) ++pos_;
  } else {
    size_t end = pos_;
    while (end < text_.size() && text_[end] != ',' && !IsLineEnd(text_[end])) ++end;
    size_t last = end;
    while (last > pos_ && IsBlank(text_[last - 1])) --last;
    value = text_.substr(pos_, last - pos_);
    span.end = last;
    pos_ = end;
  }
  if (pos_ < text_.size()) {
    if (text_[pos_] == ',') ++pos_;
    else ConsumeLineEnd();
  }
  span.next = pos_;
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

std::string_view ItemReader::ReadLineView() { return ReadLineViewPast(0); }

std::string_view ItemReader::ReadLineView(ItemSpan& span) {
  span.begin = std::min(pos_, text_.size());
  std::string_view line = ReadLineViewPast(0);
  span.end = span.begin + line.size();
  span.next = pos_;
  return line;
}

std::string_view ItemReader::ReadLineViewPast(size_t plain) {
  readLine_ = line_;
  if (AtEnd()) Fail(kErrInputPastEnd);
  const char* s = text_.data();
  size_t end = FindLineEnd(s, std::min(pos_ + plain, text_.size()), text_.size());
  std::string_view value(s + pos_, end - pos_);
  pos_ = end;
  ConsumeLineEnd();
  return value;
}

size_t ItemReader::CountLinesLeft() const {
  const char* s = text_.data();
  size_t n = text_.size();
  if (pos_ >= n) return 0;
  // The ends before pos_, where a CR just before it belongs with the LF at it.
  size_t before = CountLineEnds(s, pos_);
  if (pos_ > 0 && s[pos_ - 1] == '\r' && s[pos_] == '\n') --before;
  size_t count = lineEnds_ - before;
  if (!IsLineEnd(s[n - 1])) ++count;  // a last line without its line end
  return count;
}

// ---- writer ----

void ItemWriter::Append(const std::string& bytes, const std::string& utf8) {
  bytes_ += bytes;
  line_ += utf8;
}

void ItemWriter::Separate() {
  if (!first_) Append(",", ",");
  first_ = false;
}

void ItemWriter::Text(const std::string& utf8) {
  Separate();
  Append("\"" + utf8 + "\"", "\"" + utf8 + "\"");
}

void ItemWriter::TextBytes(const std::string& bytes, const std::string& utf8) {
  Separate();
  Append("\"" + bytes + "\"", "\"" + utf8 + "\"");
  asBytes_ = true;
}

void ItemWriter::Number(long long v) {
  Separate();
  Append(NumberText(v), NumberText(v));
}

void ItemWriter::Bool(Boolean b) {
  Separate();
  Append(b ? "#TRUE#" : "#FALSE#", b ? "#TRUE#" : "#FALSE#");
}

std::string ItemWriter::Finish() {
  if (asBytes_) {
    // The given bytes keep their text only when the whole record reads in the encoding they
    // were read in; else the texts are written anew.
    std::string record = bytes_ + "\r\n";
    if (ItemReader(record).Rest() == line_ + "\r\n") return record;
  }
  std::string record = line_ + "\r\n";
  std::string cp932;
  // Code page 932 gives some characters the form of others (〜 that of ～, ¥ that of \), and
  // its bytes that also form valid UTF-8 would be read back as UTF-8: either reads as other text.
  if (Utf8ToCp932(record, cp932) && Cp932ToUtf8(cp932) == record && (IsAscii(cp932) || !IsUtf8(cp932)))
    return cp932;
  return record;
}

}  // namespace qv
