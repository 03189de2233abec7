// Number types of the game logic, with the failures the logic relies on:
// 16-bit Integer, 32-bit Long, Byte, Boolean (-1/0), Single, Variant, and
// bounds-checked arrays. A value that does not fit raises RuntimeFailure.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace qv {

// A run-time failure: the frame loop abandons the current screen routine.
struct RuntimeFailure {
  int number;
  std::string description;
  // What was wrong with the file that failed, said after its name in a load's
  // message ("is a named pipe, not a file"); mostly empty.
  std::string detail = {};
  // Why an archive refused the file, in plain words; a load's message says it
  // in place of its usual advice. Mostly empty.
  std::string reason = {};
};

// The standard English text of a failure number ("Overflow", ...).
std::string FailureDescription(int number);
[[noreturn]] void Fail(int number);
[[noreturn]] void Fail(int number, std::string detail);

enum : int {
  kErrInvalidCall = 5,
  kErrOverflow = 6,
  kErrOutOfMemory = 7,
  kErrSubscript = 9,
  kErrDivisionByZero = 11,
  kErrTypeMismatch = 13,
  kErrFileNotFound = 53,
  kErrFileAlreadyOpen = 55,
  kErrInputPastEnd = 62,
  kErrPermissionDenied = 70,
  kErrPathFileAccess = 75,
  kErrPathNotFound = 76,
  kErrInvalidPicture = 481,
};

// Nearest whole number, halves to the even neighbour (the rounding of every
// conversion to a whole-number type).
inline double RoundHalfEven(double v) { return std::nearbyint(v); }

// Checked conversion of a whole number into [lo, hi]; failure 6 outside.
template <class T>
inline long long CheckRange(T v, long long lo, long long hi) {
  if constexpr (std::is_floating_point_v<T>) {
    double r = RoundHalfEven(static_cast<double>(v));
    if (!(r >= static_cast<double>(lo) && r <= static_cast<double>(hi))) Fail(kErrOverflow);
    return static_cast<long long>(r);
  } else {
    long long x = static_cast<long long>(v);
    if (x < lo || x > hi) Fail(kErrOverflow);
    return x;
  }
}

// A checked whole-number type. It converts implicitly to its C++ value, so
// arithmetic happens in wider C++ types; storing a result back checks the range.
template <class Rep, long long Lo, long long Hi>
class Whole {
 public:
  constexpr Whole() = default;
  template <class T, class = std::enable_if_t<std::is_arithmetic_v<T> || std::is_enum_v<T>>>
  Whole(T v) : v_(static_cast<Rep>(CheckRange(v, Lo, Hi))) {}  // NOLINT: implicit on purpose
  template <class R2, long long L2, long long H2>
  Whole(Whole<R2, L2, H2> o) : Whole(static_cast<long long>(o)) {}  // NOLINT

  operator Rep() const { return v_; }  // NOLINT: implicit on purpose
  Rep value() const { return v_; }

  Whole& operator+=(long long d) { return *this = static_cast<long long>(v_) + d; }
  Whole& operator-=(long long d) { return *this = static_cast<long long>(v_) - d; }

 private:
  Rep v_ = 0;
};

using Integer = Whole<int16_t, -32768, 32767>;
using Long = Whole<int32_t, INT32_MIN, INT32_MAX>;
using Byte = Whole<uint8_t, 0, 255>;
using Single = float;

// Boolean: -1 for true, 0 for false. Any non-zero number stored is true.
class Boolean {
 public:
  constexpr Boolean() = default;
  Boolean(bool b) : v_(b ? -1 : 0) {}  // NOLINT
  static Boolean FromNumber(long long n) { return Boolean(n != 0); }
  explicit operator bool() const { return v_ != 0; }
  int16_t value() const { return v_; }
  bool operator==(Boolean o) const { return v_ == o.v_; }

 private:
  int16_t v_ = 0;
};

