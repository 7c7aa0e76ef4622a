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

//! body(level) with the kernels at each level the processor runs, the lowest first; every
//! failure inside names the level.
template <class F>
void ForEachKernelLevel(F&& body)
{
    for (const platform::TKernelLevel level : platform::SupportedKernelLevels()) {
        const platform::TKernelLevelForTesting at(level);
        SCOPED_TRACE(std::string("kernels at the ") + platform::KernelLevelName(level) + " level");
        body(level);
    }
}

//! A fixture for tests that run once at each level the processor runs (the level ends the
//! test's name): derive a suite's fixture from it and instantiate it with
//! MORVANE_AT_EVERY_KERNEL_LEVEL.
class AtEveryKernelLevel : public ::testing::TestWithParam<platform::TKernelLevel> {
protected:
    void SetUp() override { level_.emplace(GetParam()); }
    void TearDown() override { level_.reset(); }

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
