// The palette indexes of a channel and the rows of the palette bar.
#include "processing/View2DMath.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Parallel.h"
#include "processing/PaletteIndexMap.h"

// Divides in double, so a 64-bit value of any size gives a quotient. Example: rawPerColour 100 and
// 4 colours: 250 gives 2.5, truncated to 2, and 1000 gives 10, clamped to 3.
std::uint16_t PaletteIndex(std::int64_t valueAboveMin, double rawPerColour, int colourCount)
{
    if (colourCount <= 0 || !(rawPerColour > 0))
        return 0;
    // The result is a uint16_t, so a palette of more than 65536 colours still tops out at 65535.
    const int top = std::min(colourCount, 0x10000) - 1;
    const double q = double(valueAboveMin) / rawPerColour;
    // A value below the minimum, or a NaN quotient, gets entry 0.
    if (!(q >= 0))
        return 0;
    if (q >= double(top))
        return static_cast<std::uint16_t>(top);
    return static_cast<std::uint16_t>(static_cast<std::int64_t>(q));
}

void ComputeIndexes(const std::int32_t* values, std::int64_t count, std::int32_t min,
                    double rawPerColour, int colourCount, std::uint16_t* indexes, unsigned threads)
{
    if (count <= 0 || !values || !indexes)
        return;
    // The map is built once and shared by every chunk.
    const TIndexMap map(min, rawPerColour, colourCount, count);
    constexpr std::int64_t chunk = std::int64_t(1) << 16;
    // Chunks of 65536 values, rounded up: 100000 values make 2 chunks, the second of 34464.
    const std::int64_t chunks = (count + chunk - 1) / chunk;
    platform::ParallelBands(
        std::size_t(chunks),
        [&](std::size_t k) {
            const std::int64_t from = std::int64_t(k) * chunk;
            map.Map(values + from, std::min(count, from + chunk) - from, indexes + from);
            StreamFence();
        },
        ThreadsFor(count, threads));
}

int PaletteBarRows(int colourCount)
{
    if (colourCount <= 0)
        return 0;
    // Example: 1200 colours give 1199 / 500 + 1 = 3 colours per row, so 400 rows; 500 colours give
    // 500 rows.
    return colourCount / ((colourCount - 1) / 500 + 1);
}

int PaletteBarColour(int colourCount, int rows, int y)
{
    if (colourCount <= 0 || rows <= 0)
        return 0;
    const double k = double(colourCount) / double(rows);
    // Example: 1200 colours over 400 rows gives k = 3; row 0 gets entry 1199 and row 399 gets 1200
    // − 1197 − 1 = 2. The clamp catches rows outside 0 … rows − 1.
    const double v = std::trunc(double(colourCount) - double(y) * k - 1);
    return static_cast<int>(std::clamp(v, 0.0, double(colourCount - 1)));
}
