/*
 * Holds the table of the main window's view commands, one entry per step window kind in the same
 * order as StepWindowKinds, so an entry's index is its kind. NewAnalysisWindow is the shared
 * factory for the analysis windows. ViewCommands() exposes the table.
 */
#include "ViewCommands.h"

#include <iterator>
#include <memory>

#include "data/ObjectSPM.h"
#include "tools/AngleAnalysisImpl.h"
#include "tools/Heights.h"
#include "tools/InfoSPM.h"
#include "tools/Profile.h"
#include "views/View3D.h"

namespace {

// A new analysis window of the step, shown; null when it refused the step (its message has
// then been shown).
template <class Form>
TStepWindow* NewAnalysisWindow(TObjectSPM* step, QMdiArea* area)
{
    // The window stays in a unique_ptr until it is shown, so a window that refuses the step is
    // deleted on return.
    auto window = std::make_unique<Form>(step, area);
    // Only forms that declare Computed() can refuse; all other forms are shown at once.
    if constexpr (requires { window->Computed(); })
        if (!window->Computed())
            return nullptr;
    window->Show();
    // Ownership passes to the caller.
    return window.release();
}

// Entry order is the kind number. Entry 0 is the 2-D view, whose Create is null.
const TViewCommand Commands[] = {
    {"AView2D", "View &2D", "View 2D", "Create2DMenu", "View2DBtn", "2D", "view2d", nullptr,
     &TMainForm::AView2D, &TMainForm::Create2DMenu, &TMainForm::View2DBtn},
    {"AView3D", "View &3D", "View 3D", "Create3DMenu", "View3DBtn", "3D", "view3d", NewView3D,
     &TMainForm::AView3D, &TMainForm::Create3DMenu, &TMainForm::View3DBtn},
    {"AProfile", "&Profile", "View profile", "ProfileMenu", "ProfileBtn", "Profile", "profile",
     NewProfileWindow, &TMainForm::AProfile, &TMainForm::ProfileMenu, &TMainForm::ProfileBtn},
    {"AHeightsDistribution", "&Heights distribution", "Height distribution", "HeightsDistributionMenu",
     "HeightsBtn", "Heights", "heights", NewAnalysisWindow<THeightsForm>,
     &TMainForm::AHeightsDistribution, &TMainForm::HeightsDistributionMenu, &TMainForm::HeightsBtn},
    {"AAngleAnalysis", "&Angle analysis", "Angle analysis", "HistogramMenu", "HistogramBtn", "Angles",
     "angles", NewAnalysisWindow<TAngleAnalysis>, &TMainForm::AAngleAnalysis, &TMainForm::HistogramMenu,
     &TMainForm::HistogramBtn},
    {"ASurfaceInfo", "Surface &Info", "SPM info", "StatisticMenu", "StatisticBtn", "Info", "info",
     NewAnalysisWindow<TInfoSPMForm>, &TMainForm::ASurfaceInfo, &TMainForm::StatisticMenu,
     &TMainForm::StatisticBtn},
};
// Adding a kind to one table but not the other stops the build here.
static_assert(std::size(Commands) == std::size(StepWindowKinds), "every kind has its entry in both tables");

}  // namespace

std::span<const TViewCommand> ViewCommands() { return Commands; }
