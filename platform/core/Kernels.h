#pragma once
// What the row kernels of the passes over matrices are built with. A kernel is written once,
// as a function marked MORVANE_INLINE (and so is everything it calls with vectors, its
// lambdas included), and called through RunKernel: that holds a version of it built for
// each kernel level up to the one it names (AVX2 unless it names AVX-512), each computing
// with its own instructions, and calls the version of the current level. That is the best
// level the processor runs, or a lower one that a test asks for, so that the tests run every
// version the processor can. The vector types hold four lanes.

#include <atomic>
#include <cstdint>
#include <vector>

// The versions beyond the baseline are built by GCC for x86-64. The ThreadSanitizer build
// (MORVANE_NO_CLONES) and clang builds (the fuzz build) keep the baseline alone.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && !defined(MORVANE_NO_CLONES)
#define MORVANE_KERNEL_LEVELS 1
#else
#define MORVANE_KERNEL_LEVELS 0
#endif
#define MORVANE_INLINE __attribute__((always_inline))

namespace platform {

//! The instructions a kernel version is built for: the x86-64 baseline, AVX2, AVX-512 F.
enum class TKernelLevel : int { Baseline, Avx2, Avx512 };

//! The best level the processor runs (the baseline where this build has no other).
TKernelLevel BestKernelLevel();
//! Every level the processor runs, the baseline first.
std::vector<TKernelLevel> SupportedKernelLevels();
//! "baseline", "AVX2" or "AVX-512".
const char* KernelLevelName(TKernelLevel level);

//! For tests: the kernels run at `level` from now on (at the best one the processor runs,
//! where that is lower). Returns the level they ran at.
TKernelLevel SetKernelLevelForTesting(TKernelLevel level);

//! For tests: the kernels run at a level while this lives, then at the one before.
class TKernelLevelForTesting {
public:
    explicit TKernelLevelForTesting(TKernelLevel level) : before_(SetKernelLevelForTesting(level)) {}
    ~TKernelLevelForTesting() { SetKernelLevelForTesting(before_); }
    TKernelLevelForTesting(const TKernelLevelForTesting&) = delete;
    TKernelLevelForTesting& operator=(const TKernelLevelForTesting&) = delete;

private:
    TKernelLevel before_;
};

//! For tests: the levels whose kernel versions ran since the last call, bit n for level n
//! (on every thread); the record starts again empty.
unsigned TakeKernelLevelsRan();
//! The bit of a level in what TakeKernelLevelsRan answers.
constexpr unsigned KernelLevelBit(TKernelLevel level) { return 1u << int(level); }

namespace detail {
extern std::atomic<int> kernelLevel;  // −1 until first asked for
int SettleKernelLevel();
extern std::atomic<unsigned> kernelLevelsRan;

//! Notes that a version of the level runs. Once noted, a level costs one load, which leaves
//! the record's cache line shared by every core.
MORVANE_INLINE inline void NoteKernelLevel(TKernelLevel level)
{
    const unsigned bit = KernelLevelBit(level);
    if (!(kernelLevelsRan.load(std::memory_order_relaxed) & bit))
        kernelLevelsRan.fetch_or(bit, std::memory_order_relaxed);
}
}  // namespace detail

//! The level the kernels run at.
inline TKernelLevel KernelLevel()
{
    const int level = detail::kernelLevel.load(std::memory_order_relaxed);
    return TKernelLevel(level >= 0 ? level : detail::SettleKernelLevel());
}

#if MORVANE_KERNEL_LEVELS
namespace detail {
// The kernel's call, inlined into a function built for the level.
template <class F> __attribute__((target("avx512f"))) decltype(auto) RunAvx512(F& kernel)
{
    return kernel();
}
template <class F> __attribute__((target("avx2"))) decltype(auto) RunAvx2(F& kernel)
{
    return kernel();
}
}  // namespace detail
#endif

//! kernel() (a lambda marked MORVANE_INLINE that calls the kernel) as built for the
//! current level, or for `Top` where that is lower; the level of the version is noted for
//! TakeKernelLevelsRan. A file whose kernels are built for
//! AVX-512 is compiled without fused multiply-adds (-ffp-contract=off), which AVX-512 brings,
//! so that every version rounds alike.
template <TKernelLevel Top = TKernelLevel::Avx2, class F>
MORVANE_INLINE inline decltype(auto) RunKernel(F&& kernel)
{
#if MORVANE_KERNEL_LEVELS
    const TKernelLevel level = KernelLevel();
    if constexpr (Top >= TKernelLevel::Avx512) {
        if (level >= TKernelLevel::Avx512) {
            detail::NoteKernelLevel(TKernelLevel::Avx512);
            return detail::RunAvx512(kernel);
        }
    }
    if constexpr (Top >= TKernelLevel::Avx2) {
        if (level >= TKernelLevel::Avx2) {
            detail::NoteKernelLevel(TKernelLevel::Avx2);
            return detail::RunAvx2(kernel);
        }
    }
#endif
    detail::NoteKernelLevel(TKernelLevel::Baseline);
    return kernel();
}

using V4d = double __attribute__((vector_size(32)));
using V4i = std::int32_t __attribute__((vector_size(16)));
using V4l = std::int64_t __attribute__((vector_size(32)));

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"  // only ever inlined into the kernels

// Four 32-bit values widened as they are loaded. Built lane by lane in one initialiser: the
// compiler makes one widening instruction of it at -O2 as at -O3, where a loop over the lanes
// goes through the stack at -O2 and the conversion of a whole vector is split into halves.

//! The four values at p as doubles.
MORVANE_INLINE inline V4d LoadDoubles(const std::int32_t* p)
{
    return V4d{double(p[0]), double(p[1]), double(p[2]), double(p[3])};
}

//! The four values at p as 64-bit integers.
MORVANE_INLINE inline V4l LoadWide(const std::int32_t* p)
{
    return V4l{std::int64_t(p[0]), std::int64_t(p[1]), std::int64_t(p[2]), std::int64_t(p[3])};
}

#pragma GCC diagnostic pop

}  // namespace platform
