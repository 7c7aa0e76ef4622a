// The zoom of a channel: the midpoint refinement of its grid and the palette indexes of the
// refined points, whole or in bands.
#include "processing/View2DMath.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <new>
#include <thread>

#include "platform/core/Parallel.h"
#include "platform/core/Progress.h"
#include "processing/PaletteIndexMap.h"

namespace {

//! The integer mean sum / n rounded down (n > 0).
std::int32_t FloorMean(std::int64_t sum, std::int64_t n)
{
    std::int64_t q = sum / n;
    if (sum % n != 0 && sum < 0)
        --q;
    return static_cast<std::int32_t>(q);
}

//! The mean of four values rounded down (a shift of the 64-bit sum).
inline std::int32_t Mean4(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d)
{
    return static_cast<std::int32_t>((a + b + c + d) >> 2);
}

//! Runs body(i) for i in 0..count-1 on `threads` threads (0: every core). The calling
//! thread polls `progress` after each of its items (after `report`), and once a poll asks
//! to stop no thread takes a further item. False when stopped.
bool RunItems(std::size_t count, unsigned threads, platform::IProgress* progress,
              const std::function<void(std::size_t)>& body,
              const std::function<void()>& report = {})
{
    std::atomic<bool> stop{false};
    const std::thread::id caller = std::this_thread::get_id();
    platform::ParallelBands(
        count,
        [&](std::size_t i) {
            if (stop.load(std::memory_order_relaxed))
                return;
            body(i);
            if (progress && std::this_thread::get_id() == caller) {
                if (report)
                    report();
                if (progress->StopRequested())
                    stop = true;
            }
        },
        threads);
    return !stop.load();
}

// ---- Refinement

//! The rows of a whole grid.
struct TGridRows {
    TValueGrid& Grid;
    std::int32_t* Row(int y) const { return Grid.Row(y); }
};

//! Rows of a window of the zoomed grid held in a ring: row y lives in slot y mod Slots.
struct TRingRows {
    std::int32_t* Base;
    std::size_t Width;
    int Slots;
    std::int32_t* Row(int y) const { return Base + std::size_t(y % Slots) * Width; }
};

//! AxialMean on the rows of a width × height grid.
template <typename Rows>
std::int32_t AxialMeanOf(const Rows& g, int width, int height, int row, int col, int h)
{
    std::int64_t sum = 0;
    int n = 0;
    if (row - h >= 0) {
        sum += g.Row(row - h)[col];
        ++n;
    }
    if (col - h >= 0) {
        sum += g.Row(row)[col - h];
        ++n;
    }
    if (row + h < height) {
        sum += g.Row(row + h)[col];
        ++n;
    }
    if (col + h < width) {
        sum += g.Row(row)[col + h];
        ++n;
    }
    return n ? FloorMean(sum, n) : g.Row(row)[col];
}

//! One band of one level of the refinement: the cells of rows r … r + s get their centres,
//! then their top and left edge midpoints, in the order of the row-by-row subdivision,
//! whose every point averages points already known. The centre above a top edge belongs
//! to the band above: it is the mean of that cell's corners, so the band computes it from
//! them itself, and a band never reads what another band of the level writes (only
//! points at multiples of s). Points with all four neighbours inside take the plain mean
//! of four (a shift rounds down); the rest go through AxialMean.
template <typename Rows> void RefineBand(const Rows& g, int W, int H, int r, int s)
{
    const int h = s / 2;
    std::int32_t* top = g.Row(r);
    std::int32_t* mid = g.Row(r + h);
    const std::int32_t* down = g.Row(r + s);
    const std::int32_t* upper = r > 0 ? g.Row(r - s) : nullptr;
    for (int c = 0; c < W - 1; c += s) {
        mid[c + h] = Mean4(top[c], top[c + s], down[c], down[c + s]);
        if (upper)
            top[c + h] = Mean4(Mean4(upper[c], upper[c + s], top[c], top[c + s]), top[c],
                               mid[c + h], top[c + s]);
        else
            top[c + h] = AxialMeanOf(g, W, H, r, c + h, h);
        mid[c] = c > 0 ? Mean4(top[c], mid[c - h], down[c], mid[c + h])
                       : AxialMeanOf(g, W, H, r + h, c, h);
    }
    mid[W - 1] = AxialMeanOf(g, W, H, r + h, W - 1, h);
}

//! RefineBand for values of a range below 2^29 (lifted by the least of them), whose sums of
//! four fit 32 bits: the centres, the top edges and the left edges of the band each in a
//! loop of their own, which gives the same points (a centre reads corners only, an edge
//! the corners and the centres beside it) in loops that the compiler can vectorise.
template <typename Rows> void RefineBandNarrow(const Rows& g, int W, int H, int r, int s)
{
    const int h = s / 2;
    std::int32_t* top = g.Row(r);
    std::int32_t* mid = g.Row(r + h);
    const std::int32_t* down = g.Row(r + s);
    const std::int32_t* upper = r > 0 ? g.Row(r - s) : nullptr;
    if (W < 2) {
        mid[0] = AxialMeanOf(g, W, H, r + h, 0, h);
        return;
    }
    if (s == 2) { // the last level, three quarters of all points
        const int n = (W - 1) / 2;
        for (int i = 0; i < n; ++i)
            mid[2 * i + 1] = (top[2 * i] + top[2 * i + 2] + down[2 * i] + down[2 * i + 2]) >> 2;
        if (upper) {
            for (int i = 0; i < n; ++i)
                top[2 * i + 1] =
                    (((upper[2 * i] + upper[2 * i + 2] + top[2 * i] + top[2 * i + 2]) >> 2) +
                     top[2 * i] + mid[2 * i + 1] + top[2 * i + 2]) >>
                    2;
        } else {
            for (int i = 0; i < n; ++i)
                top[2 * i + 1] = AxialMeanOf(g, W, H, r, 2 * i + 1, 1);
        }
        mid[0] = AxialMeanOf(g, W, H, r + 1, 0, 1);
        for (int i = 1; i < n; ++i)
            mid[2 * i] = (top[2 * i] + mid[2 * i - 1] + down[2 * i] + mid[2 * i + 1]) >> 2;
    } else {
        for (int c = 0; c < W - 1; c += s)
            mid[c + h] = (top[c] + top[c + s] + down[c] + down[c + s]) >> 2;
        for (int c = 0; c < W - 1; c += s)
            top[c + h] = upper ? (((upper[c] + upper[c + s] + top[c] + top[c + s]) >> 2) + top[c] +
                                  mid[c + h] + top[c + s]) >>
                                     2
                               : AxialMeanOf(g, W, H, r, c + h, h);
        mid[0] = AxialMeanOf(g, W, H, r + h, 0, h);
        for (int c = s; c < W - 1; c += s)
            mid[c] = (top[c] + mid[c - h] + down[c] + mid[c + h]) >> 2;
    }
    mid[W - 1] = AxialMeanOf(g, W, H, r + h, W - 1, h);
}

//! The edge midpoints of the bottom row at level s (after the last band of the level).
template <typename Rows> void RefineBottom(const Rows& g, int W, int H, int s)
{
    const int h = s / 2;
    std::int32_t* bottom = g.Row(H - 1);
    for (int c = 0; c < W - 1; c += s)
        bottom[c + h] = AxialMeanOf(g, W, H, H - 1, c + h, h);
}

//! log2 of a power of two.
int Levels(int zoom)
{
    int levels = 0;
    while ((1 << levels) < zoom)
        ++levels;
    return levels;
}

//! Channel row bands (of the zoomed rows between two channel rows) per piece of a banded zoom.
constexpr int kBandsPerPiece = 32;

//! The zoomed rows of the channel bands b0 … b1 − 1 (of `bands`), and the last zoomed row
//! when b1 is the last band, each handed to `takeRow` (row, zoomed row number) once final.
//!
//! The refinement runs on a window of the grid: the piece's bands with one more band above
//! and below where there is one, as if the window were the whole grid. Its own rows come out
//! as in the whole grid: a band reads, at each level, only its own rows, the middle rows of
//! the band above (which depend on nothing but that band's channel rows) and the first row
//! of the band below (which depends on the band itself and the one below it); what the
//! window's borders compute differently (the edge midpoints of its first and last rows)
//! never reaches them. Within the window the levels run as a pipeline down the bands: step
//! t refines band t at the first level, band t − 1 at the second, and so on, which keeps
//! every point's inputs computed before it and only a few bands of rows alive in the ring.
template <typename TakeRow>
void RefinePiece(const std::int32_t* values, int width, int zoom, int levels, int b0, int b1,
                 int bands, std::int32_t lift, bool narrow, const TRingRows& ring,
                 const TakeRow& takeRow, const std::atomic<bool>& stop)
{
    const int W = int(ZoomedSize(width, zoom));
    const std::int64_t lastRow = std::int64_t(bands) * zoom;
    if (zoom == 1) {
        for (int b = b0; b < b1 && !stop; ++b)
            takeRow(values + std::size_t(b) * std::size_t(width), std::int64_t(b));
        if (b1 == bands && !stop)
            takeRow(values + std::size_t(bands) * std::size_t(width), lastRow);
        return;
    }
    if (bands == 0) { // one channel row: only the row's own midpoints
        std::int32_t* row = ring.Row(0);
        for (int j = 0; j < width; ++j)
            row[std::size_t(j) * zoom] = values[j] - lift;
        for (int s = zoom; s > 1; s /= 2)
            RefineBottom(ring, W, 1, s);
        takeRow(row, 0);
        return;
    }
    const int w0 = std::max(0, b0 - 1);
    const int w1 = std::min(bands, b1 + 1);
    const int windowBands = w1 - w0;
    const int Hw = windowBands * zoom + 1;
    auto load = [&](int i) { // the channel row w0 + i at window row i × zoom
        std::int32_t* out = ring.Row(i * zoom);
        const std::int32_t* in = values + std::size_t(w0 + i) * std::size_t(width);
        for (int j = 0; j < width; ++j)
            out[std::size_t(j) * zoom] = in[j] - lift;
    };
    load(0);
    for (int t = 0; t < windowBands + levels - 1 && !stop; ++t) {
        if (t < windowBands)
            load(t + 1);
        for (int l = 0; l < levels; ++l) {
            const int j = t - l;
            if (j < 0 || j >= windowBands)
                continue;
            const int s = zoom >> l;
            for (int r = j * zoom; r < (j + 1) * zoom; r += s) {
                if (narrow)
                    RefineBandNarrow(ring, W, Hw, r, s);
                else
                    RefineBand(ring, W, Hw, r, s);
            }
            if (j == windowBands - 1)
                RefineBottom(ring, W, Hw, s);
        }
        const int done = t - (levels - 1); // the window band now final
        if (done < 0 || done >= windowBands)
            continue;
        const int band = w0 + done;
        if (band < b0 || band >= b1)
            continue;
        for (int k = 0; k < zoom && !stop; ++k)
            takeRow(ring.Row(done * zoom + k), std::int64_t(band) * zoom + k);
        if (band == bands - 1 && !stop)
            takeRow(ring.Row(Hw - 1), lastRow);
    }
}

} // namespace

