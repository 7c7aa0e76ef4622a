#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/core/Kernels.h"

using platform::TKernelLevel;

// The levels a test may ask for run from the baseline up to the processor's best; asking for
// one above it gives the best, and a scoped level gives back the one before. A kernel's
// result comes back at every level, from the version of that level.
TEST(KernelLevels, TestsSetALevelUpToTheBestForAScope)
{
    const std::vector<TKernelLevel> levels = platform::SupportedKernelLevels();
    ASSERT_FALSE(levels.empty());
    EXPECT_EQ(levels.front(), TKernelLevel::Baseline);
    EXPECT_EQ(levels.back(), platform::BestKernelLevel());
    EXPECT_EQ(int(levels.size()), int(platform::BestKernelLevel()) + 1);
    EXPECT_EQ(platform::KernelLevel(), platform::BestKernelLevel());
    for (const TKernelLevel level : levels) {
        const platform::TKernelLevelForTesting at(level);
        EXPECT_EQ(platform::KernelLevel(), level);
        {
            const platform::TKernelLevelForTesting highest(TKernelLevel::Avx512);
            EXPECT_EQ(platform::KernelLevel(), platform::BestKernelLevel());
        }
        EXPECT_EQ(platform::KernelLevel(), level);
        platform::TakeKernelLevelsRan();
        int sum = 0;
        const int values[] = {3, 4, 5, 6, 7, 8, 9, 10, 11};
        EXPECT_EQ(platform::RunKernel<TKernelLevel::Avx512>([&]() MORVANE_INLINE {
                      for (const int v : values)
                          sum += v;
                      return sum * 2;
                  }),
                  126);
        EXPECT_EQ(sum, 63);
        // The version of the level ran; a kernel built up to AVX2 runs its AVX2 version above.
        EXPECT_EQ(platform::TakeKernelLevelsRan(), platform::KernelLevelBit(level));
        platform::RunKernel([&]() MORVANE_INLINE { sum = 0; });
        EXPECT_EQ(platform::TakeKernelLevelsRan(), platform::KernelLevelBit(std::min(level, TKernelLevel::Avx2)));
        EXPECT_EQ(platform::TakeKernelLevelsRan(), 0u);
    }
    EXPECT_EQ(platform::KernelLevel(), platform::BestKernelLevel());
}
