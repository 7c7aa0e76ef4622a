// The processing passes on a 4096 × 4096 channel on every core, each against one pass on
// every core over the same samples, measured in the same run (bench/NOTES.md says why each
// baseline is the same work):
// - channel statistics (on values of a 16-bit range, counted in a histogram, and of a wide
//   range, summed directly) against a read of every sample;
// - plane and paraboloid flattening (fit and subtraction) of a tilted scan, a fresh copy
//   each repetition, against a pass that reads and writes every sample of such a copy;
// - the height distribution (histogram and bearing ratio) against a read of every sample;
// - arithmetic of a channel with a channel against a pass that reads two matrices and
//   writes one;
// - the statistics of a channel as the information window needs them (extremes and the
//   five statistics) against a read of every sample; the extremes and the statistics in
//   passes of their own, for comparison;
// - the surface area against a read of every sample; its plain twin for comparison.
// Each also on one thread, which shows what the cores give.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "data/ChannelStatistics.h"
#include "data/Spmdata.h"
#include "processing/Areas.h"
#include "processing/Arithmetic.h"
#include "processing/Flattening.h"
#include "processing/HeightDistribution.h"
#include "platform/core/Memory.h"

namespace {

constexpr int Side = 4096;
constexpr std::int64_t Count = std::int64_t(Side) * Side;

std::vector<std::int32_t> Values(std::int64_t lo, std::int64_t hi, unsigned seed)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<std::int64_t> pick(lo, hi);
    std::vector<std::int32_t> v(static_cast<std::size_t>(Count));
    for (auto& x : v)
        x = static_cast<std::int32_t>(pick(rng));
    return v;
}

const std::vector<std::int32_t>& Narrow()
{
    static const auto v = Values(-30000, 30000, 1);
    return v;
}

const std::vector<std::int32_t>& Wide()
{
    static const auto v = Values(-(1LL << 30), 1LL << 30, 2);
    return v;
}

//! A tilted scan: the narrow values on a plane that rises 3 units a column and 2 a row, as
//! scans come from the instrument before they are flattened.
const std::vector<std::int32_t>& Tilted()
{
    static const auto v = [] {
        auto t = Narrow();
        for (int r = 0; r < Side; ++r)
            for (int c = 0; c < Side; ++c)
                t[std::size_t(r) * Side + c] += 3 * c + 2 * r;
        return t;
    }();
    return v;
}

// The baselines: one pass on every core over the bytes the measured work reads (and writes).
void Read(benchmark::State& state, const std::vector<std::int32_t>& v)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(benchsupport::ReadOnAllCores(v.data(), v.size()));
}

void BM_ReadNarrow(benchmark::State& state) { Read(state, Narrow()); }
void BM_ReadWide(benchmark::State& state) { Read(state, Wide()); }

//! A fresh copy of the tilted scan before each repetition (not timed), as each flattening
//! meets a scan that is not flat yet.
template <typename Pass>
void OnFreshTilted(benchmark::State& state, const Pass& pass)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(Count));
    for (auto _ : state) {
        state.PauseTiming();
        benchsupport::CopyOnAllCores(v.data(), Tilted().data(), v.size() * sizeof v[0]);
        state.ResumeTiming();
        pass(v.data());
        benchmark::ClobberMemory();
    }
}

void BM_ReadWrite(benchmark::State& state)
{
    OnFreshTilted(state, [](std::int32_t* v) {
        benchsupport::ReadWriteOnAllCores(v, std::size_t(Count));
    });
}

void Statistics(benchmark::State& state, const std::vector<std::int32_t>& v, unsigned threads)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ComputeRawStatistics(v.data(), Count, 0.1, threads));
}

void BM_StatisticsNarrow(benchmark::State& state) { Statistics(state, Narrow(), 0); }
void BM_StatisticsWide(benchmark::State& state) { Statistics(state, Wide(), 0); }
void BM_StatisticsNarrowOneThread(benchmark::State& state) { Statistics(state, Narrow(), 1); }
void BM_StatisticsWideOneThread(benchmark::State& state) { Statistics(state, Wide(), 1); }

void Flatten(benchmark::State& state, processing::TSurfaceModel model, unsigned threads)
{
    OnFreshTilted(state, [&](std::int32_t* v) {
        const auto factors = processing::FitSurface(model, v, Side, Side, threads);
        processing::SubtractQuadric(processing::QuadricOf(model, factors), v, Side, Side, threads);
    });
}

void BM_FlattenPlane(benchmark::State& state) { Flatten(state, processing::TSurfaceModel::Plane, 0); }
void BM_FlattenParaboloid(benchmark::State& state)
{
    Flatten(state, processing::TSurfaceModel::Paraboloid, 0);
}
void BM_FlattenPlaneOneThread(benchmark::State& state)
{
    Flatten(state, processing::TSurfaceModel::Plane, 1);
}
void BM_FlattenParaboloidOneThread(benchmark::State& state)
{
    Flatten(state, processing::TSurfaceModel::Paraboloid, 1);
}

