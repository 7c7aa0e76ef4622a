// The counters of a change of level alone: the points whose heights lie between the two
// levels, found through the height extremes of the segments of each band, counted once
// more or once less than at the last binning.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/core/Kernels.h"
#include "platform/core/Parallel.h"
#include "processing/AngleMath.h"
#include "processing/Passes.h"

namespace processing {

using namespace angles;

namespace {

// The raw heights that count at a binning, First..Last (none when First > Last): the
// count is monotone in the height, so they lie on one side of a threshold.
struct THeights {
    std::int64_t First, Last;
    bool Empty() const { return First > Last; }
    bool Holds(std::int64_t z) const { return z >= First && z <= Last; }
};

THeights CountedHeights(const TAngleBinning& b, double zs)
{
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t highest = std::numeric_limits<std::int32_t>::max();
    const bool atLowest = Counted(lowest, b, zs), atHighest = Counted(highest, b, zs);
    if (atLowest == atHighest)
        return atLowest ? THeights{lowest, highest} : THeights{1, 0};
    // Between a height that counts and one that does not.
    std::int64_t in = atHighest ? highest : lowest, out = atHighest ? lowest : highest;
    while (std::abs(in - out) > 1) {
        const std::int64_t middle = out + (in - out) / 2;
        (Counted(std::int32_t(middle), b, zs) ? in : out) = middle;
    }
    return atHighest ? THeights{in, highest} : THeights{lowest, in};
}

// The heights that count at one of two binnings and not at the other: one run of heights,
// as both sets end at the same extreme. Empty when the change cannot be put so.
bool ChangedHeights(const THeights& before, const THeights& after, THeights& changed)
{
    if (before.Empty() || after.Empty())
        changed = before.Empty() ? after : before;
    else if (before.First == after.First)
        changed = {std::min(before.Last, after.Last) + 1, std::max(before.Last, after.Last)};
    else if (before.Last == after.Last)
        changed = {std::min(before.First, after.First), std::max(before.First, after.First) - 1};
    else
        return false;
    return true;
}

// Lists the columns of the points among up to SegmentColumns whose raw height lies in
// `heights` (not empty, within the 32-bit range) in `changed` (room for SegmentColumns + 8);
// returns how many. Without a branch on the heights, which the contours of a rough surface
// would mispredict.
int ListChangedPlain(const std::int32_t* __restrict z, int from, int n, std::uint32_t first, std::uint32_t span,
                     int* __restrict changed, int listed)
{
    for (int col = from; col < n; ++col) {
        changed[listed] = col;
        listed += int(std::uint32_t(z[col]) - first <= span);
    }
    return listed;
}

#if defined(__x86_64__)
// For each mask of eight lanes, the lanes that are set, in order.
struct TLanes {
    alignas(32) std::int32_t Of[256][8];
    TLanes()
    {
        for (int m = 0; m < 256; ++m) {
            int k = 0;
            for (int lane = 0; lane < 8; ++lane)
                if (m & (1 << lane))
                    Of[m][k++] = lane;
            while (k < 8)
                Of[m][k++] = 0;
        }
    }
};
const TLanes Lanes;

// Eight columns at a time: the marks of their heights pick the columns to store.
__attribute__((target("avx2,popcnt"))) int ListChangedAvx2(const std::int32_t* __restrict z, int n,
                                                           std::uint32_t first, std::uint32_t span,
                                                           int* __restrict changed)
{
    // d ≤ span unsigned, as signed numbers with their top bits flipped.
    const __m256i top = _mm256_set1_epi32(std::int32_t(0x80000000u));
    const __m256i low = _mm256_set1_epi32(std::int32_t(first));
    const __m256i limit = _mm256_set1_epi32(std::int32_t(span ^ 0x80000000u));
    __m256i cols = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i eight = _mm256_set1_epi32(8);
    int listed = 0, col = 0;
    for (; col + 8 <= n; col += 8) {
        const __m256i d = _mm256_xor_si256(
            _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + col)), low), top);
        const int beyond = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(d, limit)));
        const int mask = ~beyond & 0xFF;
        const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(Lanes.Of[mask]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(changed + listed), _mm256_permutevar8x32_epi32(cols, lanes));
        listed += _mm_popcnt_u32(unsigned(mask));
        cols = _mm256_add_epi32(cols, eight);
    }
    return ListChangedPlain(z, col, n, first, span, changed, listed);
}
#endif

int ListChanged(const std::int32_t* __restrict z, int n, const THeights& heights, int* __restrict changed)
{
    const std::uint32_t first = std::uint32_t(std::int32_t(heights.First));
    const std::uint32_t span = std::uint32_t(heights.Last - heights.First);
#if defined(__x86_64__)
    static const bool popcnt = __builtin_cpu_supports("popcnt");
    if (popcnt && platform::KernelLevel() >= platform::TKernelLevel::Avx2)
        return ListChangedAvx2(z, n, first, span, changed);
#endif
    return ListChangedPlain(z, 0, n, first, span, changed, 0);
}