bool TValueGrid::Allocate(int width, int height)
{
    Free();
    if (width <= 0 || height <= 0)
        return false;
    const std::uint64_t n = std::uint64_t(width) * std::uint64_t(height);
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(std::int32_t))
        return false;
    values_.reset(new (std::nothrow) std::int32_t[std::size_t(n)]);
    if (!values_)
        return false;
    width_ = width;
    height_ = height;
    return true;
}

void TValueGrid::Free()
{
    values_.reset();
    width_ = height_ = 0;
}

std::int64_t ZoomedSize(int size, int zoom)
{
    if (size <= 0)
        return 0;
    return std::int64_t(size - 1) * zoom + 1;
}

std::int32_t DiagonalMean(const TValueGrid& g, int row, int col, int h)
{
    const std::int64_t sum = std::int64_t(g(row - h, col - h)) + g(row - h, col + h) +
                             g(row + h, col - h) + g(row + h, col + h);
    return FloorMean(sum, 4);
}

std::int32_t AxialMean(const TValueGrid& g, int row, int col, int h)
{
    std::int64_t sum = 0;
    int n = 0;
    if (row - h >= 0) {
        sum += g(row - h, col);
        ++n;
    }
    if (col - h >= 0) {
        sum += g(row, col - h);
        ++n;
    }
    if (row + h < g.Height()) {
        sum += g(row + h, col);
        ++n;
    }
    if (col + h < g.Width()) {
        sum += g(row, col + h);
        ++n;
    }
    return n ? FloorMean(sum, n) : g(row, col);
}

