// A variant read as a 64-bit integer: reals, date-time numbers and numeric text round to the nearest
// (halves away from zero); a value no 64-bit integer holds is refused as a field refuses it.
#include "base/Exception.h"
#include "base/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

namespace {

// Folds a value or the database error's message into one string, so each case compares with a
// single expected text. Any other exception type escapes and fails the test.
std::string Int64Of(const TVariant &v)
{
    try {
        return std::to_string(v.AsInt64());
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
}

TEST(VariantAsInt64, RoundsWhatFitsAndRefusesWhatDoesNot)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // 0.49999999999999994 catches rounding done by adding 0.5, which gives exactly 1.0 in double.
    // nextafter(2^63, 0) is 2^63 - 1024 and still fits, but 2^63 is one past the largest int64 and
    // is refused. -2^63 is exactly the smallest int64. A refused real is quoted in its float text,
    // and a refused string is quoted verbatim, blanks included.
    const struct {
        TVariant Value;
        const char *Result;
    } cases[] = {
        {2.5, "3"},
        {-2.5, "-3"},
        {-0.4, "0"},
        {0.49999999999999994, "0"},
        {9.1e18, "9100000000000000000"},
        // The whole 64-bit range: [-2^63, 2^63).
        {9.21e18, "9210000000000000000"},
        {"9.21e18", "9210000000000000000"},
        {std::nextafter(0x1p63, 0.0), "9223372036854774784"},
        {-0x1p63, "-9223372036854775808"},
        {0x1p63, "'9.223372036854776e+18' is not a valid integer value"},
        {std::nextafter(-0x1p63, -inf), "'-9.223372036854778e+18' is not a valid integer value"},
        {TDateTime{45000.75}, "45001"},
        {"7", "7"},
        {" 2.5 ", "3"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"abc", "Cannot convert type"},
        {1e30, "'1e+30' is not a valid integer value"},
        {-1e30, "'-1e+30' is not a valid integer value"},
        {9.3e18, "'9.3e+18' is not a valid integer value"},
        {nan, "'NAN' is not a valid integer value"},
        {-inf, "'-INF' is not a valid integer value"},
        {inf, "'INF' is not a valid integer value"},
        {TDateTime{1e30}, "'1e+30' is not a valid integer value"},
        {"1e30", "'1e30' is not a valid integer value"},
        {" -1e30", "' -1e30' is not a valid integer value"},
        {"nan", "'nan' is not a valid integer value"},
    };
    // Cases are named by index, since a TVariant need not be printable by the test framework.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Int64Of(cases[i].Value), cases[i].Result) << "case " << i;
}

} // namespace
