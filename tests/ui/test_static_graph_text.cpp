// The graph's number normaliser.
#include <gtest/gtest.h>

#include "ui/LCStaticGraphText.h"

// Runs number texts through NormalizeNumberText, which rewrites the string in place, and compares
// each result with the expected short form.
TEST(StaticGraphText, NormalizeNumberText)
{
    struct Case {
        const char* before;
        const char* after;
    };
    // Mantissa and exponent are trimmed separately: "2.50000e+003" becomes "2.5e+3", and a zero
    // exponent disappears. Text without digits gives "0".
    const Case cases[] = {
        {"1.500", "1.5"},     {"2.000", "2"},       {"00.50", "0.5"},   {".5", "0.5"},
        {"007", "7"},         {"-007", "-7"},       {"0.000", "0"},     {"-0.000", "-0"},
        {"1e+005", "1e+5"},   {"1.5e-010", "1.5e-10"}, {"1.0e+000", "1"}, {"2.50000e+003", "2.5e+3"},
        {"100", "100"},       {"abc", "0"},         {"", "0"},          {"-10", "-10"},
        {"0", "0"},           {"-0.5", "-0.5"},     {"1E+010", "1E+10"}, {"3.", "3"},
        {".", "0"},           {"12.25s", "12.25s"},
    };
    for (const Case& c : cases) {
        std::string s = c.before;
        NormalizeNumberText(s);
        EXPECT_EQ(s, c.after) << "from \"" << c.before << "\"";
    }
}
