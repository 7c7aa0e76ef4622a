/*
 * Samples a channel's raw values along a segment of grid points and derives what the profile graph
 * draws from those samples. FitSegment and SamplingOrder prepare the segment, ProfilePointCount
 * sizes the buffer that SampleProfile fills, and FitProfileLine, ProfileRange and EliminateTilt
 * then work on the filled buffer. The remaining functions turn lengths, heights and marker indexes
 * into tick steps, labels, pixel coordinates, grid points and box offsets. No function keeps state
 * between calls.
 */
#include "processing/Profile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/core/Text.h"
#include "processing/RawValue.h"
#include "processing/View2DMath.h"

namespace processing {

TSegment SamplingOrder(const TSegment& s)
{
    // Ends are exchanged only when X1 is strictly larger, so a vertical segment keeps its
    // direction: (3,9)-(3,1) stays as it is, while (5,0)-(2,4) becomes (2,4)-(5,0).
    if (s.X1 > s.X2)
        return {s.X2, s.Y2, s.X1, s.Y1};
    return s;
}

std::int64_t ProfilePointCount(const TSegment& s)
{
    const std::int64_t dx = std::llabs(std::int64_t(s.X2) - s.X1);
    const std::int64_t dy = std::llabs(std::int64_t(s.Y2) - s.Y1);
    // For example, (2,3)-(7,1) gives dx 5 and dy 2, so 6 samples: one per column, both ends
    // included.
    return std::max(dx, dy) + 1;
}

TSegment FitSegment(const TSegment& s, int width, int height)
{
    if (width < 1 || height < 1)
        return {};
    const auto col = [&](std::int32_t c) { return std::clamp(c, 0, width - 1); };
    const auto row = [&](std::int32_t r) { return std::clamp(r, 0, height - 1); };
    TSegment fitted{col(s.X1), row(s.Y1), col(s.X2), row(s.Y2)};
    // For example, a 10×5 grid with (-3,7)-(-1,9) clamps both ends to (0,4), and that single point
    // is replaced by (0,0)-(9,4). A 1×1 grid keeps (0,0)-(0,0), its only point.
    if (fitted.X1 == fitted.X2 && fitted.Y1 == fitted.Y2 && (width > 1 || height > 1))
        fitted = {0, 0, width - 1, height - 1};
    return fitted;
}

namespace {

//! Reads values above Min with every index limited to the matrix.
class TClampedReader {
public:
    // The reader keeps a reference, so the view must outlive it.
    explicit TClampedReader(const TMatrixView& m) : m_(m) {}
    long double operator()(std::int64_t row, std::int64_t col) const
    {
        if (!m_.Values)
            return 0;
        // Clamping repeats the edge values for any read past the grid, including the neighbour of
        // a row that already lies outside it.
        const std::int64_t r = std::clamp<std::int64_t>(row, 0, m_.Height - 1);
        const std::int64_t c = std::clamp<std::int64_t>(col, 0, m_.Width - 1);
        return static_cast<long double>(std::int64_t(m_.Values[r * m_.Width + c]) - m_.Min);
    }
    //! The neighbour index after i along an axis of `size` points: i itself at the edge.
    static std::int64_t Next(std::int64_t i, std::int64_t size)
    {
        // Returning i instead of stepping past the last point makes the interpolation at the last
        // row or column read the same point twice, so f has no effect there.
        return (i + 1 >= size || i + 1 < 0) ? i : i + 1;
    }

private:
    const TMatrixView& m_;
};

} // namespace

int SampleProfile(const TMatrixView& matrix, const TSegment& segment, float* samples,
                  int capacity)
{
    if (matrix.Width < 1 || matrix.Height < 1 || !samples)
        return 0;
    // The count is checked before any write, so a buffer that is too small is left untouched.
    const std::int64_t n = ProfilePointCount(segment);
    if (n > capacity)
        return 0;
    const TSegment s = SamplingOrder(segment);
    const TClampedReader v(matrix);
    const std::int64_t dx = std::int64_t(s.X2) - s.X1;  // never negative
    const std::int64_t dy = std::llabs(std::int64_t(s.Y2) - s.Y1);
    if (dx >= dy) {
        // One sample per column; the row moves by dy / dx per column, up or down.
        const long double step = dx > 0 ? static_cast<long double>(std::int64_t(s.Y2) - s.Y1) / dx : 0;
        // The loop stops at dx, one short of n, because the last sample is written after the
        // loops. For example, (0,0)-(4,2) has step 0.5: i = 1 blends rows 0 and 1 at column 1 with
        // f = 0.5, and i = 2 reads row 1 alone.
        for (std::int64_t i = 0; i < dx; ++i) {
            const std::int64_t c = s.X1 + i;
            const long double y = s.Y1 + i * step;
            const std::int64_t r = static_cast<std::int64_t>(y);
            const long double f = y - r;
            const long double here = v(r, c);
            samples[i] = static_cast<float>((v(TClampedReader::Next(r, matrix.Height), c) - here) * f + here);
        }
    } else {
        // One sample per row, from the start's row towards the end's.
        const std::int64_t direction = s.Y2 > s.Y1 ? 1 : -1;
        for (std::int64_t i = 0; i < dy; ++i) {
            const std::int64_t r = s.Y1 + direction * i;
            // Here dx is never negative, so x moves right from X1 by dx / dy per row.
            const long double x = static_cast<long double>(i) * dx / dy + s.X1;
            const std::int64_t c = static_cast<std::int64_t>(x);
            const long double f = x - c;
            const long double here = v(r, c);
            samples[i] = static_cast<float>((v(r, TClampedReader::Next(c, matrix.Width)) - here) * f + here);
        }
    }
    // This line also covers a one-point segment, where both loops are empty and n is 1.
    samples[n - 1] = static_cast<float>(v(s.Y2, s.X2));
    return static_cast<int>(n);
}

TProfileLine FitProfileLine(const float* samples, int n)
{
    if (n < 1 || !samples)
        return {};
    long double sum = 0, weighted = 0;
    // Sample i is weighted by abscissa i + 1, matching the line's abscissae 1 … n.
    for (int i = 0; i < n; ++i) {
        sum += samples[i];
        weighted += static_cast<long double>(i + 1) * samples[i];
    }
    const long double count = n;
    const long double mean = sum / count;
    if (n == 1)
        return {0, static_cast<double>(mean)};
    const long double h = (count + 1) / 2;
    // The slope is the covariance divided by the variance of the abscissae, whose mean is h and
    // variance (n² − 1) / 12. For example, samples 1, 2, 3 give mean 2, h 2 and weighted 14, so
    // slope (14/3 − 4) / (8/12) = 1 and intercept 0.
    const long double slope = (weighted / count - h * mean) / ((count * count - 1) / 12);
    return {static_cast<double>(slope), static_cast<double>(mean - h * slope)};
}

TProfileRange ProfileRange(const float* samples, int n)
{
    if (n < 1 || !samples)
        return {};
    const auto [lo, hi] = std::minmax_element(samples, samples + n);
    return {*lo, *hi};
}

void EliminateTilt(float* samples, int n, double slope)
{
    // Subtracting i × slope rather than (i + 1) × slope leaves the first sample unchanged.
    for (int i = 0; i < n; ++i)
        samples[i] = static_cast<float>(samples[i] - i * slope);
}

double ProfileTickStep(double length, double pixels)
{
    // In half micrometres the growth is the axes' label step: whole steps that stop at the
    // first one reaching half the length or lying more than 20 pixels apart.
    return 0.5 * AxisLabelStep(2 * length, pixels);
}

std::array<std::string, 3> HeightLabels(double bottom, double middle, double top)
{
    const double values[3] = {bottom, middle, top};
    // Using one magnitude m for all three keeps the labels in one form. For example, −150, 0 and
    // 150 give m = 150, so all three are shown as whole tens.
    const double m = std::max({std::fabs(bottom), std::fabs(middle), std::fabs(top)});
    std::array<std::string, 3> labels;
    for (int i = 0; i < 3; ++i) {
        const double v = values[i];
        std::string& label = labels[std::size_t(i)];
        if (m > 1000)
            label = std::to_string(ToRawValue(std::trunc(v / 100) * 100));
        else if (m > 100)
            label = std::to_string(ToRawValue(std::trunc(v / 10) * 10));
        else if (m > 10)
            label = std::to_string(ToRawValue(v));
        else
            label = platform::FixedNumber(v, 1, 4);
    }
    return labels;
}

int PixelCoordinate(double position)
{
    if (std::isnan(position))
        return 0;
    // Clamping before the cast keeps the converted value inside the range of int.
    return static_cast<int>(std::clamp(std::trunc(position), -32768.0, 32767.0));
}

TGridPoint MarkerGridPoint(int marker, int n, const TSegment& sampling)
{
    if (n < 2)
        return {sampling.X1, sampling.Y1};
    const double span = n - 1;
    // For example, with n = 5 over (0,0)-(4,2), marker 2 gives column 2·4/4 = 2 and row 2·2/4 = 1.
    const double column = marker * (double(sampling.X2) - sampling.X1) / span + sampling.X1;
    const double row = marker * (double(sampling.Y2) - sampling.Y1) / span + sampling.Y1;
    return {ToRawValue(column), ToRawValue(row)};
}

bool MarkerSquareShown(int marker, int n)
{
    // With n = 5 only marker 2 qualifies; with n ≤ 4 none does.
    return 1 < marker && marker < n - 2;
}

TBoxOffset MoveBoxInside(TBoxOffset offset, int dx, int dy, int pinX, int pinY, int boxWidth,
                         int boxHeight, int width, int height)
{
    // The 64-bit sums keep the pin, offset and box sizes from overflowing before the checks.
    std::int64_t x = std::int64_t(offset.X) + dx;
    std::int64_t y = std::int64_t(offset.Y) + dy;
    // For example, width 100, pin 90, a box 20 wide and offset 0 put the right edge at 110, so x
    // moves to −10.
    if (pinX + x + boxWidth > width)
        x = std::int64_t(width) - pinX - boxWidth;
    if (pinX + x < 0)
        x = -std::int64_t(pinX);
    if (pinY + y > height)
        y = std::int64_t(height) - pinY;
    // This check comes last, so a box taller than the picture ends with its top at row 0.
    if (pinY + y - boxHeight < 0)
        y = std::int64_t(boxHeight) - pinY;
    return {static_cast<int>(x), static_cast<int>(y)};
}

double MarkSpacingFraction(std::vector<int> indexes, int n)
{
    if (indexes.size() < 2 || n < 1)
        return 0;
    const auto [first, last] = std::minmax_element(indexes.begin(), indexes.end());
    // For example, indexes 10, 30, 20 over n = 100 give (30 − 10) / 2 / 100 = 0.1.
    return double(*last - *first) / double(indexes.size() - 1) / n;
}

}  // namespace processing
