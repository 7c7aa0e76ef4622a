#pragma once
// The kernels of the passes are built for several levels of the processor's instructions
// (platform/core/Kernels.h): tests of a pass run it at every level this processor runs.

#include <gtest/gtest.h>

#include <string>

#include "platform/core/Kernels.h"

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

}  // namespace testsupport
