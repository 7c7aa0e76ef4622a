#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <string>
#include <vector>

#include "data/ObjectFile.h"
#include "platform/gui/ScreenFit.h"
#include "tools/Select.h"
#include "tools/ViewToolFixture.h"
#include "tools/ToolWidgets.h"
#include "tools/ViewTool.h"
#include "support/ApplicationFont.h"
#include "support/TextFit.h"

using processing::TSegment;
using viewtools::FlushDeletes;
using viewtools::Ramp;
using viewtools::Type;
using viewtools::Pixels;

namespace {



class SelectTest : public viewtools::ToolTest {
protected:
    // Opens a 40 × 30 ramp through the main window and the Cut command on it.
    TSelectForm* CutOnRamp()
    {
        source = OpenFile(OneChannel(40, 30, Ramp));
        if (!source)
            return nullptr;
        view = ViewOf(*source, 0);
        clean = Pixels(*view->Image->Background());
        main->RectBtnClick();
        return dynamic_cast<TSelectForm*>(source->CropTool);
    }
    std::vector<std::string> StepNames() const { return toolsfixture::Items(main->cbObjectStep); }

    TObjectSPM* source = nullptr;
    TView2DForm* view = nullptr;
    std::vector<platform::TColor> clean;
};

}  // namespace

TEST_F(SelectTest, CutOpensTheToolAndTypedCornersCutANewStep)
{
    TSelectForm* tool = CutOnRamp();
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->windowTitle().toStdString(), "Select");
    // The design's size, widened where the title needs more room in a title bar ("S... t").
    EXPECT_EQ(tool->size(), QSize(std::max(145, platform::TitleBarWidth(*tool)), 99));
    EXPECT_GT(platform::TitleBarWidth(*tool), 145);
    EXPECT_EQ(tool->Mode, 2);
    EXPECT_EQ(tool->ToolMode(), 2);
    EXPECT_EQ(tool->Corners(), (TSegment{0, 0, 39, 29}));
    EXPECT_EQ(tool->LimitWidth, 40);
    EXPECT_EQ(tool->LimitHeight, 30);
    EXPECT_EQ(tool->pos(), view->mapToGlobal(QPoint(view->width(), 0)));
    EXPECT_EQ(tool->View, view);
    EXPECT_TRUE(HoldsViewHooks(view, tool));
    EXPECT_EQ(tool->focusWidget(), tool->x1Edit);
    EXPECT_NE(Pixels(*view->Image->Background()), clean) << "the rectangle is drawn";

    Type(tool->x1Edit, "24");
    Type(tool->y1Edit, "19");
    Type(tool->x2Edit, "5");
    Type(tool->y2Edit, "8");
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(tool->Corners(), (TSegment{24, 19, 5, 8}));
    tool->btOKClick();
    EXPECT_EQ(tool->Result, 1);
    EXPECT_EQ(source->CropTool, nullptr);
    EXPECT_EQ(source->Selection, (TRect32{5, 8, 24, 19}));
    EXPECT_EQ(StepNames(), (std::vector<std::string>{"1. Load", "2. Copy rectangle [5;8]-[24;19]"}));
    TObjectSPM* cut = main->CurrentStep();
    ASSERT_NE(cut, source);
    TSPMData* ch = cut->SurfaceData->Channel(0);
    ASSERT_TRUE(ch);
    EXPECT_EQ(ch->Header.Width, 20);
    EXPECT_EQ(ch->Header.Height, 12);
    const std::vector<std::int32_t> values = datafixtures::Values(*ch);
    EXPECT_EQ(values.front(), Ramp(8, 5));
    EXPECT_EQ(values.back(), Ramp(19, 24));
    EXPECT_EQ(cut->ProfileSegment, (TRect32{0, 0, 19, 11}));
    FlushDeletes();
    EXPECT_FALSE(HoldsViewHooks(view, tool));
    EXPECT_EQ(Pixels(*view->Image->Background()), clean) << "the rectangle is gone";
}

