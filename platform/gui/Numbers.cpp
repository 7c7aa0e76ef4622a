/*
 * Converts numbers to and from text with one program-wide decimal separator, apart from the C
 * library's locale. StrToInt reads decimal or hexadecimal 32-bit integers. StrToFloat rewrites the
 * text into the '.' form and reads it with from_chars. FloatToStrF and FloatToStr write through
 * to_chars and then put the separator in place of the point. The separator and the system override
 * are atomics that every call reads afresh, so a change applies to the next conversion.
 */
#include "Numbers.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <charconv>
#include <clocale>
#include <cstdint>

#include "platform/core/Text.h"

namespace platform {

namespace {

// Every float parse and format reads this separator; '.' until SetDecimalSeparator changes it.
std::atomic<char> g_separator{'.'};
// Zero means no override, so SystemDecimalSeparator asks the system locale instead.
std::atomic<char> g_systemOverride{0};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}


[[noreturn]] void NotInteger(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid integer value");
}

[[noreturn]] void NotFloat(const std::string& text)
{
    throw EConvertError("'" + text + "' is not a valid floating point value");
}

} // namespace

char DecimalSeparator()
{
    return g_separator.load();
}

void SetDecimalSeparator(char separator)
{
    g_separator.store(separator);
}

char SystemDecimalSeparator()
{
    if (const char o = g_systemOverride.load())
        return o;
    const QString point = QLocale::system().decimalPoint();
    if (point.isEmpty())
        return '.';
    const char16_t c = point.at(0).unicode();
    // The separator is one char, so a locale point outside printable ASCII falls back to '.'.
    return c > 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
}

void OverrideSystemDecimalSeparator(char separator)
{
    g_systemOverride.store(separator);
}

std::int32_t StrToInt(const std::string& text)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    // Only leading spaces are skipped; a trailing space is not a digit and throws below.
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool hex = false;
    // A prefix is read after the sign, so "-$10" and "+0x1F" are accepted.
    if (i < n && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // Empty text, a lone sign or a lone prefix is no number.
    if (i >= n)
        NotInteger(text);
    std::uint64_t value = 0;
    for (; i < n; ++i) {
        const int d = hex ? HexDigit(text[i]) : (IsDigit(text[i]) ? text[i] - '0' : -1);
        if (d < 0)
            NotInteger(text);
        value = value * (hex ? 16 : 10) + static_cast<std::uint64_t>(d);
        // The check after every digit keeps value below 2^36, so the uint64 never overflows;
        // "4294967296" throws here.
        if (value > 0xFFFFFFFFull)
            NotInteger(text);
    }
    if (hex) {
        // Hexadecimal numbers take all 32 bits; the sign negates the bit pattern.
        const auto bits = static_cast<std::uint32_t>(value);
        // For example "$FFFFFFFF" gives -1, and "-$1" gives 0u - 1 = 0xFFFFFFFF, also -1.
        return static_cast<std::int32_t>(negative ? 0u - bits : bits);
    }
    if (negative) {
        // The negative limit is one larger than the positive one, so "-2147483648" is accepted.
        if (value > 2147483648ull)
            NotInteger(text);
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
    }
    if (value > 2147483647ull)
        NotInteger(text);
    return static_cast<std::int32_t>(value);
}

double StrToFloat(const std::string& text)
{
    const char separator = DecimalSeparator();
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    std::string plain; // the number in the form that from_chars reads
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        if (text[i] == '-')
            plain += '-';
        ++i;
    }
    int digits = 0;
    // Digits are counted on both sides of the separator, so ".5" and "5." are accepted but a lone
    // separator throws.
    while (i < n && IsDigit(text[i])) {
        plain += text[i++];
        ++digits;
    }
    // Only the program's separator is accepted; with ',' in force, "1.5" stops at '.' and throws
    // at the end check.
    if (i < n && text[i] == separator) {
        plain += '.';
        ++i;
        while (i < n && IsDigit(text[i])) {
            plain += text[i++];
            ++digits;
        }
    }
    if (digits == 0)
        NotFloat(text);
    // An exponent needs at least one digit, so "1e" and "1e+" throw.
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        plain += 'e';
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-'))
            plain += text[i++];
        int exponentDigits = 0;
        while (i < n && IsDigit(text[i])) {
            plain += text[i++];
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            NotFloat(text);
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (i != n)
        NotFloat(text);
    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // The long double read decides the out-of-range case: "1e-400" gives zero and "1e400" throws.
    // If even long double overflows, a negative exponent marks the number as tiny.
    if (ec == std::errc::result_out_of_range) {
        // Too small a number gives zero; too large a one is no valid value.
        long double wide = 0;
        const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), wide);
        const bool tiny =
            r.ec == std::errc() ? (wide < 1 && wide > -1) : plain.find("e-") != std::string::npos;
        if (!tiny)
            NotFloat(text);
        // The sign of an underflow is kept: "-1e-400" gives -0.0.
        return plain[0] == '-' ? -0.0 : 0.0;
    }
    if (ec != std::errc() || end != plain.data() + plain.size())
        NotFloat(text);
    return value;
}