bool RefineGrid(TValueGrid& g, int s, platform::IProgress* progress, unsigned threads)
{
    if (g.Empty() || s < 1 || (s & (s - 1)) != 0)
        return false;
    const int W = g.Width();
    const int H = g.Height();
    threads = ThreadsFor(std::int64_t(W) * H, threads);
    const TGridRows rows{g};
    for (; s > 1; s /= 2) {
        if ((W - 1) % s != 0 || (H - 1) % s != 0)
            return false;
        const std::size_t bands = std::size_t((H - 1) / s); // rows r = 0, s, 2s, … < H − 1
        const bool done = RunItems(bands, threads, progress,
                                   [&](std::size_t b) { RefineBand(rows, W, H, int(b) * s, s); });
        if (!done)
            return false;
        RefineBottom(rows, W, H, s);
    }
    return true;
}

bool ZoomIndexes(const std::int32_t* values, int width, int height, int zoom, std::int32_t min,
                 double rawPerColour, int colourCount, TValueGrid& grid, std::uint16_t* indexes,
                 platform::IProgress& progress, unsigned threads)
{
    if (!values || !indexes || width <= 0 || height <= 0 || zoom < 1 ||
        grid.Width() != ZoomedSize(width, zoom) || grid.Height() != ZoomedSize(height, zoom))
        return false;
    progress.SetRange(0, 2);
    progress.SetPosition(1);
    // The coarse grid: the channel's points at every zoom-th row and column.
    for (int i = 0; i < height; ++i) {
        std::int32_t* out = grid.Row(i * zoom);
        const std::int32_t* in = values + std::size_t(i) * std::size_t(width);
        for (int j = 0; j < width; ++j)
            out[std::size_t(j) * zoom] = in[j];
    }
    progress.SetPosition(2);
    if (progress.StopRequested())
        return false;
    if (!RefineGrid(grid, zoom, &progress, threads))
        return false;

    const int W = grid.Width();
    const int H = grid.Height();
    const std::int64_t total = std::int64_t(W) * H;
    // One step per picture point, or per row when the points do not fit the bar's range.
    const bool byPoints = total <= std::numeric_limits<int>::max();
    progress.SetPosition(0);
    progress.SetRange(0, byPoints ? int(total) : H);
    const TIndexMap map(min, rawPerColour, colourCount, total);
    std::atomic<std::int64_t> rowsDone{0};
    return RunItems(
        std::size_t(H), ThreadsFor(total, threads), &progress,
        [&](std::size_t y) {
            map.Map(grid.Row(int(y)), W, indexes + std::size_t(y) * std::size_t(W));
            StreamFence();
            ++rowsDone;
        },
        [&] {
            const std::int64_t rows = rowsDone.load();
            progress.SetPosition(int(byPoints ? rows * W : rows));
        });
}

