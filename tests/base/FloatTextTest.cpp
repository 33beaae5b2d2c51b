// The text of a real: shortest digits that read back as the same double, plain or scientific by size.
#include "base/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

// The cases mark where the form switches. 1e-4 prints plain but 9.99e-5 prints scientific;
// 999999999999999.9 prints plain but 1e15 prints scientific. Whole numbers keep a trailing ".0".
TEST(FloatToText, ShortestDigitsPlainInTheMiddleScientificOutside)
{
    const struct {
        double Value;
        const char *Text;
    } cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e-300, "1e-300"},
        {300000.0, "300000.0"},
        {1000000.0, "1000000.0"},
        {1234567.891, "1234567.891"},
        {-2.25, "-2.25"},
        {1e21, "1e+21"},
        {0.0, "0.0"},
        {2.0, "2.0"},
        {1e-4, "0.0001"},
        {9.99e-5, "9.99e-05"},
        {999999999999999.9, "999999999999999.9"},
        {1e15, "1e+15"},
        {-1.5e-7, "-1.5e-07"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<double>::infinity(), "-INF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        const std::string text = FloatToText(c.Value);
        EXPECT_EQ(text, c.Text);
        // NaN and the infinities print as words that are not checked by reading them back, and NaN
        // would never compare equal anyway.
        if (std::isfinite(c.Value)) {
            // Each finite text must read back to the identical double. This is why 0.1 + 0.2 needs
            // all 17 digits.
            EXPECT_EQ(std::strtod(text.c_str(), nullptr), c.Value);
        }
    }
}
