#pragma once
// What the passes over whole matrices share: how many threads a pass takes, and the fence
// after streaming stores.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/core/Parallel.h"

//! Threads for a pass over `n` items: small passes stay on the calling thread (1), larger
//! ones take `threads` (0: every core).
unsigned ThreadsFor(std::int64_t n, unsigned threads);

//! Runs body(first row, end row) over bands of `bandRows` of the rows 0..rows − 1 on
//! ThreadsFor(points, threads) threads, the bands taken from the top down (or, `upward`,
//! from the last up).
template <typename Body>
void ForBandsOfRows(int rows, int bandRows, std::int64_t points, unsigned threads, const Body& body,
                    bool upward = false)
{
    platform::ParallelRowBands(
        0, rows, bandRows, [&](long long first, long long end) { body(int(first), int(end)); },
        ThreadsFor(points, threads), upward);
}

using platform::StreamFence;
