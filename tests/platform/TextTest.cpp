#include <gtest/gtest.h>

#include <limits>

#include "platform/core/Text.h"

using namespace platform;

TEST(Text1251, ConvertsBothWaysIncludingTheSignsOfUnits)
{
    struct Row { std::string cp1251; std::string utf8; };
    const Row rows[] = {
        {"nm", "nm"},
        {"\xB5m", "µm"},
        {"\xB0", "°"},
        {"\xEE\xF8\xE8\xE1\xEA\xE0", "ошибка"},
        {"\xC0\xDF\xE0\xFF", "АЯая"},
        {"\xA8\xB8", "Ёё"},
        {"\x88", "€"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Cp1251ToUtf8(r.cp1251), r.utf8);
        EXPECT_EQ(Utf8ToCp1251(r.utf8), r.cp1251);
    }
    EXPECT_EQ(Cp1251ToUnicode(0x98), 0xFFFDu);
    EXPECT_EQ(Utf8ToCp1251("日"), "?");
    EXPECT_EQ(Utf8ToCp1251("a\xC3"), "a?");  // cut in the middle of a character
}

TEST(FormatText, WritesShortAndLongTextsWhole)
{
    EXPECT_EQ(platform::FormatText("x=%.1f%s", 2.25, "nm"), "x=2.2nm");
    // Far beyond any fixed buffer: 1e300 printed in full.
    const std::string big = platform::FormatText("%.3f", 1e300);
    EXPECT_EQ(big.size(), 301u + 4u);
    EXPECT_EQ(big.substr(0, 5), "10000");
    EXPECT_EQ(big.substr(big.size() - 4), ".000");
    EXPECT_EQ(platform::FormatText("%s", ""), "");
}

// The axes' numbers: printf's fixed form, but what rounds to zero carries no minus sign.
TEST(FixedNumber, WritesASmallNegativeValueAsZero)
{
    struct Row {
        double value;
        int decimals, width;
        std::string text;
    };
    const Row rows[] = {
        {-0.3, 0, 0, "0"},        {-0.5, 0, 0, "0"},         // the tie rounds to even: 0
        {-0.51, 0, 0, "-1"},      {-0.04, 1, 0, "0.0"},      {-0.05, 1, 0, "-0.1"},
        {-0.0, 1, 0, "0.0"},      {-1e-300, 3, 0, "0.000"},  {-0.03, 1, 4, " 0.0"},
        {-7.25, 1, 4, "-7.2"},    {-10.04, 1, 0, "-10.0"},   {0.04, 1, 0, "0.0"},
        {19.96, 1, 0, "20.0"},    {-2.5, 0, 3, " -2"},       {3.0, 1, 6, "   3.0"},
        {-1e20, 0, 0, "-100000000000000000000"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(FixedNumber(r.value, r.decimals, r.width), r.text)
            << r.value << " at " << r.decimals << " decimals, " << r.width << " wide";
    // Not numbers keep what printf writes, the sign of an infinity included.
    EXPECT_EQ(FixedNumber(-std::numeric_limits<double>::infinity(), 1), "-inf");
    EXPECT_EQ(FixedNumber(std::numeric_limits<double>::infinity(), 1, 5), "  inf");
}
