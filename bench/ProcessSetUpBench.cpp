// Steps under the program's process set-up against the same steps under the C library's
// defaults: a crop of a 2048 × 2048 rectangle of a 4096 × 4096 channel into a new step, and a
// flattening step (a copy of a 2048 × 2048 step, its lines flattened on Y), each with its 2-D
// view, made and taken away again and again. Each side runs in a process of its own, this
// program started afresh for each repetition with "--steps crop|flattening started|defaults":
// under "started" the child calls platform::StartProcess first, under "defaults" never, and
// it prints the median time of one step made and taken away, in seconds. The repetitions of
// both sides interleave.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <cstdio>
#include <functional>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchData.h"
#include "BenchSupport.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "data/Spmdata.h"
#include "platform/core/Memory.h"
#include "platform/core/Messages.h"
#include "processing/Flattening.h"
#include "views/View2D.h"

extern char** environ;

namespace {

constexpr int CutSide = 2048, CutLeft = 1000, CutTop = 700;
constexpr int WarmUps = 2, Steps = 9;  // steps made by a child, uncounted and counted

//! Makes the steps of `kind` in this process and prints the median time of one; 0 when done.
int MakeSteps(const std::string& kind, bool started)
{
    if (started)
        platform::StartProcess();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_ProcessSetUp";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    platform::MessageRecorder quiet;
    TObjectFile file("bench.spm");
    std::unique_ptr<TObjectSPM> source;
    std::function<void()> step;
    if (kind == "crop") {
        source = benchdata::MakeStep(benchdata::Side, &file);
        source->SurfaceData->Acquire();  // held, as the step a crop is made from is
        step = [&] {
            auto cut = std::make_unique<TObjectSPM>(&file, "Crop", 2, CutLeft, CutTop,
                                                    CutLeft + CutSide - 1, CutTop + CutSide - 1, *source);
            if (!cut->Loaded())
                std::abort();
            auto view = std::make_unique<TView2DForm>(cut.get(), 0);
            view.reset();  // the view goes before its step, as when the step is closed
            cut.reset();
        };
    } else if (kind == "flattening") {
        file.AppendStep("Load", benchdata::MakeStep(CutSide, &file));
        TObjectSPM* loaded = file.CurrentStep;
        step = [&file, loaded] {
            file.CurrentStep = loaded;
            TObjectSPM* added = file.AddStep("Flattening line on Y direction for Topography");
            TSPMData* channel = added ? added->SurfaceData->Channel(0) : nullptr;
            if (!channel)
                std::abort();
            channel->Lock();
            processing::FlattenLinesY(channel->GetData(), CutSide, CutSide);
            channel->Unlock();
            added->UpdateAll();
            auto view = std::make_unique<TView2DForm>(added, 0);
            view.reset();
            file.DeleteStep(added);
        };
    } else {
        return 1;
    }
    std::vector<double> seconds;
    for (int i = 0; i < WarmUps + Steps; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        if (i >= WarmUps)
            seconds.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + Steps / 2, seconds.end());
    std::printf("%.9f\n", seconds[Steps / 2]);
    return 0;
}

//! This program started afresh with "--steps kind setUp": the median time of one step it
//! printed, in seconds; 0 when it failed.
double StepSecondsInAChild(const char* kind, const char* setUp)
{
    char self[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    int out[2];
    if (length <= 0 || ::pipe2(out, O_CLOEXEC) != 0)
        return 0;
    self[length] = '\0';
    char steps[] = "--steps";
    std::string kindWord = kind, setUpWord = setUp;
    char* argv[] = {self, steps, kindWord.data(), setUpWord.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    pid_t pid = -1;
    const bool spawned = ::posix_spawn(&pid, self, &actions, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    double seconds = 0;
    if (FILE* answer = ::fdopen(out[0], "r")) {
        if (std::fscanf(answer, "%lf", &seconds) != 1)
            seconds = 0;
        std::fclose(answer);
    } else {
        ::close(out[0]);
    }
    int status = 0;
    if (!spawned || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return 0;
    return seconds;
}

void StepsInAChild(benchmark::State& state, const char* kind, const char* setUp)
{
    for (auto _ : state) {
        const double seconds = StepSecondsInAChild(kind, setUp);
        if (seconds <= 0) {
            state.SkipWithError("the child made no steps");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

//! The benchmarks: a step of each kind under each start.
struct TSide {
    const char* Name;
    const char* Kind;
    const char* SetUp;
};
constexpr TSide Sides[] = {{"BM_CropStep", "crop", "started"},
                           {"BM_CropStepDefaults", "crop", "defaults"},
                           {"BM_FlatteningStep", "flattening", "started"},
                           {"BM_FlatteningStepDefaults", "flattening", "defaults"}};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--steps")
        return MakeSteps(argv[2], std::string(argv[3]) == "started");
    platform::StartProcess();
    for (const TSide& side : Sides)
        benchmark::RegisterBenchmark(side.Name, [side](benchmark::State& state) {
            StepsInAChild(state, side.Kind, side.SetUp);
        })->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9)->UseManualTime();
    return benchsupport::RunAndReport(argc, argv,
                                      {{"BM_CropStep", "BM_CropStepDefaults", 1.1},
                                       {"BM_FlatteningStep", "BM_FlatteningStepDefaults", 1.1}},
                                      true);
}
