// The comma-separated item form of game files and the configuration file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "core/values.h"
#include "platform/text_codec.h"

namespace qv {

// Whether a text is all ASCII and how many line ends it holds, gathered a
// piece at a time while the text is read, so each piece is scanned while the
// processor's cache still holds it.
class TextScan {
 public:
  void Add(const char* piece, size_t n);  // the pieces in order, of one text
  bool ascii() const { return ascii_; }
  size_t lineEnds() const { return lineEnds_; }

 private:
  bool ascii_ = true;
  size_t lineEnds_ = 0;
  bool endsWithCr_ = false;
};

// A line and a character column in a text, 1-based; 0 when not known.
struct FilePlace {
  size_t line = 0, col = 0;
};

// Lines and columns of offsets in one text, counted forward as the offsets
// come in increasing order: lines end at LF, CR LF or a lone CR, and a column
// counts characters (of UTF-8, or of code page 932 with `cp932`).
class PlaceCounter {
 public:
  // Counting starts at offset `from`, which is line `line`, column 1.
  explicit PlaceCounter(std::string_view text, bool cp932 = false, size_t from = 0, size_t line = 1)
      : text_(text), cp932_(cp932), next_(from), lineStart_(from), line_(line) {}
  FilePlace At(size_t offset);

 private:
  std::string_view text_;
  bool cp932_;
  size_t next_, lineStart_, line_;
};

// Where an item or a line stands in the reader's text (Rest() is its tail):
// from its first character (a quoted item's opening quote) to the end of its
// text (past the closing quote, or after its last non-blank), and where the
// next read begins, past its delimiter or line end.
struct ItemSpan {
  size_t begin = 0, end = 0, next = 0;
};

// Reads items and lines from one whole file. Line ends are CR LF; a lone LF
// or CR also ends a line, so files saved on Linux read the same.
class ItemReader {
 public:
  // `bytes` is the whole file; it is taken as UTF-8 when it is valid UTF-8
  // with non-ASCII characters, else as code page 932.
  explicit ItemReader(std::string bytes);
  // The same, with `scan` gathered over all of `bytes`.
  ItemReader(std::string bytes, const TextScan& scan);
  // Reads the items of `bytes` as they stand, unconverted, for a caller that writes an item back
  // byte for byte; Decode gives an item's text as the whole file reads. Code page 932 never has
  // a quote, comma, blank or line end inside a character, so the items are the same.
  struct Undecoded {};
  ItemReader(std::string bytes, Undecoded);
  // `exact`, when given, tells whether every byte of `item` read as a character.
  std::string Decode(const std::string& item, bool* exact = nullptr) const;
  std::string ReadText();      // one item; failure 62 at the end
  std::string ReadText(ItemSpan& span);  // the same, telling where it stood
  Integer ReadInteger();       // failure 6 out of range; a non-number gives 0
  Byte ReadByte();             // failure 6 outside 0..255
  Boolean ReadBoolean();       // #TRUE#, #FALSE#, or a number; failure 13 for other words
  Variant ReadVariant();       // a number as the narrowest of Integer, Long, Double
  std::string ReadLine();      // up to the line end; failure 62 at the end
  std::string_view ReadLineView();  // the same, valid while the reader lives
  std::string_view ReadLineView(ItemSpan& span);
  // Where the next item would begin, its leading blanks skipped, in the reader's text.
  size_t NextItemStart() const;
  // The bytes dropped before the reader's text: a UTF-8 byte-order mark's three, else none.
  // An Undecoded reader's offsets are those of the bytes given, less these.
  size_t MarkLength() const { return markLength_; }
  // The reader's text from its start (the bytes given without the mark, converted unless Undecoded).
  std::string_view Text() const { return text_; }
  // The text from the read position to the end of the file.
  std::string_view Rest() const { return std::string_view(text_).substr(std::min(pos_, text_.size())); }
  // ReadLineView for a caller that knows the first `plain` characters of Rest() hold no line end.
  std::string_view ReadLineViewPast(size_t plain);
  bool IsAsciiText() const { return ascii_; }  // every character is ASCII
  bool AtEnd() const { return pos_ >= text_.size(); }
  // 1-based line on which the last item or line read began (or failed).
  size_t LineNumber() const { return readLine_; }
  // Lines still to read: each line end counts one, and so does a last line without one.
  size_t CountLinesLeft() const;
  // The line on which a read would fail after every remaining line was read.
  size_t LineNumberAtEnd() const { return line_ + CountLinesLeft(); }

 private:
  void Take(std::string bytes, const TextScan* scan, bool convert);
  void ConsumeLineEnd();

  std::string text_;  // UTF-8, unless read Undecoded
  bool ascii_ = true;
  bool cp932_ = false;   // the file is in code page 932
  size_t lineEnds_ = 0;  // in all of text_
  size_t markLength_ = 0;
  size_t pos_ = 0;
  size_t line_ = 1;      // line of pos_
  size_t readLine_ = 1;  // line where the last read began
};

// Writes one record of items: texts quoted, numbers decimal, Booleans as #TRUE#/#FALSE#.
class ItemWriter {
 public:
  void Text(const std::string& utf8);
  // A text item given by the bytes it had in a file and the text they read as there (an item
  // read Undecoded): the record keeps those bytes when, written unconverted, it reads as the
  // same texts.
  void TextBytes(const std::string& bytes, const std::string& utf8);
  void Number(long long v);
  void Bool(Boolean b);
  // The record ended by CR LF, in code page 932 when those bytes read back as the same text and
  // do not also read as UTF-8, else UTF-8.
  std::string Finish();

 private:
  void Separate();
  void Append(const std::string& bytes, const std::string& utf8);
  std::string line_;      // the record's text, UTF-8
  std::string bytes_;     // the same with the bytes given to TextBytes
  bool first_ = true;
  bool asBytes_ = false;  // TextBytes was used
};

// Text helpers (UTF-8 checks and the conversions between code pages are in platform/text_codec.h).
bool IsAscii(const std::string& bytes);
// The number a text begins with: blanks are ignored, then an optional sign,
// digits, an optional point and fraction; reading stops at the first other
// character. 0 when there are no digits.
double ParseLeadingNumber(const char* p, size_t n);
inline double ParseLeadingNumber(const std::string& text) { return ParseLeadingNumber(text.data(), text.size()); }

}  // namespace qv