// Integer division truncating toward zero; failure 11 for a zero divisor.
inline long long IntDiv(long long a, long long b) {
  if (b == 0) Fail(kErrDivisionByZero);
  return a / b;
}
// Remainder of that division (sign of the dividend); failure 11 for zero.
inline long long Mod(long long a, long long b) {
  if (b == 0) Fail(kErrDivisionByZero);
  return a % b;
}

// A tagged value. Type codes as in the save file form.
struct Variant {
  enum Type : uint16_t {
    Empty = 0,
    Int = 2,
    Lng = 3,
    Sng = 4,
    Dbl = 5,
    Str = 8,
    Bool = 11,
    Byt = 17,
  };
  Type type = Empty;
  double number = 0;  // every numeric type, Boolean as -1/0
  std::string text;   // Str only, bytes as stored

  static Variant OfInteger(long long v) { return {Int, static_cast<double>(CheckRange(v, -32768, 32767)), {}}; }
  static Variant OfLong(long long v) { return {Lng, static_cast<double>(CheckRange(v, INT32_MIN, INT32_MAX)), {}}; }
  static Variant OfDouble(double v) { return {Dbl, v, {}}; }
  static Variant OfSingle(float v) { return {Sng, v, {}}; }
  static Variant OfString(std::string s) { return {Str, 0, std::move(s)}; }
  static Variant OfBoolean(Boolean b) { return {Bool, static_cast<double>(b.value()), {}}; }
  static Variant OfByte(long long v) { return {Byt, static_cast<double>(CheckRange(v, 0, 255)), {}}; }

  bool IsNumeric() const { return type != Empty && type != Str; }
  bool operator==(const Variant& o) const { return type == o.type && number == o.number && text == o.text; }
};

// A fixed-bound array indexed from 0; an index outside raises failure 9.
template <class T, int N>
class FixedArray {
 public:
  T& operator[](long long i) {
    if (i < 0 || i >= N) Fail(kErrSubscript);
    return data_[static_cast<size_t>(i)];
  }
  const T& operator[](long long i) const {
    if (i < 0 || i >= N) Fail(kErrSubscript);
    return data_[static_cast<size_t>(i)];
  }
  static constexpr int size() { return N; }
  T* begin() { return data_; }
  T* end() { return data_ + N; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + N; }

 private:
  T data_[N] = {};
};

// Storage whose growth leaves new elements unset, for a caller that writes
// every element itself; elements given a value are constructed as usual.
template <class T>
struct UnsetOnGrowth : std::allocator<T> {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  template <class U>
  struct rebind {
    using other = UnsetOnGrowth<U>;
  };
  UnsetOnGrowth() = default;
  template <class U>
  UnsetOnGrowth(const UnsetOnGrowth<U>&) {}  // NOLINT: converting like std::allocator
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// The two-dimensional tile map, (0..lastRow, 0..lastCol), row first.
class TileMapArray {
 public:
  // New bounds, every cell 0. A count below 1 on either axis raises failure 9.
  void Redim(long long rows, long long cols);
  // The same bounds, cells unset: for a caller that writes every cell next.
  void RedimUnset(long long rows, long long cols);
  Integer& operator()(long long row, long long col) {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) Fail(kErrSubscript);
    return cells_[static_cast<size_t>(row * cols_ + col)];
  }
  Integer operator()(long long row, long long col) const {
    if (row < 0 || row >= rows_ || col < 0 || col >= cols_) Fail(kErrSubscript);
    return cells_[static_cast<size_t>(row * cols_ + col)];
  }
  // The cells of one row, for reading or filling a whole row at once; failure 9 outside.
  Integer* Row(long long row) {
    if (row < 0 || row >= rows_) Fail(kErrSubscript);
    return cells_.data() + static_cast<size_t>(row * cols_);
  }
  long long rows() const { return rows_; }
  long long cols() const { return cols_; }
  bool empty() const { return cells_.empty(); }

 private:
  long long rows_ = 0, cols_ = 0;
  std::vector<Integer, UnsetOnGrowth<Integer>> cells_;
};

// Decimal text of a number as the game prints it: no leading space, '-' when negative.
inline std::string NumberText(long long v) { return std::to_string(v); }

}  // namespace qv
