// Kwt's analysis window, opened as a start opens it in the workspace, at the desktop's font
// and at one half as large again: every text, of the controls and of the charts, is whole, no
// two controls lie over each other, and the window lies inside the workspace (its charts
// scroll where it cannot hold them, and are wholly in sight where it can).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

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
    // Where the workspace holds the size the window asks for (at the desktop's font), it
    // opens at that size: every text of its charts, the legends' entries included, in sight.
    const QSize wish = child->sizeHint();
    if (wish.width() <= workspace->viewport()->width() && wish.height() <= workspace->viewport()->height()) {
        const auto hidden = testsupport::ChartTextsOutOfSight(*window);
        EXPECT_TRUE(hidden.empty()) << testsupport::Lines(hidden);
    } else {
        EXPECT_NE(GetParam(), 1.0) << "the window asks for more than the workspace at the desktop's font";
    }
    kwt::StopPlugIn();
}

// A main window without a workspace gets the window as one of its own: at a font so large
// that its charts need more than the screen, it opens on the screen's available area and
// its charts scroll, every text whole.
TEST(KwtTexts, AWindowOfItsOwnOpensNoLargerThanTheScreen)
{
    const testsupport::ScopedApplicationFont font(testsupport::ScopedApplicationFont::Scaled(2.5));
    plugintest::FakePlugInHost host;
    kwttest::Sweeps(host, 40, {20, 5, 39});
    plugindialogs::TDialogScript dialogs;
    EXPECT_EQ(kwt::StartPlugIn(&host, 7, 0, 3), 0);
    auto* window = host.Window.findChild<kwt::TFKWTAnalysis*>();
    ASSERT_TRUE(window);
    ASSERT_TRUE(window->isWindow());
    const QWidget* charts = window->findChild<QWidget*>("ChartsPanel");
    ASSERT_TRUE(charts);
    std::vector<std::string> faults;
    const QDeadlineTimer deadline(2000);
    do {
        QApplication::processEvents();
        faults = testsupport::ChartTextFaults(*window);
        if (const std::string off = testsupport::OffTheScreen(*window); !off.empty())
            faults.push_back(off);
    } while (!faults.empty() && !deadline.hasExpired());
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    // The charts ask for more than the screen holds: they scroll.
    const QSize room = window->screen()->availableGeometry().size();
    EXPECT_TRUE(charts->height() > room.height() || charts->width() > room.width())
        << charts->width() << "×" << charts->height();
    kwt::StopPlugIn();
}

INSTANTIATE_TEST_SUITE_P(Fonts, KwtTexts, ::testing::ValuesIn(testsupport::FontScales),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return testsupport::ScopedApplicationFont::ScaleName(info.param);
                         });
