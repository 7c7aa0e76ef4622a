/*
 * Chooses a pass's thread count: the calling thread alone below 65536 items.
 */
#include "processing/Passes.h"

unsigned ThreadsFor(std::int64_t n, unsigned threads)
{
    return n < (std::int64_t(1) << 16) ? 1u : threads;
}