// Adds `step` to the counters of the listed points (columns `changed`, n of them) whose bar
// and sector the tables give, and lists the columns of the others (near a boundary) in
// `near`; returns how many it listed there.
int CountListed(const std::uint16_t* __restrict tiltCodes, const std::uint16_t* __restrict orientationCodes,
                const int* __restrict changed, int n,
                const std::int16_t* __restrict tilts, const std::int16_t* __restrict orientations,
                std::uint32_t* __restrict tiltCounters, std::uint32_t* __restrict orientationCounters,
                std::uint32_t step, int* __restrict near)
{
    int listed = 0;
    for (int k = 0; k < n; ++k) {
        const int col = changed[k];
        const int bar = tilts[tiltCodes[col]];
        const int sector = orientations[orientationCodes[col]];
        if ((bar | sector) < 0) [[unlikely]] {
            near[listed++] = col;
            continue;
        }
        const std::size_t set = std::size_t(k) % CounterSets;
        tiltCounters[std::size_t(bar) * CounterSets + set] += step;
        orientationCounters[std::size_t(sector) * CounterSets + set] += step;
    }
    return listed;
}

// What one change of level counts: the points of heights `Changes`, `Step` (one more or one
// less) into `Sets`.
struct TChangeCount {
    const TCodeView& View;
    const TAngleBinning& Binning;
    const TBinTables& Tables;
    THeights Changes;
    std::uint32_t Step;
    TPieceSets Sets;
};

// Counts the changed points of the segment of columns from..from + n − 1 of interior row
// `row`: those the tables bin at once, then those near a boundary one by one.
void CountChangedSegment(const TChangeCount& c, int row, int from, int n)
{
    const TCodeView& v = c.View;
    const std::int32_t* z = v.Heights(row);
    const std::uint16_t* tiltCodes = v.Tilts(row);
    const std::uint16_t* orientationCodes = v.Orientations(row);
    const std::int16_t* tilts = c.Tables.Tilts();
    const std::int16_t* orientations = c.Tables.Orientations();
    int changed[SegmentColumns + 8];
    int near[SegmentColumns];
    const int count = ListChanged(z + from, n, c.Changes, changed);
    const int listed = CountListed(tiltCodes + from, orientationCodes + from, changed, count, tilts, orientations,
                                   c.Sets.Tilt, c.Sets.Orientation, c.Step, near);
    for (int k = 0; k < listed; ++k) {
        const int col = from + near[k];
        int bar = tilts[tiltCodes[col]];
        int sector = orientations[orientationCodes[col]];
        ExactBins(v, v.MatrixRow(row), col, c.Binning, bar, sector);
        c.Sets.Tilt[std::size_t(bar) * CounterSets] += c.Step;
        c.Sets.Orientation[std::size_t(sector) * CounterSets] += c.Step;
    }
}

// Counts the changed points of one band, in the segments whose heights reach the changed
// ones alone.
void CountChangedBand(const TChangeCount& c, std::size_t band)
{
    const TCodeView& v = c.View;
    const auto meets = [&](std::int32_t low, std::int32_t high) {
        return low <= high && high >= c.Changes.First && low <= c.Changes.Last;
    };
    if (!meets(v.BandLow[band], v.BandHigh[band]))
        return;
    for (std::size_t g = 0; g < v.Segments; ++g) {
        if (!meets(v.SegmentLow[band * v.Segments + g], v.SegmentHigh[band * v.Segments + g]))
            continue;
        const int from = int(g) * SegmentColumns;
        const int n = std::min(SegmentColumns, v.Cols - from);
        for (int row = v.BandFirst(band); row < v.BandEnd(band); ++row)
            CountChangedSegment(c, row, from, n);
    }
}

}  // namespace

void angles::CountLevelChange(const TCodeView& v, const TAngleBinning& last, const TAngleCounts& lastCounts,
                              const TAngleBinning& b, TAngleCounts& counts, unsigned threads)
{
    const double zs = v.Grid.ZScale;
    const THeights counted = CountedHeights(b, zs);
    THeights changes;
    if (!ChangedHeights(CountedHeights(last, zs), counted, changes)) {
        CountCodes(v, b, counts, threads, nullptr);
        return;
    }
    counts = lastCounts;
    if (changes.Empty())
        return;
    const TBinTables tables(b.Bars, b.Sectors);
    TPieceCounters counters(b, std::min(v.Bands, BinPieces));
    // Every changed point counts at the new level, or every one stops counting there. A point
    // that stops counting takes one off its counters: they wrap below 0 here and come right
    // once added to the last binning's.
    const std::uint32_t step = counted.Holds(changes.First) ? 1u : ~0u;  // +1 or -1
    const std::size_t pieces = counters.Pieces();
    platform::ParallelBands(
        pieces,
        [&](std::size_t p) {
            const TChangeCount c{v, b, tables, changes, step, counters.Of(p)};
            for (std::size_t band = p * v.Bands / pieces; band < (p + 1) * v.Bands / pieces; ++band)
                CountChangedBand(c, band);
        },
        ThreadsFor(v.Points(), threads));
    counters.AddTo(counts, TAngleKinds::Both);
}

}  // namespace processing
