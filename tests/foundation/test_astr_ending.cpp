/*
 * Checks which of three Russian endings LCEndingRu picks for a number, and that it gives null
 * after SetOff(1).
 */
#include <gtest/gtest.h>

#include "foundation/LCEndingRu.h"

TEST(LCEndingRu, AgreesWithTheNumber)
{
    LCEndingRu e("е", "я", "й");
    // The last two digits come before the last one: 21 and 101 take the first form, but 11 and 111
    // the third.
    const struct {
        DWORD n;
        const char* form;
    } cases[] = {{1, "е"},   {21, "е"},   {101, "е"},  {2, "я"},   {3, "я"},   {4, "я"},  {22, "я"},
                 {104, "я"}, {0, "й"},    {5, "й"},    {11, "й"},  {12, "й"},  {14, "й"}, {19, "й"},
                 {25, "й"},  {111, "й"},  {112, "й"},  {1000001, "е"}, {0xFFFFFFFF, "й"}};
    for (const auto& c : cases)
        EXPECT_STREQ(e.GetEnding(c.n), c.form) << c.n;
    e.SetOff(1);
    EXPECT_EQ(e.GetEnding(1), nullptr);
}
