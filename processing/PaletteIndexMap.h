#pragma once
// The palette indexes of many values at once, shared by the plain index pass and the zoom.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "processing/Passes.h"

//! The palette index trunc((v − min) / step), clamped to 0 … top, of many values without a
//! division per value. The quotient is a step function of v: entry k begins at the least
//! x = v − min whose quotient (the very division the index is defined by) reaches k. Those
//! thresholds are found once; a value then takes its entry from a table of every x up to
//! the last threshold, or from an estimate x × (1 / step) put right by its neighbouring
//! thresholds (the estimate is off by far less than one entry).
class TIndexMap {
public:
    TIndexMap(std::int64_t min, double rawPerColour, int colourCount, std::int64_t count)
        : min_(min), step_(rawPerColour)
    {
        if (colourCount <= 0 || !(rawPerColour > 0))
            return; // every index 0
        const int top = std::min(colourCount, 0x10000) - 1;
        top_ = top;
        inverse_ = 1 / rawPerColour;
        if (top == 0)
            return;
        if (!std::isfinite(rawPerColour) || !std::isfinite(inverse_) || !(inverse_ > 0)) {
            mode_ = TMode::Divide;
            return;
        }
        // Differences v − min lie within ±2^33; a threshold beyond 2^34 is never reached.
        constexpr double far = 17179869184.0;
        constexpr double never = std::numeric_limits<double>::infinity();
        thresholds_.assign(std::size_t(top) + 2, never);
        thresholds_[0] = -never;
        for (int k = 1; k <= top; ++k) {
            double t = std::ceil(double(k) * rawPerColour);
            if (!(t < far))
                break; // this entry and every later one are never reached
            while (t > 1 && (t - 1) / rawPerColour >= k)
                t -= 1;
            while (t / rawPerColour < k)
                t += 1;
            thresholds_[std::size_t(k)] = t;
        }
        mode_ = TMode::Thresholds;
        // A table pays when it is small and there are many values.
        constexpr double tableLimit = 1 << 18;
        const double last = thresholds_[std::size_t(top)];
        if (last <= tableLimit && double(count) >= last) {
            const int n = static_cast<int>(last) + 1; // x = 0 … last; beyond it: top
            table_.resize(std::size_t(n));
            int k = 0;
            for (int x = 0; x < n; ++x) {
                while (k < top && thresholds_[std::size_t(k) + 1] <= x)
                    ++k;
                table_[std::size_t(x)] = static_cast<std::uint16_t>(k);
            }
            mode_ = TMode::Table;
        }
    }

    //! The values are known to lie within lo … hi: when these are few, every index is
    //! taken from a table of them, as it is now, without any clamping.
    void Span(std::int32_t lo, std::int32_t hi)
    {
        constexpr std::int64_t spanLimit = 1 << 18;
        if (mode_ == TMode::Zero || hi < lo || std::int64_t(hi) - lo >= spanLimit)
            return;
        std::vector<std::uint16_t> span(std::size_t(std::int64_t(hi) - lo + 1));
        std::vector<std::int32_t> all(span.size());
        for (std::size_t i = 0; i < all.size(); ++i)
            all[i] = static_cast<std::int32_t>(lo + std::int64_t(i));
        Map(all.data(), std::int64_t(all.size()), span.data());
        StreamFence();
        span_ = std::move(span);
        spanLo_ = lo;
        mode_ = TMode::Span;
    }

    //! The indexes of `count` values, written past the caches (the caller's memory fence
    //! follows from the end of the pass).
    void Map(const std::int32_t* values, std::int64_t count, std::uint16_t* indexes) const
    {
        if (count <= 0)
            return;
        switch (mode_) {
        case TMode::Zero:
            std::fill(indexes, indexes + count, std::uint16_t(0));
            return;
        case TMode::Span: {
            const std::uint16_t* span = span_.data();
            const std::uint32_t lo = std::uint32_t(spanLo_);
            const std::uint32_t last = std::uint32_t(span_.size() - 1);
            Store(values, count, indexes, [=](std::int32_t v) {
                return span[std::min(std::uint32_t(v) - lo, last)]; // (never beyond)
            });
            return;
        }
        case TMode::Table: {
            const std::int64_t last = std::int64_t(table_.size()) - 1;
            const std::uint16_t* table = table_.data();
            const std::int64_t min = min_;
            Store(values, count, indexes, [=](std::int32_t v) {
                std::int64_t x = std::int64_t(v) - min;
                x = x < 0 ? 0 : x;
                x = x > last ? last : x;
                return table[x];
            });
            return;
        }
        case TMode::Thresholds: {
            const double base = double(min_);
            const double* thresholds = thresholds_.data();
            const double inverse = inverse_, top = top_;
            Store(values, count, indexes, [=](std::int32_t v) {
                const double x = double(v) - base; // exact: an integer below 2^34
                double q = x * inverse;
                q = q > 0 ? q : 0;
                q = q < top ? q : top;
                int k = static_cast<int>(q);
                k -= x < thresholds[k];
                k += x >= thresholds[k + 1];
                return static_cast<std::uint16_t>(k);
            });
            return;
        }
        case TMode::Divide:
            for (std::int64_t i = 0; i < count; ++i) {
                double q = double(std::int64_t(values[i]) - min_) / step_;
                q = q > 0 ? q : 0; // below the minimum (and NaN) take entry 0
                q = q < top_ ? q : top_;
                indexes[i] = static_cast<std::uint16_t>(static_cast<std::int32_t>(q));
            }
            return;
        }
    }

private:
    enum class TMode { Zero, Span, Table, Thresholds, Divide };
    TMode mode_ = TMode::Zero;
    std::int64_t min_;
    double step_;
    double inverse_ = 0;
    double top_ = 0;
    //! thresholds_[k]: the least x with x / step ≥ k (k = 1 … top); −∞ before, +∞ after.
    std::vector<double> thresholds_;
    //! The index of every x = 0 … table_.size() − 1.
    std::vector<std::uint16_t> table_;
    //! The index of every value spanLo_ … spanLo_ + span_.size() − 1.
    std::vector<std::uint16_t> span_;
    std::int32_t spanLo_ = 0;

    template <typename Index>
    static void Store(const std::int32_t* values, std::int64_t count, std::uint16_t* out,
                      const Index& index)
    {
        std::int64_t i = 0;
#if defined(__SSE2__)
        for (; i < count && (reinterpret_cast<std::uintptr_t>(out + i) & 15) != 0; ++i)
            out[i] = index(values[i]);
        for (; i + 8 <= count; i += 8) {
            alignas(16) std::uint16_t block[8];
            for (int j = 0; j < 8; ++j)
                block[j] = index(values[i + j]);
            _mm_stream_si128(reinterpret_cast<__m128i*>(out + i),
                             _mm_load_si128(reinterpret_cast<const __m128i*>(block)));
        }
#endif
        for (; i < count; ++i)
            out[i] = index(values[i]);
    }
};