namespace {

//! The rows of one worker's ring: every row alive at once (a few bands), or the whole
//! zoomed height when that is less.
int RingRows(int height, int zoom)
{
    if (zoom <= 1 || (zoom & (zoom - 1)) != 0 || height <= 0)
        return 1;
    return int(std::min<std::int64_t>((Levels(zoom) + 1) * zoom + 1, ZoomedSize(height, zoom)));
}

//! The pieces of channel bands that a banded zoom is cut into.
int Pieces(int height)
{
    const int bands = height - 1;
    return bands > 0 ? (bands + kBandsPerPiece - 1) / kBandsPerPiece : 1;
}

} // namespace

int ZoomWorkRows(int height, int zoom, unsigned threads)
{
    const unsigned cores = threads ? threads : platform::CoreCount();
    const unsigned workers = std::min(cores, unsigned(std::max(1, Pieces(height))));
    return RingRows(height, zoom) * int(workers);
}

std::int64_t ZoomMemoryBytes(int width, int height, int zoom, unsigned threads)
{
    const std::int64_t zoomedWidth = ZoomedSize(width, zoom);
    const std::int64_t points = zoomedWidth * ZoomedSize(height, zoom);
    if (points <= 0)
        return 0;
    const std::int64_t rows = zoom > 1 ? ZoomWorkRows(height, zoom, threads) : 0;
    return points * std::int64_t(sizeof(std::uint16_t)) + rows * zoomedWidth * std::int64_t(sizeof(std::int32_t));
}

