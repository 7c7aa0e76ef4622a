// The plain analysis, point by point, and what the window reads off the counters.

#include "processing/Angles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "processing/AngleMath.h"

namespace processing {

using namespace angles;

TAngleRegion WholeRegion(int width, int height)
{
    return {0, 0, width - 1, height - 1, 1};
}

bool AngleGridUsable(const TAngleGrid& g)
{
    return std::isfinite(g.XStep) && std::isfinite(g.YStep) && std::isfinite(g.ZScale) &&
           g.XStep != 0 && g.YStep != 0;
}

bool FindAngleRange(const std::int32_t* values, int width, int height, const TAngleRegion& r,
                    std::int32_t& minimum, std::int32_t& maximum)
{
    if (!values || !RegionFits(width, height, r))
        return false;
    const std::int32_t first = values[std::ptrdiff_t(r.Y1) * width + r.X1];
    std::int32_t lo = first, hi = first;
    for (int j = r.Y1; j <= r.Y2; ++j) {
        const std::int32_t* row = values + std::ptrdiff_t(j) * width;
        for (int i = r.X1; i <= r.X2; ++i) {
            lo = std::min(lo, row[i]);
            hi = std::max(hi, row[i]);
        }
    }
    minimum = lo;
    maximum = hi;
    return true;
}

bool CountAngles(const std::int32_t* values, int width, int height, const TAngleRegion& r,
                 const TAngleGrid& grid, const TAngleBinning& b, TAngleCounts& counts)
{
    // The counters are set to 1 before any check, so a call that fails still leaves every bar and
    // sector at 1, with one per bar and one per sector.
    StartCounters(b, counts);
    if (!values || !RegionFits(width, height, r) || !AngleGridUsable(grid) || !BinningUsable(b))
        return false;
    const int s = r.S;
    const double c = VerticalOf(grid, s);
    // With 400 bars each bar spans π/800 radians of tilt. With 16 sectors each sector spans π/8 of
    // direction.
    const double bw = Pi / (2.0 * b.Bars);
    const double sw = TwoPi / b.Sectors;
    // Both loops stop before X2 − s and Y2 − s, so every tap of the stencil stays inside the
    // region. For example, Y1 = 0, Y2 = 9 and s = 1 visit rows 1 to 7.
    for (int j = r.Y1 + s; j < r.Y2 - s; ++j)
        for (int i = r.X1 + s; i < r.X2 - s; ++i) {
            // Points at or below the level are skipped before any Sobel sum is taken.
            if (!Counted(values[std::ptrdiff_t(j) * width + i], b, grid.ZScale))
                continue;
            std::int64_t sx, sy;
            SobelSums(values, width, j, i, s, sx, sy);
            const TGradient g = GradientOf(sx, sy, grid, s);
            ++counts.Tilt[std::size_t(ExactTiltBar(g, c, bw, b.Bars))];
            const int sector = ExactSector(g, sw, b.Sectors);
            // A zero gradient still counts in a tilt bar but adds to no sector.
            if (sector >= 0)
                ++counts.Orientation[std::size_t(sector)];
        }
    return true;
}

int MostFrequent(const std::vector<std::uint32_t>& counters)
{
    if (counters.empty())
        return 0;
    return int(std::max_element(counters.begin(), counters.end()) - counters.begin());
}

int FitVisibleDegrees(const std::vector<std::uint32_t>& tilt)
{
    const int bars = int(tilt.size());
    if (bars == 0)
        return 90;
    const double top = tilt[std::size_t(MostFrequent(tilt))];
    // If no bar above 4 reaches 1 % of the top counter, the scan leaves the index at 4.
    int index = 4;
    for (int k = bars - 1; k > 4; --k)
        if (top > 0 && double(tilt[std::size_t(k)]) / top >= 0.01) {
            index = k;
            break;
        }
    // With 400 bars and index 4 this gives (6 × 2 / 400) × 90 = 2.7, which truncates to 2.
    const int d = int(double(index + 2) * 2.0 / double(bars) * 90.0);
    return std::min(d, 90);
}

double MeanTiltDegrees(const std::vector<std::uint32_t>& tilt)
{
    const int bars = int(tilt.size());
    double points = 0, sum = 0;
    for (int k = 0; k < bars; ++k) {
        // The 1 each counter starts at is taken off. A counter of 0 counts nothing instead of
        // wrapping.
        const double counted = tilt[std::size_t(k)] > 0 ? double(tilt[std::size_t(k)] - 1) : 0.0;
        points += counted;
        sum += counted * (k + 0.5) * 90.0 / bars;
    }
    return points > 0 ? sum / points : 0.0;
}

}  // namespace processing