void Heights(benchmark::State& state, unsigned threads)
{
    const auto& v = Narrow();
    for (auto _ : state)
        benchmark::DoNotOptimize(processing::ComputeHeightDistribution(
            v.data(), Count, -30000, 60000.0 / 100, 100, threads));
}

void BM_HeightDistribution(benchmark::State& state) { Heights(state, 0); }
void BM_HeightDistributionOneThread(benchmark::State& state) { Heights(state, 1); }

void BM_ReadTwoWriteOne(benchmark::State& state)
{
    auto first = Narrow();
    const auto& second = Narrow();
    for (auto _ : state) {
        benchsupport::ReadTwoWriteOneOnAllCores(first.data(), second.data(), first.size());
        benchmark::ClobberMemory();
    }
}

void Arithmetic(benchmark::State& state, unsigned threads)
{
    auto first = Narrow();
    const auto& second = Narrow();
    for (auto _ : state) {
        processing::ApplyChannel(first.data(), Side, Side, 0.5f, second.data(), Side, Side, 0.3f,
                                 processing::TArithmeticOperation::Add, threads);
        benchmark::ClobberMemory();
    }
}

void BM_ChannelArithmetic(benchmark::State& state) { Arithmetic(state, 0); }
void BM_ChannelArithmeticOneThread(benchmark::State& state) { Arithmetic(state, 1); }

// A channel of the narrow values, as a data set holds it.
TSPMData& NarrowChannel()
{
    static TSPMData* channel = [] {
        auto* ch = new TSPMData(Side, Side, 0);
        ch->Header.ZScale = 0.1f;
        ch->Lock();
        std::copy(Narrow().begin(), Narrow().end(), ch->GetData());
        ch->Unlock();
        return ch;
    }();
    return *channel;
}

// The extremes and the statistics in one: one pass for the range and the sum, one for the
// sums around the mean.
void BM_ChannelStatistics(benchmark::State& state)
{
    TSPMData& ch = NarrowChannel();
    for (auto _ : state) {
        ch.ComputeRangeAndStatistics();
        benchmark::DoNotOptimize(ch.Rku);
    }
}

// The extremes, then the statistics, each with its own passes.
void BM_RangeThenStatistics(benchmark::State& state)
{
    TSPMData& ch = NarrowChannel();
    for (auto _ : state) {
        ch.ComputeRange();
        ch.ComputeStatistics();
        benchmark::DoNotOptimize(ch.Rku);
    }
}

void Area(benchmark::State& state, unsigned threads)
{
    const auto& v = Narrow();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            processing::FullArea(v.data(), Side, Side, 10.0, 10.0, 0.1, threads));
}

void BM_FullArea(benchmark::State& state)
{
    Area(state, 0);
}
void BM_FullAreaOneThread(benchmark::State& state)
{
    Area(state, 1);
}
void BM_FullAreaPlain(benchmark::State& state)
{
    const auto& v = Narrow();
    for (auto _ : state)
        benchmark::DoNotOptimize(processing::FullAreaPlain(v.data(), Side, Side, 10.0, 10.0, 0.1));
}

}  // namespace

BENCHMARK(BM_ReadNarrow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatisticsNarrow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatisticsNarrowOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadWide)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatisticsWide)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StatisticsWideOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlattenPlane)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlattenPlaneOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlattenParaboloid)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FlattenParaboloidOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightDistribution)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeightDistributionOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadTwoWriteOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelArithmetic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelArithmeticOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ChannelStatistics)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RangeThenStatistics)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullArea)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullAreaOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullAreaPlain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The one-thread figures say how much of each ratio the cores give (no limit of their own).
int main(int argc, char** argv)
{
    platform::StartProcess();
    return benchsupport::RunAndReport(
        argc, argv,
        {{"BM_StatisticsNarrow", "BM_ReadNarrow", 11},
         {"BM_StatisticsNarrowOneThread", "BM_ReadNarrow", 0},
         {"BM_StatisticsWide", "BM_ReadWide", 27},
         {"BM_StatisticsWideOneThread", "BM_ReadWide", 0},
         {"BM_FlattenPlane", "BM_ReadWrite", 5.3},
         {"BM_FlattenPlaneOneThread", "BM_ReadWrite", 0},
         {"BM_FlattenParaboloid", "BM_ReadWrite", 6.4},
         {"BM_FlattenParaboloidOneThread", "BM_ReadWrite", 0},
         {"BM_ChannelStatistics", "BM_ReadNarrow", 11},
         {"BM_RangeThenStatistics", "BM_ReadNarrow", 0},
         {"BM_FullArea", "BM_ReadNarrow", 30},
         {"BM_FullAreaOneThread", "BM_ReadNarrow", 0},
         {"BM_FullAreaPlain", "BM_ReadNarrow", 0},
         {"BM_HeightDistribution", "BM_ReadNarrow", 6.6},
         {"BM_HeightDistributionOneThread", "BM_ReadNarrow", 0},
         {"BM_ChannelArithmetic", "BM_ReadTwoWriteOne", 3.2},
         {"BM_ChannelArithmeticOneThread", "BM_ReadTwoWriteOne", 0}});
}