namespace {

// The text of a number that is not finite.
std::string NotFinite(double value)
{
    if (std::isnan(value))
        return "NAN";
    return value < 0 ? "-INF" : "INF";
}

// Puts the program's separator in place of the C library's point.
std::string WithSeparator(std::string s)
{
    if (const auto dot = s.find('.'); dot != std::string::npos)
        s[dot] = DecimalSeparator();
    return s;
}

// The general format: `precision` significant digits, exponent written without "+" and
// leading zeros (1E20, 1E-7). to_chars writes '.' and "e" whatever the C library's locale.
std::string GeneralText(double value, int precision)
{
    char text[64];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision).ptr;
    std::string s(text, end);
    // Uppercasing turns to_chars' "e" into the "E" the format writes.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (const auto e = s.find('E'); e != std::string::npos) {
        std::string mantissa = s.substr(0, e);
        std::string exponent = s.substr(e + 1);
        const bool negative = !exponent.empty() && exponent[0] == '-';
        if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+'))
            exponent.erase(0, 1);
        // Leading zeros are stripped, but the last digit always stays: "1e+20" becomes "1E20",
        // "1e-07" becomes "1E-7", and an all-zero exponent keeps one "0".
        exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
        s = mantissa + "E" + (negative ? "-" : "") + exponent;
    }
    return WithSeparator(s);
}

// The fixed format: the number rounded to `precision` significant digits and to `digits`
// decimals (halves away from zero, on the exact decimal digits of the double), written
// with `digits` decimals.
std::string FixedText(double value, int precision, int digits)
{
    // The exact leading digits of the value (a double's ties lie far within them) and its
    // decimal exponent: value = 0.D × 10^(exponent + 1).
    char text[96];
    const char* const end = std::to_chars(text, text + sizeof text, std::fabs(value),
                                          std::chars_format::scientific, 60)
                                .ptr;
    std::string d;
    const char* p = text;
    for (; p < end && *p != 'e'; ++p)
        if (IsDigit(*p))
            d += *p;
    // The exponent is read from after the 'e'; zero is given 0 directly.
    int exponent = value == 0 ? 0 : std::atoi(std::string(p < end ? p + 1 : end, end).c_str());
    // Keep `keep` digits: the significant ones, and none past the last decimal.
    const int keep = std::min(precision, exponent + 1 + digits);
    std::string kept;
    // With nothing kept, only the first digit decides. 0.004 at 2 decimals gives keep 0 and d[0]
    // '4', so "0.00". 0.006 takes the next branch and gives "0.01".
    if (keep < 0 || (keep == 0 && d[0] < '5')) {
        kept = "0";
        exponent = 0;
    } else if (keep == 0) {
        kept = "1"; // rounds up to one unit of the last decimal, 10^(exponent + 1)
        exponent += 1;
    } else {
        kept = d.substr(0, static_cast<std::size_t>(keep));
        if (d[static_cast<std::size_t>(keep)] >= '5') {
            int i = keep - 1;
            for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i)
                kept[static_cast<std::size_t>(i)] = '0';
            if (i >= 0) {
                ++kept[static_cast<std::size_t>(i)];
            } else {
                // A carry past the first digit turns "999" into "100" and raises the exponent:
                // 9.996 at 2 decimals gives "10.00".
                kept.insert(kept.begin(), '1');
                kept.pop_back();
                ++exponent;
            }
        }
    }
    // A result of zero is written with the integer part "0".
    if (kept.find_first_not_of('0') == std::string::npos)
        exponent = 0;
    // When the integer part alone needs more digits than precision allows, such as 1e20 at
    // precision 15, the general format is written instead.
    if (exponent + 1 > precision)
        return GeneralText(value, precision);
    std::string integer, fraction;
    if (exponent >= 0) {
        kept.resize(std::max(kept.size(), static_cast<std::size_t>(exponent) + 1), '0');
        integer = kept.substr(0, static_cast<std::size_t>(exponent) + 1);
        fraction = kept.substr(static_cast<std::size_t>(exponent) + 1);
    } else {
        integer = "0";
        // Example: 0.005 at 3 decimals has exponent -3 and kept "5", which gives the fraction
        // "005" and "0.005".
        fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + kept;
    }
    // This pads the fraction with zeros up to exactly `digits` decimals.
    fraction.resize(static_cast<std::size_t>(digits), '0');
    std::string s = (value < 0 ? "-" : "") + integer;
    if (digits > 0)
        s += "." + fraction;
    return WithoutNegativeZero(WithSeparator(s));
}

} // namespace

std::string FloatToStrF(double Value, TFloatFormat Format, int Precision, int Digits)
{
    if (!std::isfinite(Value))
        return NotFinite(Value);
    // Out-of-range arguments are clamped: Precision 0 becomes 1, and Digits -1 becomes 0.
    Precision = std::clamp(Precision, 1, 18);
    Digits = std::clamp(Digits, 0, 18);
    if (Format == ffFixed)
        return FixedText(Value, Precision, Digits);
    return GeneralText(Value, Precision);
}

std::string FloatToStr(double value)
{
    // The general format is written with 15 significant digits.
    return GeneralText(value, 15);
}

void KeepCNumericLocale()
{
    // This affects only C library calls such as printf and strtod; this file's conversions use
    // to_chars and from_chars, which ignore the locale.
    std::setlocale(LC_NUMERIC, "C");
}


// Returns -1 for any non-hex character, which StrToInt treats as an invalid integer.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace platform
