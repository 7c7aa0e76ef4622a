#include "processing/SureRows.h"

#include <cstdint>

namespace processing {

namespace {

//! SureAffineRow with the margin of every lane, (|z| + size) × kSureMargin at most.
template <bool Bounded>
MORVANE_INLINE inline void AffineRow(std::int32_t* values, int n, const double* p, const double* q,
                                     double t, double c, double size, V4d margin,
                                     std::vector<TUnsurePoint>& unsure)
{
    SureRow(
        values, n, unsure,
        [&](int j, V4i& raw) MORVANE_INLINE {
            V4d pv, qv;
            __builtin_memcpy(&pv, p + j, sizeof pv);
            __builtin_memcpy(&qv, q + j, sizeof qv);
            const V4d z = platform::LoadDoubles(values + j);
            return SureTruncations4<Bounded>(z - pv - qv * t - c, margin, raw, false);
        },
        [&](int j, std::int32_t& raw) MORVANE_INLINE {
            const double z = values[j];
            return SureRawValue(z - p[j] - q[j] * t - c, std::fabs(z) + size, raw);
        });
}

//! SureQuadraticRow with the margin of every lane; the linear rows (a = 0) without their
//! square terms.
template <bool Quadratic, bool Bounded>
MORVANE_INLINE inline void QuadraticRow(std::int32_t* values, int n, double a, double b, double c,
                                        double size, V4d margin,
                                        std::vector<TUnsurePoint>& unsure)
{
    // The abscissae of the next block (of the next group, on a line); every one is whole, so
    // stepping them is exact.
    V4d x = V4d{1, 2, 3, 4};
    // The background at the first block of a group, and what it gains d = 4, 8, 12 columns
    // on: d·b on a line, (2a·d)·x + (a·d² + b·d) on a parabola. A few roundings more than
    // the direct value, of terms at most twice the row's size: far inside the margin.
    V4d first = {};
    const V4d step[4] = {V4d{}, V4d{} + 4 * b, V4d{} + 8 * b, V4d{} + 12 * b};
    const V4d slope[4] = {V4d{}, V4d{} + 8 * a, V4d{} + 16 * a, V4d{} + 24 * a};
    const V4d rise[4] = {V4d{}, V4d{} + (16 * a + 4 * b), V4d{} + (64 * a + 8 * b),
                         V4d{} + (144 * a + 12 * b)};
    SureRow(
        values, n, unsure,
        [&](int j, V4i& raw, int place) MORVANE_INLINE {
            const V4d z = platform::LoadDoubles(values + j);
            V4d background;
            if constexpr (Quadratic) {
                if (place > 0) {
                    background = first + (slope[place] * x + rise[place]);
                } else {
                    background = (a * x + b) * x + c;
                    first = background;
                    if (place < 0)
                        x += 4;
                }
                if (place == 3)
                    x += 16;
            } else if (place > 0) {
                background = first + step[place];
            } else {
                background = b * x + c;  // (0·x + b)·x + c, the same value
                first = background;
                x += place == 0 ? 16 : 4;
            }
            return SureTruncations4<Bounded>(z - background, margin, raw, false);
        },
        [&](int j, std::int32_t& raw) MORVANE_INLINE {
            const double z = values[j], xj = j + 1;
            return SureRawValue(z - ((a * xj + b) * xj + c), std::fabs(z) + size, raw);
        });
}

}  // namespace

void SureAffineRow(std::int32_t* values, int n, const double* p, const double* q, double t,
                   double c, double size, std::vector<TUnsurePoint>& unsure)
{
    platform::RunKernel([&]() MORVANE_INLINE {
        // |z| is at most the row's largest.
        const double zSize = LargestRawMagnitude(values, n);
        const V4d margin = V4d{} + (zSize + size) * kSureMargin;
        if (SurelyBounded(zSize, size))
            AffineRow<true>(values, n, p, q, t, c, size, margin, unsure);
        else
            AffineRow<false>(values, n, p, q, t, c, size, margin, unsure);
    });
}

void SureQuadraticRow(std::int32_t* values, int n, double a, double b, double c, double size,
                      std::vector<TUnsurePoint>& unsure)
{
    platform::RunKernel([&]() MORVANE_INLINE {
        // |z| is at most the row's largest.
        const double zSize = LargestRawMagnitude(values, n);
        const V4d margin = V4d{} + (zSize + size) * kSureMargin;
        const bool bounded = SurelyBounded(zSize, size);
        if (a == 0) {
            if (bounded)
                QuadraticRow<false, true>(values, n, a, b, c, size, margin, unsure);
            else
                QuadraticRow<false, false>(values, n, a, b, c, size, margin, unsure);
        } else if (bounded) {
            QuadraticRow<true, true>(values, n, a, b, c, size, margin, unsure);
        } else {
            QuadraticRow<true, false>(values, n, a, b, c, size, margin, unsure);
        }
    });
}

double LargestMagnitude(const double* v, std::size_t n)
{
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i)
        largest = std::max(largest, std::fabs(v[i]));
    return largest;
}

}  // namespace processing