bool ZoomIndexesInBands(const std::int32_t* values, int width, int height, int zoom,
                        std::int32_t min, double rawPerColour, int colourCount, TValueGrid& rings,
                        std::uint16_t* indexes, platform::IProgress& progress, unsigned threads)
{
    const int ringRows = RingRows(height, zoom);
    if (!values || !indexes || width <= 0 || height <= 0 || zoom < 1 ||
        rings.Width() != ZoomedSize(width, zoom) || rings.Height() < ringRows)
        return false;
    progress.SetRange(0, 2);
    progress.SetPosition(1);
    progress.SetPosition(2);
    if (progress.StopRequested())
        return false;
    if ((zoom & (zoom - 1)) != 0)
        return false;

    const int W = rings.Width();
    const std::int64_t H = ZoomedSize(height, zoom);
    const std::int64_t total = std::int64_t(W) * H;
    const bool byPoints = total <= std::numeric_limits<int>::max();
    progress.SetPosition(0);
    progress.SetRange(0, byPoints ? int(total) : int(H));
    // Values of a range below 2^29 are refined lifted by their least, in 32 bits: the
    // means of lifted values are the lifted means (they are rounded down).
    const std::size_t n = std::size_t(width) * std::size_t(height);
    const auto [lo, hi] = std::minmax_element(values, values + n);
    const bool narrow = zoom > 1 && std::int64_t(*hi) - *lo < (std::int64_t(1) << 29);
    const std::int32_t lift = narrow ? *lo : 0;
    TIndexMap map(std::int64_t(min) - lift, rawPerColour, colourCount, total);
    // Every zoomed value is a mean of channel values: within their range.
    map.Span(*lo - lift, *hi - lift);

    const int bands = height - 1;
    const int pieces = Pieces(height);
    unsigned workers = threads ? threads : platform::CoreCount();
    workers = ThreadsFor(total, workers);
    workers = std::min({workers, unsigned(pieces), unsigned(rings.Height() / ringRows)});
    const int levels = Levels(zoom);

    std::atomic<int> nextPiece{0};
    std::atomic<std::int64_t> rowsDone{0};
    std::atomic<bool> stop{false};
    const std::thread::id caller = std::this_thread::get_id();
    auto takeRow = [&](const std::int32_t* row, std::int64_t y) {
        map.Map(row, W, indexes + std::size_t(y) * std::size_t(W));
        StreamFence();
        const std::int64_t done = ++rowsDone;
        if (std::this_thread::get_id() == caller) {
            progress.SetPosition(int(byPoints ? done * W : done));
            if (progress.StopRequested())
                stop = true;
        }
    };
    platform::ParallelBands(
        workers,
        [&](std::size_t k) {
            const TRingRows ring{rings.Row(int(k) * ringRows), std::size_t(W), ringRows};
            for (int piece = nextPiece++; piece < pieces && !stop; piece = nextPiece++) {
                const int b0 = piece * kBandsPerPiece;
                RefinePiece(values, width, zoom, levels, b0, std::min(bands, b0 + kBandsPerPiece),
                            bands, lift, narrow, ring, takeRow, stop);
            }
        },
        workers);
    return !stop.load();
}
