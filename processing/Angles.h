#pragma once
// The angle analysis of a surface: the normal at every interior point of a region from a
// Sobel stencil, its tilt against the vertical binned into bars over 0° to 90° and its
// orientation in the plane binned into sectors over 360°, for the points that lie above a
// height level.
//
// CountAngles is the plain computation, point by point. TAngleField is its fast twin: it
// computes the normals once, keeps a 16-bit code of each point's tilt and orientation, and
// bins the kept codes again for every change of bars, sectors or level; a point whose code
// lies within reach of a bin boundary is binned exactly as the plain computation bins it,
// so both give the same counters. The codes are made in AngleCodes.cpp and binned in
// AngleBinning.cpp.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace processing {

//! The region of a matrix that an analysis covers: columns X1..X2 and rows Y1..Y2, both
//! inclusive, and the sampling distance S (points between the stencil's taps).
struct TAngleRegion {
    int X1 = 0;
    int Y1 = 0;
    int X2 = 0;
    int Y2 = 0;
    int S = 1;
};

//! The whole matrix of width × height at sampling distance 1.
TAngleRegion WholeRegion(int width, int height);

//! The grid of the channel: X and Y steps (nm) and the Z scale of a raw count.
struct TAngleGrid {
    double XStep = 1;
    double YStep = 1;
    double ZScale = 1;
};

//! What is counted: points whose height above `Minimum` (raw), times the Z scale, exceeds
//! `Level` (physical units); `Bars` tilt bars (4..500) over 0..π/2 and `Sectors`
//! orientation sectors (8..360) over 0..2π.
struct TAngleBinning {
    std::int32_t Minimum = 0;
    double Level = 0;
    int Bars = 400;
    int Sectors = 16;
};

//! The counters of one analysis. Every counter starts at 1 (an empty bar counts 1).
struct TAngleCounts {
    std::vector<std::uint32_t> Tilt;         //!< one per bar
    std::vector<std::uint32_t> Orientation;  //!< one per sector
};

//! The smallest and largest raw value of the region (rows Y1..Y2, columns X1..X2). False,
//! and nothing set, when the region lies outside the matrix or is empty.
bool FindAngleRange(const std::int32_t* values, int width, int height, const TAngleRegion& region,
                    std::int32_t& minimum, std::int32_t& maximum);

//! True when the analysis can run on the grid: both steps and the Z scale finite, the steps
//! not zero (with a zero step every normal lies flat and no tilt can be binned).
bool AngleGridUsable(const TAngleGrid& grid);

//! The plain analysis, point by point: the counters of the points of the region's interior
//! (rows Y1 + S while below Y2 − S, columns X1 + S while below X2 − S). False, and the
//! counters left at 1, when the grid is not usable or the region does not fit the matrix.
bool CountAngles(const std::int32_t* values, int width, int height, const TAngleRegion& region,
                 const TAngleGrid& grid, const TAngleBinning& binning, TAngleCounts& counts);

namespace angles {
struct TCodeView;
}

//! The kept normals of one matrix: a tilt and an orientation code for every interior point.
class TAngleField {
public:
    //! Computes the normals of the region's interior and keeps their codes; `threads` 0
    //! uses every core. False (and the field empty) when the grid is not usable, the region
    //! does not fit the matrix or the memory cannot be had. The matrix must stay unchanged
    //! while the field is used.
    bool Compute(const std::int32_t* values, int width, int height, const TAngleRegion& region,
                 const TAngleGrid& grid, unsigned threads = 0);
    //! Computes the normals as above and counts them at once as Bin then would, in one pass
    //! over the matrix; false, with the counters at 1, where Compute fails.
    bool Compute(const std::int32_t* values, int width, int height, const TAngleRegion& region,
                 const TAngleGrid& grid, const TAngleBinning& binning, TAngleCounts& counts,
                 unsigned threads = 0);
    //! Counts the kept points of `values` (the matrix of Compute) as CountAngles does, every
    //! one again for each binning: on a large matrix that takes less than a change of the
    //! window's controls may.
    void Bin(const std::int32_t* values, const TAngleBinning& binning, TAngleCounts& counts,
             unsigned threads = 0) const;
    bool Empty() const { return !codes_; }
    //! Frees the kept codes.
    void Clear();

private:
    struct FreeCodes {
        void operator()(void* p) const;
    };
    //! Room for n codes (kept when there is enough already); false without memory.
    bool Allocate(std::size_t n);
    //! Checks the input and takes its sizes and room for the codes; false (and the field
    //! empty) where Compute fails. Sets `exactOnly_`.
    bool Start(const std::int32_t* values, int width, int height, const TAngleRegion& region,
               const TAngleGrid& grid);
    //! The codes and the height extremes of one band of rows.
    void CodeBand(const std::int32_t* values, std::size_t band);
    //! Once the height extremes of a band are made: whether every value that the stencils
    //! of the band read lies within ±2^27.
    bool SmallStencils(const std::int32_t* values, std::size_t band) const;
    //! The kept codes with the matrix `values` they came from.
    angles::TCodeView View(const std::int32_t* values) const;

    TAngleRegion region_;
    TAngleGrid grid_;
    int width_ = 0;
    int height_ = 0;
    int rows_ = 0;  //!< interior rows
    int cols_ = 0;  //!< interior columns
    //! Per interior point, row by row: the tilt codes of all points, then their
    //! orientation codes.
    std::unique_ptr<std::uint16_t[], FreeCodes> codes_;
    std::uint16_t* TiltCodes() const { return codes_.get(); }
    std::uint16_t* OrientationCodes() const { return codes_.get() + std::size_t(rows_) * std::size_t(cols_); }
    //! The lowest and highest raw value of the points of each band of rows: a band wholly
    //! above the level is binned without its values, one wholly below it not at all.
    std::vector<std::int32_t> bandLow_, bandHigh_;
    std::size_t capacity_ = 0;  //!< bytes
    bool exactOnly_ = false;    //!< scales beyond the codes' arithmetic: bin exactly
};

//! The index of the first largest counter; 0 for none.
int MostFrequent(const std::vector<std::uint32_t>& counters);

//! The visible angle (degrees) that shows the tilt distribution: the highest bar above 4
//! whose counter is at least 1 % of the most frequent bar's (4 when none), d = trunc((bar +
//! 2) × 2 / bars × 90), at most 90.
int FitVisibleDegrees(const std::vector<std::uint32_t>& tilt);

//! The mean tilt (degrees) of the counted points: the bar centres weighted by the points
//! each bar counted (its counter less the 1 it starts at); 0 when no point was counted.
double MeanTiltDegrees(const std::vector<std::uint32_t>& tilt);

}  // namespace processing
