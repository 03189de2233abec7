/*
 * Checks the number types, bounds-checked arrays and failure texts that stand in for Basic-style
 * arithmetic. Range and index errors surface as numbered failures, which FailureOf turns into
 * plain integers so that one table can hold passing and failing actions alike. The remaining tests
 * compare converted or computed values directly, and each test builds its own values, so their
 * order does not matter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/values.h"
#include "support/test_support.h"

using namespace qv;

namespace {

using qvtest::FailureOf;

}  // namespace

TEST(Values, ConversionsAndFailures) {
  struct Case {
    const char* what;
    std::function<void()> action;
    // Zero means the action must finish without a failure.
    int failure;
  };
  // Limits are tested from both sides where possible: 1022 * 32 + 36 = 32740 fits an Integer,
  // while 1023 * 32 + 36 = 32772 exceeds 32767. FixedArray's number and Redim's arguments are
  // element counts, so the last valid index is one less.
  const Case cases[] = {
      {"Integer top", [] { Integer x = 32767; (void)x; }, 0},
      {"Integer above top", [] { Integer x = 32768; (void)x; }, 6},
      {"Integer below bottom", [] { Integer x = -32769; (void)x; }, 6},
      {"Integer from 32767.5 rounds up out of range", [] { Integer x = 32767.5; (void)x; }, 6},
      {"Long above top", [] { Long x = 2147483648LL; (void)x; }, 6},
      {"Byte 255", [] { Byte x = 255; (void)x; }, 0},
      {"Byte 256", [] { Byte x = 256; (void)x; }, 6},
      {"Byte -1", [] { Byte x = -1; (void)x; }, 6},
      {"canvas width of a 1024-column map", [] { Integer mapLastCol = 1023; Integer w = mapLastCol * 32 + 36; (void)w; }, 6},
      {"canvas width of a 1023-column map", [] { Integer mapLastCol = 1022; Integer w = mapLastCol * 32 + 36; (void)w; }, 0},
      {"start cell in row 1024", [] { int row = 1024; Integer y = row * 32; (void)y; }, 6},
      {"Integer sum stored beyond 32767", [] { Integer x = 32000, y = 800; Integer s = x + y; (void)s; }, 6},
      {"binding of 70000", [] { Integer k = 70000; (void)k; }, 6},
      {"Integer += past top", [] { Integer x = 32767; x += 1; }, 6},
      {"division by zero", [] { (void)IntDiv(5, 0); }, 11},
      {"Mod by zero", [] { (void)Mod(5, 0); }, 11},
      {"array index -1", [] { FixedArray<Integer, 50> a; (void)a[-1]; }, 9},
      {"array index 50 of 50", [] { FixedArray<Integer, 50> a; (void)a[50]; }, 9},
      {"key table index 256", [] { FixedArray<Long, 257> a; (void)a[256]; }, 0},
      {"map of 0 rows", [] { TileMapArray m; m.Redim(0, 5); }, 9},
      {"map lookup past last column", [] { TileMapArray m; m.Redim(2, 3); (void)m(1, 3); }, 9},
      {"map lookup row -1", [] { TileMapArray m; m.Redim(2, 3); (void)m(-1, 0); }, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(FailureOf(c.action), c.failure) << c.what;
}

TEST(Values, RoundingHalvesToEven) {
  // Only exact halves go to the even neighbour, so 66.5 drops to 66 but 67.5 rises to 68; 2.4999
  // and 2.5001 go to the nearest.
  const std::pair<double, int> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2},
                                          {-2.5, -2}, {2.4999, 2}, {2.5001, 3}, {66.5, 66}, {67.5, 68}};
  for (auto [in, out] : cases) EXPECT_EQ(int(Integer(in)), out) << in;
}

// Division drops the fraction towards zero, so -31 / 32 gives 0, not -1, and the remainder keeps
// the dividend's sign.
TEST(Values, TruncatingDivisionAndRemainder) {
  EXPECT_EQ(IntDiv(-31, 32), 0);
  EXPECT_EQ(IntDiv(-32, 32), -1);
  EXPECT_EQ(IntDiv(31, 32), 0);
  EXPECT_EQ(Mod(-5, 32), -5);
  EXPECT_EQ(Mod(70, 32), 6);
}

TEST(Values, BooleanIsMinusOneOrZero) {
  EXPECT_EQ(Boolean(true).value(), -1);
  EXPECT_EQ(Boolean(false).value(), 0);
  // Any nonzero number must collapse to -1; the 5 is not kept.
  EXPECT_EQ(Boolean::FromNumber(5).value(), -1);
  EXPECT_FALSE(bool(Boolean()));
}

TEST(Values, FailureDescriptionsAreTheStandardTexts) {
  EXPECT_EQ(FailureDescription(6), "Overflow");
  EXPECT_EQ(FailureDescription(9), "Subscript out of range");
  EXPECT_EQ(FailureDescription(53), "File not found");
  EXPECT_EQ(FailureDescription(62), "Input past end of file");
  EXPECT_EQ(FailureDescription(76), "Path not found");
  EXPECT_EQ(FailureDescription(481), "Invalid picture");
}
