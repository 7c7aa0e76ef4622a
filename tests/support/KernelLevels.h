#pragma once
// The kernels of the passes are built for several levels of the processor's instructions
// (platform/core/Kernels.h): tests of a pass run it at every level this processor runs.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/core/Kernels.h"

namespace platform {
//! A level by its name in the tests' messages.
inline void PrintTo(TKernelLevel level, std::ostream* out)
{
    *out << KernelLevelName(level);
}
}  // namespace platform

namespace testsupport {

//! Checks that the kernels that ran since the record was last taken (TakeKernelLevelsRan)
//! are the versions of `level`: none above it, and none below it but the AVX2 versions of
//! kernels built up to AVX2 where the level is AVX-512; and, with `someRan`, that some ran.
inline void ExpectKernelsRanAt(platform::TKernelLevel level, bool someRan)
{
    using platform::KernelLevelBit;
    using platform::TKernelLevel;
    const unsigned ran = platform::TakeKernelLevelsRan();
    unsigned allowed = KernelLevelBit(level);
    if (level == TKernelLevel::Avx512)
        allowed |= KernelLevelBit(TKernelLevel::Avx2);
    if (someRan) {
        EXPECT_NE(ran, 0u) << "no kernel ran";
    }
    for (const TKernelLevel other : {TKernelLevel::Baseline, TKernelLevel::Avx2, TKernelLevel::Avx512})
        EXPECT_FALSE((ran & ~allowed) & KernelLevelBit(other))
            << "the " << platform::KernelLevelName(other) << " versions ran";
}

//! body(level) with the kernels at each level the processor runs, the lowest first; every
//! failure inside names the level. Whatever kernels the body runs (a shape may be too small
//! for any) must run the versions of the level.
template <class F>
void ForEachKernelLevel(F&& body)
{
    for (const platform::TKernelLevel level : platform::SupportedKernelLevels()) {
        const platform::TKernelLevelForTesting at(level);
        SCOPED_TRACE(std::string("kernels at the ") + platform::KernelLevelName(level) + " level");
        platform::TakeKernelLevelsRan();
        body(level);
        ExpectKernelsRanAt(level, false);
    }
}

//! A fixture for tests that run once at each level the processor runs (the level ends the
//! test's name): derive a suite's fixture from it and instantiate it with
//! MORVANE_AT_EVERY_KERNEL_LEVEL. Each test must run kernels, the versions of its level.
class AtEveryKernelLevel : public ::testing::TestWithParam<platform::TKernelLevel> {
protected:
    void SetUp() override
    {
        level_.emplace(GetParam());
        platform::TakeKernelLevelsRan();
    }
    void TearDown() override
    {
        ExpectKernelsRanAt(GetParam(), true);
        level_.reset();
    }

private:
    std::optional<platform::TKernelLevelForTesting> level_;
};

//! "baseline", "AVX2", "AVX512": a level as part of a test's name.
inline std::string KernelLevelTestName(const ::testing::TestParamInfo<platform::TKernelLevel>& info)
{
    std::string name = platform::KernelLevelName(info.param);
    std::erase(name, '-');
    return name;
}

}  // namespace testsupport

//! Runs the tests of `fixture` (derived from testsupport::AtEveryKernelLevel) at each level.
#define MORVANE_AT_EVERY_KERNEL_LEVEL(fixture)                                                    \
    INSTANTIATE_TEST_SUITE_P(Kernels, fixture,                                                   \
                             ::testing::ValuesIn(platform::SupportedKernelLevels()),              \
                             testsupport::KernelLevelTestName)
