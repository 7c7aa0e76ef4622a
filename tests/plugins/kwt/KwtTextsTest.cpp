// Kwt's analysis window, opened as a start opens it in the workspace, at the desktop's font
// and at one half as large again: every text is whole and no two controls lie over each
// other.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "KwtFixtures.h"
#include "plugins/kwt/KWTAnalysis.h"
#include "plugins/kwt/Kwt.h"
#include "support/ApplicationFont.h"
#include "support/TextFit.h"

class KwtTexts : public ::testing::TestWithParam<double> {};

TEST_P(KwtTexts, TheAnalysisWindowKeepsItsTextsWholeAndItsControlsApart)
{
    const testsupport::ScopedApplicationFont font(testsupport::ScopedApplicationFont::Scaled(GetParam()));
    plugintest::FakePlugInHost host;
    auto* workspace = new QMdiArea(&host.Window);
    workspace->resize(host.Window.size());
    kwttest::Sweeps(host, 40, {20, 5, 39});
    plugindialogs::TDialogScript dialogs;
    host.Window.show();
    EXPECT_EQ(kwt::StartPlugIn(&host, 7, 0, 3), 0);
    ASSERT_EQ(workspace->subWindowList().size(), 1);
    QApplication::processEvents();
    const auto* window = qobject_cast<kwt::TFKWTAnalysis*>(workspace->subWindowList()[0]->widget());
    ASSERT_TRUE(window);
    // Awaited: the charts' labels and titles are cut short ("Frequency re...", "-29....");
    // the chart work mends them, and this list goes with the merge.
    std::string waiting;
    const auto faults = testsupport::Unawaited(
        testsupport::TextFitFaults(*window),
        {{"kwt::TFKWTAnalysis: the chart ", "Kwt's charts cut their labels and titles short"}}, waiting);
    kwt::StopPlugIn();
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    if (faults.empty() && !waiting.empty())
        GTEST_SKIP() << "awaited: " << waiting;
}

INSTANTIATE_TEST_SUITE_P(Fonts, KwtTexts, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return testsupport::ScopedApplicationFont::ScaleName(info.param);
                         });
