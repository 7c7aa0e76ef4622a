// Travine's window, run as the plug-in runs it, at the desktop's font and at one half as large
// again: every text, of the controls and of the charts, is whole and no two controls lie over
// each other, as it opens and with the corrected images and their coefficients drawn; and the
// window lies on the screen's available area (it scrolls where it cannot hold its charts).

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "TravineFixtures.h"
#include "platform/charts/ChartSeries.h"
#include "plugins/travine/Main.h"
#include "plugins/travine/Travine.h"
#include "support/ApplicationFont.h"
#include "support/TextFit.h"
#include "support/ChartTexts.h"

namespace {

std::vector<std::string> Faults(const QWidget& window)
{
    auto faults = testsupport::TextFitFaults(window);
    if (const QWidget* panel = window.findChild<QWidget*>("PMain"))
        for (const std::string& f : testsupport::TextFitFaults(*panel))
            faults.push_back(f);
    else
        faults.push_back("no panel PMain");
    for (const std::string& f : testsupport::ChartTextFaults(window))
        faults.push_back(f);
    if (const std::string off = testsupport::OffTheScreen(window); !off.empty())
        faults.push_back(off);
    return faults;
}

} // namespace

class TravineTexts : public ::testing::TestWithParam<double> {};

TEST_P(TravineTexts, TheWindowKeepsItsTextsWholeAndItsControlsApart)
{
    const testsupport::ScopedApplicationFont font(testsupport::ScopedApplicationFont::Scaled(GetParam()));
    plugintest::FakePlugInHost host;
    travinetest::TwoImages(host, 64, 48);
    plugindialogs::TDialogScript dialogs;
    std::vector<std::string> opened, corrected;
    dialogs.Then([&](QDialog& window) {
        window.show();
        QApplication::processEvents();
        opened = Faults(window);
        auto& form = static_cast<travine::TFMain&>(window);
        form.BBApply->click();
        form.BBCorrCoeffProf->click();
        // The charts' new ranges reach the layouts level by level: a few rounds of events.
        const QDeadlineTimer deadline(2000);
        do {
            QApplication::processEvents();
            corrected = Faults(window);
        } while (!corrected.empty() && !deadline.hasExpired());
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(travine::StartPlugIn(&host, 0, 0, 0), 1);
    EXPECT_EQ(dialogs.StepsLeft(), 0u);
    EXPECT_TRUE(opened.empty()) << "as it opens:\n" << testsupport::Lines(opened);
    EXPECT_TRUE(corrected.empty()) << "after Apply and the profiles' correlation:\n"
                                   << testsupport::Lines(corrected);
}

// At one half as large again the window cannot show everything at once: the user drags the
// scroll bars to their ends, sees "Profiles correlation" whole and clicks it.
TEST(TravineTexts, TheProfilesCorrelationCanBeReachedAndClicked)
{
    const testsupport::ScopedApplicationFont font(testsupport::ScopedApplicationFont::Scaled(1.5));
    plugintest::FakePlugInHost host;
    travinetest::TwoImages(host, 64, 48);
    plugindialogs::TDialogScript dialogs;
    dialogs.Then([&](QDialog& window) {
        window.show();
        QApplication::processEvents();
        auto& form = static_cast<travine::TFMain&>(window);
        auto* area = window.findChild<QScrollArea*>();
        EXPECT_TRUE(area);
        if (!area)
            return int(QDialog::Rejected);
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            bar->setValue(bar->maximum());
        QApplication::processEvents();
        QPushButton* button = form.BBCorrCoeffProf;
        const QRect shown(button->mapTo(area->viewport(), QPoint(0, 0)), button->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << shown.x() << "," << shown.y() << " in " << area->viewport()->width() << "×"
            << area->viewport()->height();
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(form.STStatus->text(), "Status - searching is finished");
        EXPECT_GT(form.SeriesCorrCoeffX->Count(), 0);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(travine::StartPlugIn(&host, 0, 0, 0), 1);
    EXPECT_EQ(dialogs.StepsLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TravineTexts, ::testing::ValuesIn(testsupport::FontScales),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return testsupport::ScopedApplicationFont::ScaleName(info.param);
                         });
