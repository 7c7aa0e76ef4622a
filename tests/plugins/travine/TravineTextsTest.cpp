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
    EXPECT_TRUE(opened.empty()) << "as it opens:\n" << testsupport::Lines(opened);
    EXPECT_TRUE(corrected.empty()) << "after Apply and the profiles' correlation:\n"
                                   << testsupport::Lines(corrected);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TravineTexts, ::testing::Values(1.0, 1.5),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return testsupport::ScopedApplicationFont::ScaleName(info.param);
                         });
