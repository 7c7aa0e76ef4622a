// Every window and dialog of the program at the desktop's font and at a font half as large
// again: each label's, check box's and button's text fits inside its own rectangle as Qt
// measures it, no two visible controls lie over each other (but those that the windows stack
// on purpose), controls keep the rows and columns they were placed in, drawn texts lie inside
// their pictures and no window is larger than the screen.

#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/About.h"
#include "app/ImportBitmap.h"
#include "app/LinkData.h"
#include "app/OptionsForm.h"
#include "app/SelectMatrix.h"
#include "app/SelectMode.h"
#include "support/ApplicationFont.h"
#include "support/DialogEntries.h"
#include "support/TextFit.h"
#include "tools/Arithmetics.h"
#include "tools/CalibrateLengthForm.h"
#include "tools/Flat.h"
#include "tools/SelectOneMatrix.h"
#include "tools/ToolsFixture.h"
#include "views/Progress.h"
#include "views/ViewLayout.h"

namespace {

using testsupport::IsPair;
using testsupport::Lines;

// Controls that the windows place over another on purpose.
bool Stacked(const QWidget& a, const QWidget& b)
{
    // The heights window's marker bar stands on its picture, between the two charts.
    if (IsPair(a, b, "Image", "tbMarker"))
        return true;
    // The profile window's coordinates pane and its button lie over the corner of its graph.
    if (IsPair(a, b, "Image", "CoordinatesPanel") || IsPair(a, b, "Image", "btCoordinates"))
        return true;
    return false;
}

class FormTextsTest : public appfixture::MainWindowTest, public ::testing::WithParamInterface<double> {
protected:
    FormTextsTest() : font_(std::make_unique<testsupport::ScopedApplicationFont>(testsupport::ScopedApplicationFont::Scaled(GetParam())))
    {
        // The main window of the fixture was made at the desktop's font: make it again at
        // the font of the test.
        Restart();
    }
    ~FormTextsTest() override
    {
        main.reset();
        QApplication::processEvents();
        font_.reset();
    }

    //! Shows the window and adds its faults to the list.
    void Check(QWidget& window)
    {
        window.show();
        QApplication::processEvents();
        for (const std::string& fault : testsupport::TextFitFaults(window, Stacked))
            faults.push_back(fault);
    }
    //! Checks every page of every tab control of the window in turn.
    void CheckPages(QWidget& window)
    {
        Check(window);
        for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
            const int shown = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                Check(window);
            }
            tabs->setCurrentIndex(shown);
        }
    }
    //! The step of a scan of two 16 × 12 channels, opened through the main window.
    TObjectSPM* OpenScan()
    {
        const auto ramp = [](int r, int c) { return r * 40 + c * 3; };
        dialogs.Choose(toolsfixture::WriteScan(dir.File("scan.spm"), 16, 12, {{0, ramp}, {2, ramp}}),
                       testsupport::OpenEntryFor(".spm"));
        main->OpenClick();
        return main->CurrentStep();
    }

    //! Expects no faults.
    void ExpectWhole() { EXPECT_TRUE(faults.empty()) << Lines(faults); }

    std::vector<std::string> faults;

private:
    std::unique_ptr<testsupport::ScopedApplicationFont> font_;
};

TEST_P(FormTextsTest, TheMainWindowTheViewLayoutPagesAndTheStepWindows)
{
    TObjectSPM* step = OpenScan();
    ASSERT_NE(step, nullptr);
    for (QAction* a : {main->AProfile, main->AHeightsDistribution, main->AAngleAnalysis, main->ASurfaceInfo})
        a->trigger();
    main->RectBtnClick();
    QApplication::processEvents();
    Check(*main);
    ASSERT_NE(ViewLayoutForm, nullptr);
    CheckPages(*ViewLayoutForm);
    const auto windows = main->Mdi()->subWindowList();
    EXPECT_GE(windows.size(), 5);
    for (QMdiSubWindow* window : windows)
        if (window->widget())
            Check(*window->widget());
    // The crop tool, a window of its own beside its view.
    auto* crop = dynamic_cast<QWidget*>(step->CropTool);
    ASSERT_NE(crop, nullptr);
    Check(*crop);
    ExpectWhole();
}

TEST_P(FormTextsTest, TheDialogs)
{
    TObjectSPM* step = OpenScan();
    ASSERT_NE(step, nullptr);
    TSurfaceData* data = step->SurfaceData.get();
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<TAboutForm>(main.get()));
    dialogs.push_back(std::make_unique<TFImpBMP>(main.get()));
    dialogs.push_back(std::make_unique<TOptionsForm>(main.get()));
    dialogs.push_back(std::make_unique<TLinkDataForm>(main.get(), data));
    ChannelSet result, offered{0, 2}, linked{0};
    TChannelNameTable names{};
    for (int k = 0; k < ChannelCount; ++k)
        std::memcpy(names[k], ChannelNames[k], sizeof names[k]);
    std::uint8_t chosen = 0;
    dialogs.push_back(std::make_unique<TSelectMatrixForm>(main.get(), result, names, offered, linked));
    dialogs.push_back(std::make_unique<TSelectModeForm>(main.get(), false, chosen, 2, linked));
    dialogs.push_back(std::make_unique<TArithmeticForm>(main.get()));
    dialogs.push_back(std::make_unique<TSelectOneMatrixForm>(main.get(), names, offered));
    dialogs.push_back(std::make_unique<TFCalibrateLength>(main.get()));
    long double a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
    dialogs.push_back(std::make_unique<TFlatteningForm>(main.get(), a, b, c, "Flattening by plane"));
    dialogs.push_back(std::make_unique<TFlatteningForm>(main.get(), a, b, c, d, e, f, "Flattening by paraboloid"));
    dialogs.push_back(std::make_unique<TProgressForm>(main.get()));
    for (auto& dialog : dialogs) {
        CheckPages(*dialog);
        dialog->hide();
    }
    ExpectWhole();
}

INSTANTIATE_TEST_SUITE_P(Fonts, FormTextsTest, ::testing::ValuesIn(testsupport::FontScales),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return testsupport::ScopedApplicationFont::ScaleName(info.param);
                         });

}  // namespace
