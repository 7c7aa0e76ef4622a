#pragma once
// Runs the registered benchmarks and prints each figure as a ratio to a baseline
// measured in the same run.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

struct Ratio {
    //! Benchmark name (its median time), or "name:counter" (the median of a counter).
    std::string Measured;
    std::string Baseline;  //!< the same of its baseline
    double Limit;          //!< the ratio the figure should stay within (printed only); 0: none
};

//! Repetitions of every benchmark, of which each figure is the median.
constexpr int kRepetitions = 5;

//! Prints the machine's load average and the number of workers, runs every registered
//! benchmark kRepetitions times (unless --benchmark_repetitions says otherwise), then prints
//! "name / baseline = ratio (limit L)" of the medians. With `interleave` the repetitions of
//! all benchmarks run in a random order (unless --benchmark_enable_random_interleaving says
//! otherwise), so that a figure and its baseline see the same drift of a shared machine.
//! Refuses (1) unless the program's process set-up (platform::StartProcess) has run.
int RunAndReport(int argc, char** argv, const std::vector<Ratio>& ratios, bool interleave = false);

//! Current resident set size and peak (high-water mark) in bytes, from /proc.
long long ResidentBytes();
long long PeakResidentBytes();
//! Resets the peak to the current resident size; false when the kernel refuses.
bool ResetPeak();

// The baselines of work done on every core: the same bytes passed over once, on every core,
// in pieces handed to the kept workers (platform::ParallelBands) as the passes they stand
// for hand out their bands. A pass on one thread would measure how fast one core reaches
// memory, which swings with where the pages lie.

//! body(first, end) for the pieces [first, end) of 0..n − 1, `piece` long, on every core.
void OnAllCores(std::size_t n, std::size_t piece,
                const std::function<void(std::size_t, std::size_t)>& body);
//! The sum of n values.
std::int64_t ReadOnAllCores(const std::int32_t* v, std::size_t n);
//! Adds 1 to each of n values.
void ReadWriteOnAllCores(std::int32_t* v, std::size_t n);
//! Adds second[i] >> 8 to each first[i], of n.
void ReadTwoWriteOneOnAllCores(std::int32_t* first, const std::int32_t* second, std::size_t n);
//! Copies n bytes.
void CopyOnAllCores(void* to, const void* from, std::size_t n);

//! A folder for big scratch files (MORVANE_BENCH_DIR, else the system's temporary folder).
std::string ScratchFolder();

}  // namespace benchsupport
