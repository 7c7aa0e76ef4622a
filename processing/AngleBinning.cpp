// The binning of the kept codes: the bar and sector of every code from tables, and the
// points near a boundary of the bins exactly as the plain analysis bins them.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/Kernels.h"
#include "platform/core/Parallel.h"
#include "processing/AngleMath.h"
#include "processing/Passes.h"

namespace processing {

using namespace angles;

namespace {

// How far the key of a point (computed in double precision) may lie from the key of its
// exact normal: the cells are widened by this much before their edges are turned into
// angles.
constexpr double KeySlack = 1e-12;
// How far the angle that the plain computation gets may lie from the exact one: its arc
// cosine of a ratio next to ±1 errs by up to about 1.5e-8 rad.
constexpr double Guard = 1e-7;

// The direction of diamond angle d, as an angle 0..2π.
double AngleOfDiamond(double d)
{
    d = std::clamp(d, 0.0, 4.0);
    double x, y;
    if (d < 1) {
        x = 1 - d;
        y = d;
    } else if (d < 2) {
        x = 1 - d;
        y = 2 - d;
    } else if (d < 3) {
        x = d - 3;
        y = 2 - d;
    } else {
        x = d - 3;
        y = d - 4;
    }
    const double a = std::atan2(y, x);
    return a < 0 ? a + TwoPi : a;
}

// The lowest and highest angle that each code may stand for, computed once.
struct TCellEdges {
    std::vector<double> TiltLow, TiltHigh, OrientationLow, OrientationHigh;
    TCellEdges()
    {
        TiltLow.resize(TiltCells);
        TiltHigh.resize(TiltCells);
        for (int i = 0; i < TiltCells; ++i) {
            TiltLow[std::size_t(i)] = std::asin(std::clamp(double(i) / TiltCells - KeySlack, 0.0, 1.0));
            TiltHigh[std::size_t(i)] = std::asin(std::clamp(double(i + 1) / TiltCells + KeySlack, 0.0, 1.0));
        }
        OrientationLow.resize(OrientationCells);
        OrientationHigh.resize(OrientationCells);
        const double w = 4.0 / OrientationCells;
        for (int i = 0; i < OrientationCells; ++i) {
            // Unwrapped: the first cell may begin just below 0, the last end just above 2π.
            const double lo = i * w - KeySlack, hi = (i + 1) * w + KeySlack;
            OrientationLow[std::size_t(i)] = lo < 0 ? AngleOfDiamond(lo + 4) - TwoPi : AngleOfDiamond(lo);
            OrientationHigh[std::size_t(i)] = hi > 4 ? AngleOfDiamond(hi - 4) + TwoPi
                                              : hi == 4 ? TwoPi
                                                        : AngleOfDiamond(hi);
        }
    }
};

const TCellEdges& Edges()
{
    static const TCellEdges edges;
    return edges;
}

// For the tilt codes from..to the bar of all angles each code may stand for, -1 where a
// bar boundary lies within reach.
MORVANE_INLINE inline void FillTiltTable(int bars, std::size_t from, std::size_t to, std::int16_t* table)
{
    const TCellEdges& e = Edges();
    const double bw = HalfPi / bars;
    for (std::size_t i = from; i < to; ++i) {
        const double lo = std::floor((e.TiltLow[i] - Guard) / bw);
        const double hi = std::floor((e.TiltHigh[i] + Guard) / bw);
        const int a = int(std::clamp(lo, 0.0, double(bars - 1)));
        const int b = int(std::clamp(hi, 0.0, double(bars - 1)));
        table[i] = a == b ? std::int16_t(a) : std::int16_t(-1);
    }
}

// The same for the orientation codes and the sectors.
MORVANE_INLINE inline void FillOrientationTable(int sectors, std::size_t from, std::size_t to, std::int16_t* table)
{
    const TCellEdges& e = Edges();
    const double sw = TwoPi / sectors;
    for (std::size_t i = from; i < to; ++i) {
        const double lo = std::floor((e.OrientationLow[i] - Guard + sw * 0.5) / sw);
        const double hi = std::floor((e.OrientationHigh[i] + Guard + sw * 0.5) / sw);
        const int a = ((int(lo) % sectors) + sectors) % sectors;
        table[i] = lo == hi ? std::int16_t(a) : std::int16_t(-1);
    }
}

// Sets of counters each piece of binning work keeps: points falling into the same bar one
// after another then count into different sets and do not wait for each other.
constexpr int CounterSets = 4;
// Bands of rows per piece of binning work, at most.
constexpr std::size_t BinPieces = 64;
// Columns per chunk of a row that BinChunk takes.
constexpr int ChunkColumns = 1024;

// The bar of every tilt code and the sector of every orientation code (the spare sector for
// the code of no orientation) for one binning, -1 where a boundary lies within reach of the
// angles the code may stand for.
class TBinTables {
public:
    TBinTables(int bars, int sectors) : tilts_(TiltCells), orientations_(OrientationCells + 1)
    {
        // The code of a normal without orientation counts in a spare counter after the sectors.
        orientations_[OrientationCells] = std::int16_t(sectors);
        constexpr std::size_t chunks = 32;
        platform::ParallelBands(
            chunks,
            [&](std::size_t k) {
                platform::RunKernel([&]() MORVANE_INLINE {
                    FillTiltTable(bars, k * TiltCells / chunks, (k + 1) * TiltCells / chunks, tilts_.data());
                    FillOrientationTable(sectors, k * OrientationCells / chunks, (k + 1) * OrientationCells / chunks,
                                         orientations_.data());
                });
            },
            0);
    }
    const std::int16_t* Tilts() const { return tilts_.data(); }
    const std::int16_t* Orientations() const { return orientations_.data(); }

private:
    std::vector<std::int16_t> tilts_, orientations_;
};

// Where one piece of binning work counts: CounterSets counters for each bar, side by side,
// then CounterSets for each sector and the spare one.
struct TPieceSets {
    std::uint32_t* Tilt;
    std::uint32_t* Orientation;
};

// The counters of the pieces of one binning's work, zeroed; summed into the counts at the end.
class TPieceCounters {
public:
    TPieceCounters(const TAngleBinning& b, std::size_t pieces)
        : bars_(std::size_t(b.Bars)),
          sectors_(std::size_t(b.Sectors)),
          pieces_(pieces),
          piece_(CounterSets * (bars_ + sectors_ + 1)),
          counters_(pieces_ * piece_, 0u)
    {
    }
    std::size_t Pieces() const { return pieces_; }
    TPieceSets Of(std::size_t p)
    {
        std::uint32_t* const counters = counters_.data() + p * piece_;
        return {counters, counters + CounterSets * bars_};
    }
    void AddTo(TAngleCounts& counts) const
    {
        for (std::size_t p = 0; p < pieces_; ++p) {
            const std::uint32_t* tiltCounters = counters_.data() + p * piece_;
            const std::uint32_t* orientationCounters = tiltCounters + CounterSets * bars_;
            for (std::size_t k = 0; k < CounterSets; ++k) {
                for (std::size_t i = 0; i < bars_; ++i)
                    counts.Tilt[i] += tiltCounters[i * CounterSets + k];
                for (std::size_t i = 0; i < sectors_; ++i)
                    counts.Orientation[i] += orientationCounters[i * CounterSets + k];
            }
        }
    }

private:
    std::size_t bars_, sectors_, pieces_, piece_;
    std::vector<std::uint32_t> counters_;
};

// Counts the codes of up to ChunkColumns points whose bar and sector the tables give, and
// lists the columns of the others (near a boundary) in `near`; with CheckLevel, only the
// points whose height counts. Returns how many columns it listed. Kept apart from the exact
// binning so that the loop keeps its values in registers.
template <bool CheckLevel>
int BinChunk(const std::uint16_t* __restrict tiltCodes, const std::uint16_t* __restrict orientationCodes,
             const std::int32_t* __restrict z, int n,
             const std::int16_t* __restrict tilts, const std::int16_t* __restrict orientations,
             const TPieceSets& counters, const TAngleBinning& b, double zs, int* __restrict near)
{
    std::uint32_t* const tiltCounters = counters.Tilt;
    std::uint32_t* const orientationCounters = counters.Orientation;
    int listed = 0;
    // The counter set of a point is its column's place among CounterSets: taken a set of
    // columns at a time, each place counts into a fixed set.
    const auto point = [&](int col, std::size_t set) MORVANE_INLINE {
        if constexpr (CheckLevel) {
            if (!Counted(z[col], b, zs))
                return;
        }
        const int bar = tilts[tiltCodes[col]];
        const int sector = orientations[orientationCodes[col]];
        if ((bar | sector) < 0) [[unlikely]] {
            near[listed++] = col;
            return;
        }
        ++tiltCounters[std::size_t(bar) * CounterSets + set];
        ++orientationCounters[std::size_t(sector) * CounterSets + set];
    };
    int col = 0;
    for (; col + CounterSets <= n; col += CounterSets) {
        point(col, 0);
        point(col + 1, 1);
        point(col + 2, 2);
        point(col + 3, 3);
    }
    for (; col < n; ++col)
        point(col, std::size_t(col) % CounterSets);
    return listed;
}

// Asks for the values that the stencils of the listed points (row j, columns `columns`
// counted from `values`) read, all at once, before they are binned one by one.
void FetchStencils(const std::int32_t* values, int width, int j, int s, const int* columns, int listed)
{
    for (int k = 0; k < listed; ++k) {
        const std::int32_t* at = values + std::ptrdiff_t(j - s) * width + columns[k];
        for (int r = 0; r < 3; ++r, at += std::ptrdiff_t(s) * width) {
            __builtin_prefetch(at);
            __builtin_prefetch(at + 2 * s);
        }
    }
}

// Bins the point of matrix row j, interior column `col` exactly as the plain analysis does,
// where `bar` or `sector` is -1 (near a boundary of the tables); a normal without
// orientation takes the spare counter after the sectors.
void ExactBins(const TCodeView& v, int j, int col, const TAngleBinning& b, int& bar, int& sector)
{
    const int s = v.Region.S;
    std::int64_t sx, sy;
    SobelSums(v.Values, v.Width, j, v.Region.X1 + s + col, s, sx, sy);
    const TGradient g = GradientOf(sx, sy, v.Grid, s);
    if (bar < 0)
        bar = ExactTiltBar(g, VerticalOf(v.Grid, s), Pi / (2.0 * b.Bars), b.Bars);
    if (sector < 0) {
        sector = ExactSector(g, TwoPi / b.Sectors, b.Sectors);
        if (sector < 0)
            sector = b.Sectors;
    }
}

using TChunk = int (*)(const std::uint16_t*, const std::uint16_t*, const std::int32_t*, int, const std::int16_t*,
                       const std::int16_t*, const TPieceSets&, const TAngleBinning&, double, int*);

// Counts the kept codes of interior row `row` into `sets` a chunk at a time, the points
// near a boundary exactly as the plain analysis does.
void CountRow(const TCodeView& v, int row, const TAngleBinning& b, const TBinTables& tables, TChunk chunk,
              const TPieceSets& sets)
{
    const int j = v.MatrixRow(row);
    const std::int32_t* z = v.Heights(row);
    const std::uint16_t* tiltCodes = v.Tilts(row);
    const std::uint16_t* orientationCodes = v.Orientations(row);
    const std::int16_t* tilts = tables.Tilts();
    const std::int16_t* orientations = tables.Orientations();
    int near[ChunkColumns];
    for (int from = 0; from < v.Cols; from += ChunkColumns) {
        const int n = std::min(ChunkColumns, v.Cols - from);
        const int listed = chunk(tiltCodes + from, orientationCodes + from, z + from, n, tilts, orientations, sets, b,
                                 v.Grid.ZScale, near);
        // Near a boundary: the values of all the chunk's points fetched at once.
        FetchStencils(v.Values + v.Region.X1 + from, v.Width, j, v.Region.S, near, listed);
        for (int k = 0; k < listed; ++k) {
            const int col = from + near[k];
            int bar = tilts[tiltCodes[col]];
            int sector = orientations[orientationCodes[col]];
            ExactBins(v, j, col, b, bar, sector);
            ++sets.Tilt[std::size_t(bar) * CounterSets];
            ++sets.Orientation[std::size_t(sector) * CounterSets];
        }
    }
}

// Counts the kept codes of one band into `sets`. The level decides per point only in a
// band that it cuts through: the count is monotone in the height, so a band is wholly
// counted or wholly not when its extremes agree.
void CountBand(const TCodeView& v, std::size_t band, const TAngleBinning& b, const TBinTables& tables,
               const TPieceSets& sets)
{
    const bool low = Counted(v.BandLow[band], b, v.Grid.ZScale), high = Counted(v.BandHigh[band], b, v.Grid.ZScale);
    if (!low && !high)
        return;
    const TChunk chunk = low && high ? BinChunk<false> : BinChunk<true>;
    for (int row = v.BandFirst(band); row < v.BandEnd(band); ++row)
        CountRow(v, row, b, tables, chunk, sets);
}

}  // namespace

void angles::CountCodes(const TCodeView& v, const TAngleBinning& b, TAngleCounts& counts, unsigned threads,
                        const std::function<void(std::size_t band)>& before)
{
    const TBinTables tables(b.Bars, b.Sectors);
    TPieceCounters counters(b, std::min(v.Bands, BinPieces));
    // Each piece of work takes bands one at a time until none is left, so that threads that
    // start late or run slowly (the machine's other work) take fewer; pieces that start
    // when all are taken count nothing. The counters are sums: who counts which band does
    // not change them.
    std::atomic<std::size_t> next{0};
    platform::ParallelBands(
        counters.Pieces(),
        [&](std::size_t p) {
            const TPieceSets sets = counters.Of(p);
            for (std::size_t band = next++; band < v.Bands; band = next++) {
                if (before)
                    before(band);
                CountBand(v, band, b, tables, sets);
            }
        },
        ThreadsFor(v.Points(), threads));
    counters.AddTo(counts);
}

void TAngleField::Bin(const std::int32_t* values, const TAngleBinning& b, TAngleCounts& counts,
                      unsigned threads) const
{
    StartCounters(b, counts);
    if (!values || Empty() || !BinningUsable(b))
        return;
    if (exactOnly_)
        CountAngles(values, width_, height_, region_, grid_, b, counts);
    else
        CountCodes(View(values), b, counts, threads, nullptr);
}

}  // namespace processing
