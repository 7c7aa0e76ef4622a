/*
 * Runs a surface analysis on one channel of a host object and shows the result. StartPlugIn fills
 * a TRun with the host, object, channel and unit, then calls Analyse. Analyse locks the channel
 * data and normalises it into levels. It refuses data that is empty, flat or spans less than one
 * level, runs LevelRatiosWork on a worker thread behind a progress dialog, and opens a TForm1 with
 * the plot points and D. Errors are caught in StartPlugIn, so none reaches the host.
 */
#include "Quindle.h"

#include <string>

#include "app/Plugins.h"
#include "platform/core/Guard.h"
#include "plugins/quindle/DimentionForm.h"
#include "plugins/quindle/Dialogs.h"
#include "plugins/quindle/Multifractal.h"
#include "plugins/quindle/Progress.h"

namespace quindle {

namespace {

// The state of one start.
struct TRun {
    IPlugIn* Host = nullptr;
    std::int32_t Code = 0;  // kept; every function of the library runs the same analysis
    std::int32_t Object = 0;
    std::int32_t Channel = 0;
    std::string XYUnit;
    TLevels Levels;
    float XStep = 0;  // read by the worker
    float YStep = 0;
    TDimension Result;
};

void Refuse(QWidget* owner, const std::string& text)
{
    ShowMessage(owner, text, "Error", TMessageIcon::Error);
}

void ShowException(QWidget* owner)
{
    ShowMessage(owner, "Exception in DLL module", "");
}

// The work behind the progress dialog, on the worker thread.
int LevelRatiosWork(TRun& run, TProgressThread* thread)
{
    // Checked before the host is touched: a cancel before the work starts gives 0, which Analyse
    // treats as no result.
    if (thread->IsTerminated())
        return 0;
    thread->SetPosition(0);
    // The steps are stored in run so the report form later shows the same values the computation
    // used.
    run.XStep = static_cast<float>(run.Host->GetXStep(run.Object, run.Channel));
    run.YStep = static_cast<float>(run.Host->GetYStep(run.Object, run.Channel));
    // Only a successful ComputeLevelRatios gives 1, the single value Analyse accepts.
    return ComputeLevelRatios(run.Levels, run.XStep, run.YStep, *thread, run.Result) ? 1 : 0;
}

void Analyse(TRun& run, QWidget* mainWindow)
{
    const std::int32_t* data = run.Host->LockData(run.Object, run.Channel);
    const std::int32_t height = run.Host->GetHeight(run.Object, run.Channel);
    const std::int32_t width = run.Host->GetWidth(run.Object, run.Channel);
    // Height and width are read before this check and go unused when the lock fails.
    if (!data) {
        Refuse(mainWindow, "Lock data");
        return;
    }
    // Every refusal below starts with this text, followed by its own reason.
    const std::string cannot = CannotBeComputed;
    switch (NormaliseLevels(data, width, height, run.Levels)) {
    case TLevelsStatus::NoData: Refuse(mainWindow, cannot + ": the channel holds no values"); return;
    case TLevelsStatus::Flat: Refuse(mainWindow, cannot + ": the channel is flat"); return;
    case TLevelsStatus::Ok: break;
    }
    // An Ok status is not enough: a zero R is refused separately.
    if (run.Levels.R == 0) {
        Refuse(mainWindow, cannot + ": the heights vary by less than one level");
        return;
    }

    TProgressForm progress(mainWindow);
    progress.SetAbort(&AbortCalculation);
    // The lambda holds run by reference; run outlives progress, which is a local of this function.
    progress.SetWork([&run](TProgressThread* thread) { return LevelRatiosWork(run, thread); });
    progress.setWindowTitle("Calculating...");
    // One more than the band's top index, so a band ending at High 9 gives a maximum of 10.
    progress.SetMax(AnalysedBand(run.Levels).High + 1);
    const int answer = Dialogs().Exec(progress);
    // Tested before the answer, so a failure inside the work is reported however the dialog
    // closed.
    if (progress.WorkFailed()) {
        ShowException(mainWindow);
        return;
    }
    // A cancel or an unsuccessful run ends quietly, with no message.
    if (answer != mrOk || progress.WorkResult() != 1)
        return;
    if (!run.Result.Defined()) {
        Refuse(mainWindow, cannot + ": no level has both an area and a perimeter");
        return;
    }

    TForm1 Form1(TParentWindow{mainWindow});
    // The report repeats the grid size, both steps, the unit and D beside the plot.
    Form1.Report = {height, width, run.XStep, run.YStep, run.XYUnit, run.Result.D};
    Form1.ShowResult(PlotPoints(run.Result), run.Result.D);
    Dialogs().Exec(Form1);
}

}  // namespace

void AbortCalculation() {}

std::int32_t StartPlugIn(IPlugIn* host, std::int32_t code, std::int32_t object, std::int32_t channel)
{
    QWidget* mainWindow = nullptr;
    try {
        // A null host gives no message, since no main window is known yet.
        if (!host)
            return 1;
        TRun run;
        run.Host = host;
        run.Code = code;
        run.Object = object;
        run.Channel = channel;
        const char* unit = host->GetXYUnit(object, channel);
        // A null unit from the host becomes an empty string.
        run.XYUnit = unit ? unit : "";
        // Declared outside the try so the handler can still use the window if it was obtained; it
        // stays null if the failure came earlier.
        mainWindow = static_cast<QWidget*>(host->GetMainWindow());
        Analyse(run, mainWindow);
    } catch (...) {
        // Nothing escapes to the program, not even a failure of the message box.
        platform::Guarded([&] { ShowException(mainWindow); });
    }
    // The result is 1 on every path, failures included.
    return 1;
}

}  // namespace quindle
