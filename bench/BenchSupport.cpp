/*
 * Runs the registered benchmarks through the benchmark library and prints, for each requested
 * pair, the ratio of two medians. RunAndReport appends default repetition and interleaving flags
 * to the command line before benchmark::Initialize, runs everything through RecordingReporter,
 * which keeps every repetition's real time and counters, and then compares the medians it
 * computes. The same file also holds the /proc readers for load and memory, the baseline passes
 * that split work into pieces for platform::ParallelBands, and the SPM1 write and read used by the
 * benchmark data.
 */
#include "BenchSupport.h"

#include "BenchData.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Parallel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace benchsupport {

namespace {

// Keeps only the part of a name before its first slash, so "BM_CropStep/iterations:10/real_time"
// is stored as "BM_CropStep". Every repetition, and every argument variant of one function,
// therefore lands in the same list.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
                std::string name = r.benchmark_name();
                const auto slash = name.find('/');
                if (slash != std::string::npos)
                    name = name.substr(0, slash);
                // GetAdjustedRealTime is in the run's time unit, so dividing by that unit's
                // multiplier gives seconds: for example, 12.5 in kMillisecond divided by 1000 is
                // 0.0125 s.
                seconds[name].push_back(r.GetAdjustedRealTime() /
                                        benchmark::GetTimeUnitMultiplier(r.time_unit));
                for (const auto& [counter, value] : r.counters)
                    seconds[name + ":" + counter].push_back(value.value);
            }
    }
    //! The median of the repetitions of each benchmark, in seconds, and of each of its
    //! counters ("name:counter").
    std::map<std::string, double> Medians() const
    {
        std::map<std::string, double> medians;
        // The pair is copied by value, so sorting does not reorder the recorded lists. With four
        // times {1, 2, 3, 5}, n is even and the median is (2 + 3) / 2 = 2.5.
        for (auto [name, times] : seconds) {
            std::sort(times.begin(), times.end());
            const std::size_t n = times.size();
            medians[name] = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
        }
        return medians;
    }
    std::map<std::string, std::vector<double>> seconds;
};

//! The load average of the last minute, five and fifteen minutes, as /proc gives it.
std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    if (!(in >> one >> five >> fifteen))
        return "unknown";
    return one + " " + five + " " + fifteen;
}

// Returns the number after the first line that starts with `field`, read as kB and given in bytes:
// "VmRSS:  2048 kB" gives 2097152. Returns -1 when no line matches or the file cannot be read.
long long StatusField(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) {
            std::istringstream s(line.substr(std::string(field).size()));
            long long kb = 0;
            s >> kb;
            return kb * 1024;
        }
    return -1;
}

}  // namespace

int RunAndReport(int argc, char** argv, const std::vector<Ratio>& ratios, bool interleave)
{
    // A benchmark measures the program as it runs: with its process set-up.
    if (!platform::ProcessStarted()) {
        std::fprintf(stderr, "the benchmark's main must call platform::StartProcess() first\n");
        return 1;
    }
    // Each figure is the median of at least kRepetitions runs of its benchmark, unless the
    // command line asks for another number.
    std::vector<char*> args(argv, argv + argc);
    // args keeps pointers into these strings, so they must stay alive until Initialize has run.
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(kRepetitions);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    bool repetitionsGiven = false;
    bool interleavingGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // A prefix match, so "--benchmark_repetitions=3" counts as given and the default is not
        // added.
        repetitionsGiven = repetitionsGiven || arg.rfind("--benchmark_repetitions", 0) == 0;
        interleavingGiven = interleavingGiven || arg.rfind("--benchmark_enable_random_interleaving", 0) == 0;
    }
    if (!repetitionsGiven)
        args.push_back(repetitions.data());
    if (interleave && !interleavingGiven)
        args.push_back(interleaving.data());
    // count leaves out the trailing null; Initialize may lower it as it removes the flags it
    // consumes.
    int count = int(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&count, args.data());
    // A ratio measured on a busy machine is seen as such.
    std::printf("load average %s; %u workers\n", LoadAverage().c_str(),
                platform::CoreCount());
    std::fflush(stdout);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nmedians of the repetitions; load average now %s\n", LoadAverage().c_str());
    const auto medians = reporter.Medians();
    for (const auto& r : ratios) {
        const auto m = medians.find(r.Measured);
        const auto b = medians.find(r.Baseline);
        // A pair is skipped without notice when either name had no successful run (for example,
        // filtered out or skipped with an error) or when the baseline median is zero.
        if (m == medians.end() || b == medians.end() || b->second <= 0)
            continue;
        const double ratio = m->second / b->second;
        // The limit only changes what is printed; the return value is 0 whether or not a ratio
        // goes over its limit.
        if (r.Limit > 0)
            std::printf("ratio %s / %s = %.2f (within %.2f: %s)\n", r.Measured.c_str(),
                        r.Baseline.c_str(), ratio, r.Limit, ratio <= r.Limit ? "yes" : "NO");
        else
            std::printf("ratio %s / %s = %.2f\n", r.Measured.c_str(), r.Baseline.c_str(), ratio);
    }
    benchmark::Shutdown();
    return 0;
}