TEST_F(SelectTest, RefusesCornersOffTheGridOntoTheOtherCornerOrNotWhole)
{
    TSelectForm* tool = CutOnRamp();
    ASSERT_TRUE(tool);
    Type(tool->y1Edit, "29"); // (0, 29) – (39, 29): both corners on the last row
    ASSERT_EQ(tool->Corners(), (TSegment{0, 29, 39, 29}));
    const struct {
        TToolEdit* Box;
        const char* Text;
        const char* Message;
    } refused[] = {
        {tool->x2Edit, "40", "Value limit 0 - 39"},
        {tool->y2Edit, "30", "Value limit 0 - 29"},
        {tool->x2Edit, "0", "Value limit 0 - 39"},  // onto the first corner
        {tool->x1Edit, "39", "Value limit 0 - 39"}, // onto the second
        {tool->x1Edit, "1.5", "Value limit 0 - 39"},
        {tool->y1Edit, "", "Value limit 0 - 29"},
    };
    for (const auto& r : refused) {
        messages.Clear();
        const std::string before = r.Box->Text();
        Type(r.Box, r.Text);
        ASSERT_EQ(messages.Texts(), std::vector<std::string>{r.Message}) << r.Text;
        EXPECT_EQ(messages.Recorded()[0].Caption, "Error input");
        EXPECT_EQ(r.Box->Text(), before);
        EXPECT_EQ(tool->focusWidget(), r.Box);
        EXPECT_EQ(tool->Corners(), (TSegment{0, 29, 39, 29}));
    }
    // Another row makes the same column fine.
    messages.Clear();
    Type(tool->y1Edit, "3");
    Type(tool->x2Edit, "0");
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(tool->Corners(), (TSegment{0, 3, 0, 29}));
}

TEST_F(SelectTest, ANewRectangleDraggedUpAndLeftCutsAsItsOrderedTwin)
{
    TSelectForm* tool = CutOnRamp();
    ASSERT_TRUE(tool);
    TZtImage* image = view->Image;
    // A press away from both corners starts a new rectangle; its first move leaves the grid
    // on the left and above, which puts the second corner on the grid's edge.
    QTest::mousePress(image, Qt::LeftButton, {}, PixelOf(view, 30, 20));
    QTest::mouseMove(image, PixelOf(view, -5, -7));
    EXPECT_EQ(tool->Corners(), (TSegment{30, 20, 0, 0}));
    QTest::mouseMove(image, PixelOf(view, 12, 9));
    QTest::mouseRelease(image, Qt::LeftButton, {}, PixelOf(view, 12, 9));
    EXPECT_EQ(tool->Corners(), (TSegment{30, 20, 12, 9}));
    EXPECT_EQ((std::vector<std::string>{tool->x1Edit->Text(), tool->y1Edit->Text(),
                                        tool->x2Edit->Text(), tool->y2Edit->Text()}),
              (std::vector<std::string>{"30", "20", "12", "9"}));
    // A press within 4 pixels of a corner moves that corner.
    QTest::mousePress(image, Qt::LeftButton, {}, PixelOf(view, 12, 9) + QPoint(2, -2));
    QTest::mouseMove(image, PixelOf(view, 10, 9));
    QTest::mouseRelease(image, Qt::LeftButton, {}, PixelOf(view, 10, 9));
    EXPECT_EQ(tool->Corners(), (TSegment{30, 20, 10, 9}));
    // Moves without the button do nothing.
    QTest::mouseMove(image, PixelOf(view, 2, 2));
    EXPECT_EQ(tool->Corners(), (TSegment{30, 20, 10, 9}));

    tool->btOKClick();
    EXPECT_EQ(StepNames().back(), "2. Copy rectangle [10;9]-[30;20]");
    EXPECT_EQ(main->CurrentStep()->SurfaceData->Channel(0)->Header.Width, 21);
}

TEST_F(SelectTest, CancelEscAndTheViewsEndCloseTheToolWithoutAStep)
{
    TSelectForm* tool = CutOnRamp();
    ASSERT_TRUE(tool);
    main->RectBtnClick(); // a second Cut focuses the open tool
    EXPECT_EQ(source->CropTool, tool);
    tool->btCancelClick();
    EXPECT_EQ(tool->Result, 2);
    EXPECT_EQ(source->CropTool, nullptr);
    FlushDeletes();
    EXPECT_EQ(Pixels(*view->Image->Background()), clean);
    EXPECT_FALSE(view->OnToolChange);
    EXPECT_FALSE(view->Image->OnMouseDown);

    main->RectBtnClick();
    tool = dynamic_cast<TSelectForm*>(source->CropTool);
    ASSERT_TRUE(tool);
    QTest::keyClick(tool->x2Edit, Qt::Key_Escape);
    EXPECT_EQ(source->CropTool, nullptr);
    FlushDeletes();
    EXPECT_EQ(Pixels(*view->Image->Background()), clean);

    main->RectBtnClick();
    tool = dynamic_cast<TSelectForm*>(source->CropTool);
    ASSERT_TRUE(tool);
    view->CloseWindow(); // the view goes: the tool lets it go and cancels
    EXPECT_EQ(source->CropTool, nullptr);
    EXPECT_EQ(tool->Result, 2);
    FlushDeletes();
    EXPECT_EQ(StepNames(), std::vector<std::string>{"1. Load"});
    EXPECT_TRUE(messages.Texts().empty());
}

