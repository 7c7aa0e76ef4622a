#pragma once
// Walls that no exception passes: for code that answers through a C interface, whose
// frames an exception may not unwind (the plug-in interface, in both directions).

#include <utility>

namespace platform {

//! Runs `body` and answers what it answers; when it throws, whatever it throws, answers
//! `onFailure` instead.
template <typename Result, typename Body>
Result Guarded(Result onFailure, Body&& body) noexcept
{
    try {
        return std::forward<Body>(body)();
    } catch (...) {
        return onFailure;
    }
}

//! Runs `body`, which answers nothing; what it throws ends it there.
template <typename Body>
void Guarded(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
    }
}

}  // namespace platform