namespace {

//! Values per piece of a baseline's pass: 256 KiB of 32-bit values.
constexpr std::size_t kPiece = std::size_t(1) << 16;

}  // namespace

void OnAllCores(std::size_t n, std::size_t piece,
                const std::function<void(std::size_t, std::size_t)>& body)
{
    // The piece count is rounded up and the last piece is cut at n: n = 100000 with piece = 65536
    // gives [0, 65536) and [65536, 100000).
    platform::ParallelBands((n + piece - 1) / piece, [&](std::size_t k) {
        const std::size_t first = k * piece;
        body(first, std::min(n, first + piece));
    });
}

std::int64_t ReadOnAllCores(const std::int32_t* v, std::size_t n)
{
    // Each piece has its own slot, indexed by first / kPiece, so workers never write to the same
    // entry.
    std::vector<std::int64_t> sums((n + kPiece - 1) / kPiece);
    OnAllCores(n, kPiece, [&](std::size_t first, std::size_t end) {
        std::int64_t sum = 0;
        for (std::size_t i = first; i < end; ++i)
            sum += v[i];
        sums[first / kPiece] = sum;
    });
    std::int64_t sum = 0;
    for (const std::int64_t s : sums)
        sum += s;
    return sum;
}

void ReadWriteOnAllCores(std::int32_t* v, std::size_t n)
{
    OnAllCores(n, kPiece, [&](std::size_t first, std::size_t end) {
        for (std::size_t i = first; i < end; ++i)
            v[i] += 1;
    });
}

void ReadTwoWriteOneOnAllCores(std::int32_t* first, const std::int32_t* second, std::size_t n)
{
    OnAllCores(n, kPiece, [&](std::size_t from, std::size_t end) {
        for (std::size_t i = from; i < end; ++i)
            first[i] += second[i] >> 8;
    });
}

void CopyOnAllCores(void* to, const void* from, std::size_t n)
{
    // Here n is in bytes, so kPiece * 4 = 262144 bytes gives the same 256 KiB pieces as the passes
    // over 32-bit values.
    OnAllCores(n, kPiece * 4, [&](std::size_t first, std::size_t end) {
        std::memcpy(static_cast<char*>(to) + first, static_cast<const char*>(from) + first,
                    end - first);
    });
}

long long ResidentBytes() { return StatusField("VmRSS:"); }
long long PeakResidentBytes() { return StatusField("VmHWM:"); }

bool ResetPeak()
{
    std::ofstream f("/proc/self/clear_refs");
    // On Linux, writing "5" to clear_refs resets the process's peak resident size.
    f << "5";
    f.flush();
    // False when the file cannot be opened or the write fails.
    return static_cast<bool>(f);
}

std::string ScratchFolder()
{
    // MORVANE_BENCH_DIR is checked before TMPDIR, and "/tmp" is used when neither is set.
    if (const char* d = std::getenv("MORVANE_BENCH_DIR"))
        return d;
    if (const char* t = std::getenv("TMPDIR"))
        return t;
    return "/tmp";
}

}  // namespace benchsupport

namespace benchdata {

std::string WriteSpm1File(const std::string& name)
{
    RegisterBuiltInFormats();
    const std::string path = platform::JoinPath(benchsupport::ScratchFolder(), name);
    auto data = MakeSet(path);
    ChannelSet all{0, 1, 2, 3};
    // A failed save aborts the program, so no benchmark measures a file that does not exist.
    if (SaveWithFormat(FileFormats[1].get(), path, data.get(), &all) != fmtOk)
        std::abort();
    return path;
}

std::unique_ptr<TSurfaceData> LoadSpm1File(const std::string& path)
{
    auto data = std::make_unique<TSurfaceData>(path);
    // The info is read first to learn which channels the file holds; every one of those channels
    // is then loaded, and Present takes the set that LoadWithFormat leaves in `channels`.
    if (ReadInfoWithFormat(FileFormats[1].get(), 1, data.get()) != fmtOk)
        return nullptr;
    ChannelSet channels = data->Available;
    if (LoadWithFormat(FileFormats[1].get(), path, data.get(), &channels) != fmtOk)
        return nullptr;
    data->Present = channels;
    return data;
}

}  // namespace benchdata