// Cut from the tool button, then the keys as a user types them: the tool's window takes them
// in its first box (they once reached the view, and Esc closed the view with the tool); Esc
// ends the tool without a step and leaves the view open with the keys back in it. Run on the
// X display too, where no window takes the keys unless the program gives them.
TEST_F(SelectTest, TheToolTakesTheKeysInItsFirstBoxAndEscClosesItAlone)
{
    source = OpenFile(OneChannel(40, 30, Ramp));
    ASSERT_TRUE(source);
    view = ViewOf(*source, 0);
    const auto keys = [] { return QApplication::focusWidget(); };
    const auto activeIs = [](QWidget* w) {
        return QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
    };
    main->activateWindow();
    ASSERT_TRUE(activeIs(main.get()));
    QTest::mouseClick(main->RectBtn, Qt::LeftButton);
    auto* tool = dynamic_cast<TSelectForm*>(source->CropTool);
    ASSERT_TRUE(tool);
    ASSERT_TRUE(activeIs(tool));
    ASSERT_EQ(keys(), tool->x1Edit);
    QTest::keyClicks(keys(), "12"); // in place of the "0" it showed
    QTest::keyClick(keys(), Qt::Key_Return);
    EXPECT_EQ(tool->x1Edit->Text(), "12");
    EXPECT_EQ(tool->X1, 12);
    EXPECT_EQ(keys(), tool->y1Edit);

    QTest::keyClick(keys(), Qt::Key_Escape);
    EXPECT_EQ(source->CropTool, nullptr);
    FlushDeletes();
    EXPECT_EQ(ViewOf(*source, 0), view);
    EXPECT_EQ(StepNames(), std::vector<std::string>{"1. Load"});
    ASSERT_TRUE(activeIs(main.get()));
    ASSERT_NE(main->MdiArea->activeSubWindow(), nullptr);
    EXPECT_EQ(main->MdiArea->activeSubWindow()->widget(), view);
    ASSERT_NE(keys(), nullptr);
    EXPECT_TRUE(view->isAncestorOf(keys()) || keys() == view);
}

TEST_F(SelectTest, ClosingTheFileWithTheToolOpenLeavesNothingBound)
{
    TSelectForm* tool = CutOnRamp();
    ASSERT_TRUE(tool);
    main->sbCloseFileClick();
    FlushDeletes();
    EXPECT_TRUE(main->MdiArea->subWindowList().isEmpty());
    EXPECT_EQ(main->CurrentStep(), nullptr);
}

// At the desktop's font and at one half as large again, every coordinate box keeps its row and
// its column: each "x ="/"y =" label stands on its box's row just before it, Start and End
// head their columns, and the y row lies under the x row (the fitting once put End's "x =" on
// the y row and End's y box on a third row).
TEST_F(SelectTest, AtLargerFontsEachCoordinateKeepsItsLabelItsRowAndItsColumn)
{
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        const testsupport::ScopedApplicationFont font(testsupport::ScopedApplicationFont::Desktop(scale));
        TSelectForm* tool = CutOnRamp();
        ASSERT_TRUE(tool);
        tool->show();
        QApplication::processEvents();
        const struct {
            QWidget* label;
            QWidget* box;
        } rows[] = {{tool->Label3, tool->x1Edit}, {tool->Label4, tool->y1Edit}, {tool->Label5, tool->x2Edit},
                    {tool->Label6, tool->y2Edit}};
        for (const auto& row : rows) {
            const QRect label = row.label->geometry(), box = row.box->geometry();
            EXPECT_TRUE(label.top() <= box.bottom() && box.top() <= label.bottom())
                << row.label->objectName().toStdString() << " off the row of " << row.box->objectName().toStdString();
            EXPECT_LE(label.right(), box.left()) << row.label->objectName().toStdString();
            EXPECT_GE(label.width(), row.label->sizeHint().width()) << row.label->objectName().toStdString();
        }
        // The End label's column holds End's boxes, right of Start's.
        EXPECT_GT(tool->Label5->geometry().left(), tool->x1Edit->geometry().right());
        EXPECT_EQ(tool->x1Edit->y(), tool->x2Edit->y());
        EXPECT_EQ(tool->y1Edit->y(), tool->y2Edit->y());
        EXPECT_EQ(tool->x1Edit->x(), tool->y1Edit->x());
        EXPECT_EQ(tool->x2Edit->x(), tool->y2Edit->x());
        EXPECT_GT(tool->y1Edit->y(), tool->x1Edit->geometry().bottom());
        for (auto [head, box] : {std::pair{tool->Label1, tool->x1Edit}, std::pair{tool->Label2, tool->x2Edit}}) {
            EXPECT_LE(head->geometry().bottom(), box->geometry().top());
            EXPECT_TRUE(head->geometry().left() <= box->geometry().right() && box->geometry().left() <= head->geometry().right());
        }
        const auto faults = testsupport::TextFitFaults(*tool);
        EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
        tool->btCancel->click();
        FlushDeletes();
    }
}
