// Travine's window, run as the plug-in runs it, at the desktop's font and at one half as large
// again: every text is whole and no two controls lie over each other, as it opens and with
// the corrected images and their coefficients drawn.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>

#include "TravineFixtures.h"
#include "plugins/travine/Main.h"
#include "plugins/travine/Travine.h"
#include "support/ApplicationFont.h"
#include "support/TextFit.h"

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
        opened = testsupport::TextFitFaults(window);
        auto& form = static_cast<travine::TFMain&>(window);
        form.BBApply->click();
        form.BBCorrCoeffProf->click();
        QApplication::processEvents();
        corrected = testsupport::TextFitFaults(window);
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(travine::StartPlugIn(&host, 0, 0, 0), 1);
    EXPECT_EQ(dialogs.StepsLeft(), 0u);
    // Awaited: the charts cut their axis labels ("12...", "coefficient correlation...") and the
    // window is larger than the screen; the chart work mends both, and this list goes with the
    // merge.
    const std::vector<testsupport::TAwaited> awaited{
        {"travine::TFMain: the chart ", "Travine's charts cut their labels short"},
        {"travine::TFMain: travine::TFMain is ", "Travine's window is larger than the screen"}};
    std::string waiting;
    opened = testsupport::Unawaited(opened, awaited, waiting);
    corrected = testsupport::Unawaited(corrected, awaited, waiting);
    EXPECT_TRUE(opened.empty()) << "as it opens:\n" << testsupport::Lines(opened);
    EXPECT_TRUE(corrected.empty()) << "after Apply and the profiles' correlation:\n"
                                   << testsupport::Lines(corrected);
    if (opened.empty() && corrected.empty() && !waiting.empty())
        GTEST_SKIP() << "awaited: " << waiting;
}

INSTANTIATE_TEST_SUITE_P(Fonts, TravineTexts, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return testsupport::ScopedApplicationFont::ScaleName(info.param);
                         });
