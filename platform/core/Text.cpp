/*
 * Converts texts between Windows-1251 bytes and UTF-8 by way of Unicode code points. Bytes below
 * 0x80 map to themselves and 0xC0 to 0xFF map to a contiguous run from U+0410. Bytes 0x80 to 0xBF
 * go through a 64-slot table, which the reverse direction searches linearly. The file also builds
 * printf-style strings of any length and fixed-point number texts that never show a negative zero.
 */
#include "Text.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace platform {

namespace {

// Code points of the bytes 0x80 to 0xBF; 0xC0 to 0xFF are U+0410 to U+044F.
constexpr char32_t kHigh[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

// Writes one code point as one, two or three UTF-8 bytes. For 0x0416, 0x416 >> 6 = 0x10 gives the
// lead byte 0xD0, and 0x416 & 0x3F = 0x16 gives 0x96.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

int UnicodeToCp1251(char32_t cp)
{
    if (cp < 0x80)
        return static_cast<int>(cp);
    if (cp >= 0x0410 && cp <= 0x044F)
        return static_cast<int>(cp - 0x0410 + 0xC0);
    // The 64 slots are searched in order, but a 0xFFFD slot never matches, so U+FFFD itself gets
    // -1.
    for (int i = 0; i < 64; ++i)
        if (kHigh[i] == cp && cp != 0xFFFD)
            return 0x80 + i;
    return -1;
}

char32_t Cp1251ToUnicode(unsigned char byte)
{
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0)
        return 0x0410 + (byte - 0xC0);
    return kHigh[byte - 0x80];
}

std::string Cp1251ToUtf8(const std::string& text)
{
    std::string out;
    // Each byte becomes at most three UTF-8 bytes; reserving twice the size avoids regrowth for
    // texts of one- and two-byte characters.
    out.reserve(text.size() * 2);
    for (unsigned char b : text)
        AppendUtf8(out, Cp1251ToUnicode(b));
    return out;
}

std::string Utf8ToCp1251(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        char32_t cp;
        std::size_t len;
        // The lead byte gives the sequence length and its payload bits. A byte that cannot lead a
        // sequence (a stray continuation byte, or 0xF8 and up) becomes a single '?'.
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // A sequence cut off by the end of the text yields one '?' and ends the conversion.
        if (i + len > text.size()) {
            out += '?';
            break;
        }
        bool ok = true;
        for (std::size_t k = 1; k < len; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80)
                ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // A continuation byte without the 10 prefix fails the whole sequence: one '?' is written
        // and only the lead byte is skipped, so the next byte is decoded afresh. The bytes D0 96,
        // for example, give (0x10 << 6) | 0x16 = U+0416 and the byte 0xC6.
        const int byte = ok ? UnicodeToCp1251(cp) : -1;
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += ok ? len : 1;
    }
    return out;
}

std::string FormatText(const char* format, ...)
{
    // Short results need just one pass into the stack buffer. va_copy keeps a second argument list
    // because the first vsnprintf consumes args.
    char small[256];
    std::va_list args;
    va_start(args, format);
    std::va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length < 0) {
        va_end(again);
        return text;
    }
    if (static_cast<std::size_t>(length) < sizeof small) {
        text.assign(small, static_cast<std::size_t>(length));
    } else {
        // length excludes the terminating NUL, so the string is grown by one for vsnprintf to
        // write it and then cut back.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

std::string FixedNumber(double value, int decimals, int width)
{
    // A negative width counts as 0. For -0.04 with 1 decimal and width 5, "%.1f" gives "-0.0", the
    // sign is dropped, and two blanks make "  0.0".
    std::string text = WithoutNegativeZero(FormatText("%.*f", decimals, value));
    if (text.size() < static_cast<std::size_t>(std::max(width, 0)))
        text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace platform
