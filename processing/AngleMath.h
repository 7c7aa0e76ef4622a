#pragma once
// What the files of the angle analysis share: the exact angles of a point as the plain
// analysis computes them, the sizes of the codes and of the bands of rows, and the kept
// codes as the binning reads them. Used by the Angle*.cpp files alone, which are all
// compiled alike (processing/CMakeLists.txt).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "processing/Angles.h"

namespace processing::angles {

constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 2 * Pi;
constexpr double HalfPi = Pi * 0.5;

// Codes: 65536 tilt cells, uniform in the sine of the tilt; 65535 orientation cells,
// uniform in the "diamond angle" of the direction (0 to 4 around the circle, monotone in
// the angle, with no arc function), and one code for "no orientation" (a normal standing
// straight up). Each cell stands for the range of angles between its edges.
constexpr int TiltCells = 65536;
constexpr int OrientationCells = 65535;
constexpr std::uint16_t NoOrientation = 65535;
// Rows per piece of work.
constexpr int Band = 32;

inline bool RegionFits(int width, int height, const TAngleRegion& r)
{
    return r.S >= 1 && r.X1 >= 0 && r.Y1 >= 0 && r.X1 <= r.X2 && r.Y1 <= r.Y2 && r.X2 < width &&
           r.Y2 < height;
}

inline bool BinningUsable(const TAngleBinning& b)
{
    return b.Bars >= 1 && b.Sectors >= 1 && b.Bars <= 0x7FFF && b.Sectors <= 0x7FFF;
}

inline void StartCounters(const TAngleBinning& b, TAngleCounts& counts)
{
    counts.Tilt.assign(std::size_t(std::max(b.Bars, 0)), 1u);
    counts.Orientation.assign(std::size_t(std::max(b.Sectors, 0)), 1u);
}

// The Sobel sums at row j, column i (64-bit: no raw values overflow them).
inline void SobelSums(const std::int32_t* v, int width, int j, int i, int s, std::int64_t& sx,
                      std::int64_t& sy)
{
    const std::int32_t* up = v + std::ptrdiff_t(j - s) * width;
    const std::int32_t* mid = v + std::ptrdiff_t(j) * width;
    const std::int32_t* down = v + std::ptrdiff_t(j + s) * width;
    sx = (2 * std::int64_t(mid[i + s]) + up[i + s] + down[i + s]) -
         (2 * std::int64_t(mid[i - s]) + up[i - s] + down[i - s]);
    sy = (2 * std::int64_t(down[i]) + down[i - s] + down[i + s]) -
         (2 * std::int64_t(up[i]) + up[i - s] + up[i + s]);
}

struct TGradient {
    double Gx, Gy;
};

inline TGradient GradientOf(std::int64_t sx, std::int64_t sy, const TAngleGrid& g, int s)
{
    return {-double(sx) * g.ZScale * g.YStep * double(s), double(sy) * g.XStep * g.ZScale * double(s)};
}

inline double VerticalOf(const TAngleGrid& g, int s)
{
    return -8 * g.XStep * g.YStep * double(s) * double(s);
}

// The tilt of a normal against the vertical as the analysis defines it, 0..π/2.
inline double TiltOf(const TGradient& g, double c)
{
    const double n = std::sqrt(g.Gx * g.Gx + g.Gy * g.Gy + c * c);
    double tilt = std::acos(std::clamp(c / n, -1.0, 1.0));
    if (tilt > HalfPi)
        tilt = Pi - tilt;
    return tilt;
}

// The bar of a normal's tilt, clamped to the bars.
inline int ExactTiltBar(const TGradient& g, double c, double barWidth, int bars)
{
    const double q = TiltOf(g, c) / barWidth;
    if (!(q >= 0))
        return 0;
    return q >= double(bars - 1) ? bars - 1 : int(q);
}

// The sector of a normal's direction in the plane, 0..2π; -1 when it has none (no
// gradient). A direction that lands on 2π counts in sector 0.
inline int ExactSector(const TGradient& g, double sectorWidth, int sectors)
{
    const double m = std::sqrt(g.Gx * g.Gx + g.Gy * g.Gy);
    if (m == 0)
        return -1;
    double a = std::acos(std::clamp(g.Gx / m, -1.0, 1.0));
    if (g.Gy < 0)
        a = TwoPi - a;
    a = a + sectorWidth * 0.5;
    if (a > TwoPi)
        a = a - TwoPi;
    const double q = a / sectorWidth;
    if (!(q >= 0) || q >= double(sectors))
        return 0;
    return int(q);
}

inline bool Counted(std::int32_t z, const TAngleBinning& b, double zScale)
{
    return double(std::int64_t(z) - b.Minimum) * zScale > b.Level;
}

// The kept codes of a field as its binnings read them, with the matrix they came from:
// `Rows` × `Cols` interior points, row by row, and the height extremes of each band of
// `Band` rows.
struct TCodeView {
    const std::int32_t* Values;
    int Width;
    TAngleRegion Region;
    TAngleGrid Grid;
    int Rows, Cols;
    const std::uint16_t* TiltCodes;
    const std::uint16_t* OrientationCodes;
    std::size_t Bands;
    const std::int32_t *BandLow, *BandHigh;

    //! The row of the matrix of interior row `row`.
    int MatrixRow(int row) const { return Region.Y1 + Region.S + row; }
    //! The values of interior row `row`, from its first interior column.
    const std::int32_t* Heights(int row) const
    {
        return Values + std::ptrdiff_t(MatrixRow(row)) * Width + Region.X1 + Region.S;
    }
    const std::uint16_t* Tilts(int row) const { return TiltCodes + std::size_t(row) * std::size_t(Cols); }
    const std::uint16_t* Orientations(int row) const
    {
        return OrientationCodes + std::size_t(row) * std::size_t(Cols);
    }
    //! Interior rows first..end − 1 of band `band`.
    int BandFirst(std::size_t band) const { return int(band) * Band; }
    int BandEnd(std::size_t band) const { return std::min(Rows, BandFirst(band) + Band); }
    std::int64_t Points() const { return std::int64_t(Rows) * Cols; }
};

// Counts the kept codes of every band as the plain analysis counts, each band after
// `before` ran for it (when set).
void CountCodes(const TCodeView& v, const TAngleBinning& b, TAngleCounts& counts, unsigned threads,
                const std::function<void(std::size_t band)>& before);

}  // namespace processing::angles
