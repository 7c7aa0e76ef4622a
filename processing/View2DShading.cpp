// The shading of a height matrix: facet normals and their angles against the light.
#include "processing/View2DMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/Parallel.h"

namespace {

//! The angle of a facet lying flat (normal (0, 0, 1)) against the light.
std::int32_t FlatAngle(const TLightDirection& light)
{
    // A flat facet's cosine against the light is light.z, and a NaN is taken as 1 (angle 0). The
    // factor is 1/π, so radians × 1800/π gives tenths of a degree. Example: light.z = 0 gives acos
    // 0 = π/2, so 900.
    const double c = std::isnan(light.z) ? 1.0 : std::clamp(light.z, -1.0, 1.0);
    return static_cast<std::int32_t>(std::trunc(std::acos(c) * 1800 * 0.3183098861837907));
}

//! The facet normal (FacetNormal), inlined into the shading pass.
inline TPoint3F NormalOf(const TPoint3F& p0, const TPoint3F& p1, const TPoint3F& p2)
{
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    // The z component is taken as an absolute value, so a normal never points below the plane
    // whatever the order of the corners.
    return {-(ay * bz - az * by), -(bx * az - ax * bz), std::fabs(ax * by - bx * ay)};
}

//! The shading angle (ShadingAngle) with the flat facet's angle given.
inline std::int32_t AngleOf(const TPoint3F& normal, const TLightDirection& light, std::int32_t flat)
{
    const double nx = normal.x;
    const double ny = normal.y;
    const double nz = normal.z;
    // The length is computed in double, so float components large enough to overflow when squared
    // in float still get a finite length.
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (!(length > 0) || !std::isfinite(length))
        return flat;
    const double c = (nx * light.x + ny * light.y + nz * light.z) / length;
    // NaN light components make c NaN even when the normal's length is finite; such a facet is
    // shaded as flat.
    if (std::isnan(c))
        return flat;
    // Rounding can push c just past ±1, where acos would give NaN, so c is clamped first.
    return static_cast<std::int32_t>(
        std::trunc(std::acos(std::clamp(c, -1.0, 1.0)) * 1800 * 0.3183098861837907));
}

} // namespace

TPoint3F FacetNormal(const TPoint3F& p0, const TPoint3F& p1, const TPoint3F& p2)
{
    return NormalOf(p0, p1, p2);
}

TLightDirection LightDirection(int alfa, int fi)
{
    // The factor is 1/180, turning degrees into radians. Example: alfa 90 gives z = sin(−π/2) =
    // −1.
    const double a = alfa * 3.141592653589793 * 0.005555555555555556;
    const double f = fi * 3.141592653589793 * 0.005555555555555556;
    return {std::cos(-a) * std::cos(-f), std::cos(-a) * std::sin(-f), std::sin(-a)};
}

std::int32_t ShadingAngle(const TPoint3F& normal, const TLightDirection& light)
{
    return AngleOf(normal, light, FlatAngle(light));
}

void ShadeMatrix(const std::int32_t* heights, int width, int height, float xStep, float yStep,
                 float zScale, const TLightDirection& light, std::int32_t* angles, unsigned threads)
{
    if (!heights || !angles || width <= 0 || height <= 0)
        return;
    const std::size_t w = std::size_t(width);
    // With a single row or column there is no facet of three points, so every point gets the flat
    // angle.
    if (width < 2 || height < 2) {
        std::fill(angles, angles + w * std::size_t(height), FlatAngle(light));
        return;
    }
    constexpr int band = 16;
    // Only height − 1 rows have facets, cut into bands of 16 rows. Example: height 40 gives 39
    // rows, in 3 bands of 16, 16 and 7. Each band writes only its own rows of angles.
    const int bands = (height - 1 + band - 1) / band;
    const std::int32_t flat = FlatAngle(light);
    platform::ParallelBands(
        std::size_t(bands),
        [&](std::size_t b) {
            const int first = int(b) * band;
            const int last = std::min(height - 1, first + band);
            for (int i = first; i < last; ++i) {
                const std::int32_t* r0 = heights + std::size_t(i) * w;
                const std::int32_t* r1 = r0 + w;
                std::int32_t* out = angles + std::size_t(i) * w;
                const float y0 = float(i) * yStep;
                const float y1 = float(i + 1) * yStep;
                for (int j = 0; j < width - 1; ++j) {
                    const TPoint3F p0{float(j) * xStep, y0, float(r0[j]) * zScale};
                    const TPoint3F p1{float(j + 1) * xStep, y0, float(r0[j + 1]) * zScale};
                    const TPoint3F p2{float(j) * xStep, y1, float(r1[j]) * zScale};
                    out[j] = AngleOf(NormalOf(p0, p1, p2), light, flat);
                }
                // The last column has no right neighbour and repeats its left one; width is at
                // least 2 here.
                out[width - 1] = out[width - 2];
            }
        },
        ThreadsFor(std::int64_t(width) * height, threads));
    // The last row has no row below it to form facets, so it takes a copy of row height − 2.
    std::memcpy(angles + std::size_t(height - 1) * w, angles + std::size_t(height - 2) * w,
                w * sizeof(std::int32_t));
}
