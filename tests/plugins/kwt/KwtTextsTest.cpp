// Kwt's analysis window, opened as a start opens it in the workspace, at the desktop's font
// and at one half as large again: every text, of the controls and of the charts, is whole, no
// two controls lie over each other, and the window lies inside the workspace (its charts
// scroll where it cannot hold them).

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "KwtFixtures.h"
#include "plugins/kwt/KWTAnalysis.h"
#include "plugins/kwt/Kwt.h"
#include "support/ApplicationFont.h"
#include "support/TextFit.h"
#include "support/ChartTexts.h"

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
    auto faults = testsupport::TextFitFaults(*window);
    const QWidget* charts = window->findChild<QWidget*>("ChartsPanel");
    ASSERT_TRUE(charts);
    for (const std::string& f : testsupport::TextFitFaults(*charts))
        faults.push_back(f);
    for (const std::string& f : testsupport::ChartTextFaults(*window))
        faults.push_back(f);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    const QMdiSubWindow* child = workspace->subWindowList()[0];
    EXPECT_TRUE(workspace->viewport()->rect().contains(child->geometry()))
        << child->width() << "×" << child->height() << " in a workspace of "
        << workspace->viewport()->width() << "×" << workspace->viewport()->height();
    kwt::StopPlugIn();
}

INSTANTIATE_TEST_SUITE_P(Fonts, KwtTexts, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return testsupport::ScopedApplicationFont::ScaleName(info.param);
                         });
