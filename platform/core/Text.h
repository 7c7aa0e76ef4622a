#pragma once
// 8-bit texts as files and plug-ins carry them (Windows-1251) and the program's own UTF-8.

#include <string>

namespace platform {

//! The UTF-8 form of a Windows-1251 text.
std::string Cp1251ToUtf8(const std::string& text);
//! The Windows-1251 form of a UTF-8 text; characters 1251 lacks become '?'.
std::string Utf8ToCp1251(const std::string& text);
//! The Unicode code point of one Windows-1251 byte (0x98, unassigned, gives 0xFFFD).
char32_t Cp1251ToUnicode(unsigned char byte);
//! The Windows-1251 byte of one character, or -1 when 1251 lacks it.
int UnicodeToCp1251(char32_t character);

//! The text of a printf-style format, however long it comes out (numbers always with '.',
//! the program keeps the "C" numeric locale).
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

//! A number as printf's "%*.*f" writes it (`width` characters at least, blanks on the left;
//! '.'), but a negative value that rounds to zero at `decimals` is written as zero: "0",
//! " 0.0", never "-0" or "-0.0".
std::string FixedNumber(double value, int decimals, int width = 0);

//! The text of a number whose digits are all zero without its minus sign ("-0.00" gives
//! "0.00"); any other text, "-inf" and "-nan" too, as it is. Inline: the class library's
//! number texts (morvane_numbers, on Qt Core alone) use it as well.
inline std::string WithoutNegativeZero(std::string text)
{
    if (!text.empty() && text[0] == '-' && text.find('0') != std::string::npos &&
        text.find_first_of("123456789") == std::string::npos)
        text.erase(0, 1);
    return text;
}

}  // namespace platform
