// The leading number of a text, held at the ends of int or long long instead of wrapping.
#include "platform/LeadingNumber.h"

#include <gtest/gtest.h>

#include <climits>

using oskra::platform::leadingNumber;
using oskra::platform::leadingNumber64;

TEST(LeadingNumber, ReadsTheNumberAtTheStart)
{
    struct Case
    {
        const char* text;
        int asInt;
        long long asLong;
    };
    // Leading blanks and one sign are accepted and reading stops at the first character that is no
    // digit, so "  +42abc" gives 42; without a digit at the start the result is 0. 2147483648 is
    // one above INT_MAX: the int reader holds at the limit while the 64-bit reader still gives the
    // exact number.
    const Case cases[] = {
        {"1972", 1972, 1972},
        {"  +42abc", 42, 42},
        {"\t-7 ", -7, -7},
        {"", 0, 0},
        {"x12", 0, 0},
        {"-", 0, 0},
        {"2147483647", INT_MAX, 2147483647LL},
        {"2147483648", INT_MAX, 2147483648LL},
        {"-2147483648", INT_MIN, -2147483648LL},
        {"-2147483649", INT_MIN, -2147483649LL},
        {"9000000000", INT_MAX, 9000000000LL},
        {"9223372036854775807", INT_MAX, LLONG_MAX},
        {"99999999999999999999", INT_MAX, LLONG_MAX},
        {"-9223372036854775808", INT_MIN, LLONG_MIN},
        {"-99999999999999999999", INT_MIN, LLONG_MIN},
    };
    for (const Case& c : cases) {
        // The text is streamed into the message so that a failure names its row.
        EXPECT_EQ(leadingNumber(std::string_view(c.text)), c.asInt) << c.text;
        EXPECT_EQ(leadingNumber64(c.text), c.asLong) << c.text;
    }
}
