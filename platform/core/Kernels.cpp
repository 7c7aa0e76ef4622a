/*
 * Chooses the instruction level the row kernels run at: the processor is probed once, the current
 * level is settled on first use, and tests may lower it or take the record of which levels ran.
 */
#include "platform/core/Kernels.h"

#include <algorithm>

namespace platform {

namespace detail {
std::atomic<int> kernelLevel{-1};
std::atomic<unsigned> kernelLevelsRan{0};

// The exchange fills only a level still unset, so one a test stored first is kept; every caller
// answers what is stored.
int SettleKernelLevel()
{
    const int best = int(BestKernelLevel());
    int unset = -1;
    kernelLevel.compare_exchange_strong(unset, best, std::memory_order_relaxed);
    return kernelLevel.load(std::memory_order_relaxed);
}
}  // namespace detail

TKernelLevel BestKernelLevel()
{
#if MORVANE_KERNEL_LEVELS
    // Probed on the first call only and kept for the process.
    static const TKernelLevel best = [] {
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx512f"))
            return TKernelLevel::Avx512;
        return __builtin_cpu_supports("avx2") ? TKernelLevel::Avx2 : TKernelLevel::Baseline;
    }();
    return best;
#else
    return TKernelLevel::Baseline;
#endif
}

std::vector<TKernelLevel> SupportedKernelLevels()
{
    std::vector<TKernelLevel> levels;
    for (int level = 0; level <= int(BestKernelLevel()); ++level)
        levels.push_back(TKernelLevel(level));
    return levels;
}

const char* KernelLevelName(TKernelLevel level)
{
    switch (level) {
    case TKernelLevel::Avx512:
        return "AVX-512";
    case TKernelLevel::Avx2:
        return "AVX2";
    case TKernelLevel::Baseline:
        break;
    }
    return "baseline";
}

unsigned TakeKernelLevelsRan() { return detail::kernelLevelsRan.exchange(0, std::memory_order_relaxed); }

TKernelLevel SetKernelLevelForTesting(TKernelLevel level)
{
    const TKernelLevel before = KernelLevel();
    // Clamped to the best level, so no version runs that the processor lacks.
    detail::kernelLevel.store(int(std::min(level, BestKernelLevel())), std::memory_order_relaxed);
    return before;
}

}  // namespace platform
