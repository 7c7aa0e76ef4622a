// What the windows of a 2048 × 2048 three-channel scan hold, opened through the main window,
// in resident sizes of the same run (/proc):
// - a flattening step with its 2-D view: what each of the steps after the first adds, against
//   the step's data plus one picture of its view;
// - a file whose 3-D view was shown, then closed: the program's size after the closing,
//   against its size before the first large file (the OpenGL driver's libraries loaded).
// The process starts as the program does. Runs on the X display (the 3-D view
// needs OpenGL); without one it starts itself again under xvfb-run (Mesa's software
// renderer).

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchQt.h"
#include "BenchSupport.h"
#include "app/Main.h"
#include "components/ZtImage.h"
#include "data/Fileformat.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Messages.h"
#include "views/View2D.h"
#include "views/View3D.h"

namespace {

constexpr int Steps = 4;  // flattening steps made in each repetition

//! Writes a tilted, rough side × side scan of three channels (fixed seed); its path.
std::string WriteScan(const std::string& name, int side)
{
    RegisterBuiltInFormats();
    const std::string path = platform::JoinPath(benchsupport::ScratchFolder(), name);
    auto data = std::make_unique<TSurfaceData>(path);
    data->Header.FormatVersion = 1;
    data->Header.Width = std::uint16_t(side);
    data->Header.Height = std::uint16_t(side);
    std::mt19937 rng(12345);
    for (int c = 0; c < 3; ++c) {
        auto ch = std::make_unique<TSPMData>(side, side, c);
        ch->Header.XStep = ch->Header.YStep = 10.0f;
        ch->Header.ZScale = 0.1f;
        ch->Lock();
        std::int32_t* v = ch->GetData();
        for (int r = 0; r < side; ++r)
            for (int x = 0; x < side; ++x)
                v[std::size_t(r) * side + x] = (r * 3 + x * 2) % 12000 + std::int32_t(rng() % 4000) - 8000;
        ch->Unlock();
        ch->ComputeRange();
        ch->DefaultPalette();
        data->Channels[c] = std::move(ch);
        data->Present.Include(c);
    }
    ChannelSet all{0, 1, 2};
    if (SaveWithFormat(FileFormats[1].get(), path, data.get(), &all) != fmtOk)
        std::abort();
    return path;
}

const std::string& Scan()
{
    static const std::string path = WriteScan("morvane-bench-memory.spm", 2048);
    return path;
}

//! Runs the events posted so far, the deletions of closed windows included.
void Settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

double Mebibytes(long long bytes) { return double(bytes) / (1 << 20); }

TMainForm& Main()
{
    static TMainForm* main = [] {
        auto* form = new TMainForm;
        form->resize(1200, 900);
        form->show();
        Settle();
        return form;
    }();
    return *main;
}

//! Shows the current step's 3-D view and waits until it has drawn its surface.
bool Show3D(TMainForm& main)
{
    int builds = 0;
    TView3DForm::MeshBuildStarts = [&builds] { ++builds; };
    main.AView3D->trigger();
    auto* view = dynamic_cast<TView3DForm*>(main.CurrentStep()->View3D);
    QElapsedTimer clock;
    clock.start();
    while (view && builds == 0 && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    Settle();
    TView3DForm::MeshBuildStarts = nullptr;
    return view && builds > 0;
}

void BM_FlatteningSteps(benchmark::State& state)
{
    platform::MessageRecorder quiet;
    TMainForm& main = Main();
    double perStep = 0, dataAndPicture = 0;
    for (auto _ : state) {
        main.OpenSPMFile(Scan());
        Settle();
        long long first = 0;
        for (int i = 0; i < Steps; ++i) {
            main.findChild<QAction*>("FlatteningYItem")->trigger();
            Settle();
            if (i == 0)
                first = benchsupport::ResidentBytes();
        }
        const long long last = benchsupport::ResidentBytes();
        TObjectSPM* step = main.CurrentStep();
        auto* view = step ? dynamic_cast<TView2DForm*>(step->Views[0]) : nullptr;
        if (!view || main.CurrentFile->Steps.size() != std::size_t(Steps) + 1) {
            state.SkipWithError("no step with its view");
            break;
        }
        long long data = 0;
        for (const auto& channel : step->SurfaceData->Channels)
            if (channel && channel->Block)
                data += channel->Block->Size();
        const QImage& picture = view->Image->Background()->Image();
        perStep = Mebibytes(last - first) / (Steps - 1);
        dataAndPicture = Mebibytes(data + picture.sizeInBytes());
        main.sbCloseFileClick();
        Settle();
    }
    state.counters["step_MiB"] = perStep;
    state.counters["data_picture_MiB"] = dataAndPicture;
}

void BM_CloseWith3D(benchmark::State& state)
{
    platform::MessageRecorder quiet;
    TMainForm& main = Main();
    // The driver's libraries load with the first context, and stay: they are loaded first,
    // without drawing anything. The program as it is then is the baseline, taken once, so
    // that what a closed file leaves behind shows in every repetition.
    static const long long start = [] {
        QOpenGLContext context;
        QOffscreenSurface surface;
        surface.create();
        if (!context.create() || !context.makeCurrent(&surface))
            return -1ll;
        context.functions()->glClear(GL_COLOR_BUFFER_BIT);
        context.doneCurrent();
        Settle();
        return benchsupport::ResidentBytes();
    }();
    double shown = 0, after = 0;
    for (auto _ : state) {
        main.OpenSPMFile(Scan());
        Settle();
        if (start < 0 || !Show3D(main)) {
            state.SkipWithError("no 3-D view");
            break;
        }
        const long long open = benchsupport::ResidentBytes();
        main.sbCloseFileClick();
        Settle();
        shown = Mebibytes(open);
        after = Mebibytes(benchsupport::ResidentBytes());
    }
    state.counters["before_MiB"] = Mebibytes(start);
    state.counters["shown_MiB"] = shown;
    state.counters["after_MiB"] = after;
}

// The program before any large file first: the closing figure measures against it.
BENCHMARK(BM_CloseWith3D)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FlatteningSteps)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    platform::StartProcess();
    benchsupport::NeedAnXDisplay(argc, argv);
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const int status = benchsupport::RunAndReport(
        argc, argv,
        {{"BM_FlatteningSteps:step_MiB", "BM_FlatteningSteps:data_picture_MiB", 1.25},
         {"BM_CloseWith3D:after_MiB", "BM_CloseWith3D:before_MiB", 1.9}});
    std::remove(Scan().c_str());
    return status;
}
