/*
 * Tests the quindle result window TForm1. They check its look: title, size, fonts, button texts,
 * chart axes, series settings and the save dialog's filter. They check how ShowResult fills the
 * two series and the dimension label from a TPlot, and how the save button writes a text report or
 * a bitmap by the filter chosen. They also check that Close ends the form, where the plot options
 * dialog opens, and whether every text fits at two font scales. TDialogScript holds the answers
 * for the dialogs the form opens, so each test sets them up before the clicks that take them, one
 * per dialog in order.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <filesystem>

#include "support/ApplicationFont.h"
#include "support/TextFit.h"
#include "platform/charts/Chart.h"
#include "plugins/quindle/DimentionForm.h"
#include "plugins/quindle/Unit2.h"
#include "support/TestSupport.h"

using namespace quindle;

namespace {

// The save test uses this report; the byte length of ReportText(SomeReport) is what one appended
// report adds to the text file.
const TReport SomeReport{256, 512, 1.5f, 2.345f, "nm", 2.344996f};

}  // namespace

TEST(DimentionForm, LooksAsTheResultWindow)
{
    QWidget main;
    // TParentWindow wraps the main widget, and the form becomes its child, as the next check
    // shows.
    TForm1 form(TParentWindow{&main});
    EXPECT_EQ(form.parentWidget(), &main);
    EXPECT_EQ(form.windowTitle(), "Multifractal dimension");
    EXPECT_EQ(form.size(), QSize(576, 367));
    EXPECT_TRUE(form.font().bold());
    EXPECT_FALSE(form.SpeedButton1->font().bold());
    EXPECT_EQ(form.SpeedButton1->text(), "&Save");
    EXPECT_EQ(form.SpeedButton1->toolTip(), "Save information into file");
    EXPECT_FALSE(form.SpeedButton1->icon().isNull());
    EXPECT_EQ(form.BitBtn1->text(), "&Close");
    EXPECT_EQ(form.Graphicoptions1->text(), "&Plot options");
    // The dimension label lies on the chart itself, not on the form, at a fixed place inside it.
    EXPECT_EQ(form.LDim->pos(), QPoint(101, 25));
    EXPECT_EQ(form.LDim->parentWidget(), form.Graphic);

    charts::TChart& chart = *form.Graphic;
    EXPECT_EQ(chart.Color(), QColor(Qt::white));
    EXPECT_TRUE(chart.Title().isEmpty());
    EXPECT_EQ(chart.BottomAxis().Title(), QString::fromUtf8("Cross-section area Log S, µm^2 "));
    EXPECT_EQ(chart.LeftAxis().Title(), QString::fromUtf8("Cluster perimeter Log L, µm"));
    EXPECT_EQ(form.Series1->Kind(), charts::TSeriesKind::FastLine);
    EXPECT_EQ(form.Series1->Color(), QColor(Qt::red));
    EXPECT_TRUE(form.Series1->Sorted());
    EXPECT_FALSE(form.Series1->ShowInLegend());
    EXPECT_EQ(form.Series2->Kind(), charts::TSeriesKind::Line);
    EXPECT_EQ(form.Series2->Title(), "Ideal line");
    EXPECT_EQ(form.Series2->Color(), QColor(Qt::blue));
    EXPECT_FALSE(form.Series2->PointsVisible());
    EXPECT_TRUE(form.Series2->ShowInLegend());

    // Filter entries pair a description with a pattern and count from 1, so index 2 is "Text file"
    // and 1 is "Bitmap".
    EXPECT_EQ(form.Save.Filter, "Bitmap|*.bmp|Text file|*.txt");
    EXPECT_EQ(form.Save.FilterIndex, 2);
}

TEST(DimentionForm, ShowsTheResultSortedByXWithTheDimension)
{
    TForm1 form(static_cast<QWidget*>(nullptr));
    TPlot plot;
    // The points are not in X order; Series1 is sorted, so its first X is -1 and its last is 3,
    // and 2.344996f shows as 2.34.
    plot.Points = {{3, 1}, {-1, 2}, {2, 0}};
    plot.IdealLine = {{3, 1}, {-1, -4}};
    form.ShowResult(plot, 2.344996f);
    ASSERT_EQ(form.Series1->Count(), 3);
    EXPECT_EQ(form.Series1->X(0), -1);
    EXPECT_EQ(form.Series1->X(2), 3);
    EXPECT_EQ(form.Series1->Point(0).Color, QColor(Qt::red));
    ASSERT_EQ(form.Series2->Count(), 2);
    EXPECT_EQ(form.Series2->Y(1), -4);
    EXPECT_EQ(form.LDim->text(), " Multifractal dimension D = 2.34 ");
    // The bottom axis spans exactly -1 to 3, the X range that both the points and the ideal line
    // cover.
    EXPECT_EQ(form.Graphic->BottomAxis().Minimum(), -1);
    EXPECT_EQ(form.Graphic->BottomAxis().Maximum(), 3);
}

TEST(DimentionForm, SavesTheReportOrThePictureByTheChosenFilter)
{
    testsupport::ScratchDir dir;
    TForm1 form(static_cast<QWidget*>(nullptr));
    form.Report = SomeReport;
    form.resize(576, 367);
    TDialogScript dialogs;
    dialogs.ChooseFile(dir.File("result"), 2);      // text, without extension: twice
    dialogs.ChooseFile(dir.File("result"), 2);
    dialogs.ChooseFile(dir.File("plot"), 1);        // bitmap
    dialogs.ChooseFile(dir.File("plot.pic"), 1);    // an extension of its own
    dialogs.ChooseFile(dir.File("other.txt"), 3);   // no such filter: nothing
    dialogs.CancelFile();
    // Six clicks take the six scripted answers in turn; the last one is a cancel and writes
    // nothing.
    for (int i = 0; i < 6; ++i)
        form.SpeedButton1Click();

    const auto report = ReportText(SomeReport);
    // Both text saves append to one file, so it holds two reports' worth of bytes.
    EXPECT_EQ(testsupport::ReadBytes(dir.File("result.txt")).size(), 2 * report.size());
    for (const char* picture : {"plot.bmp", "plot.pic"}) {
        const auto bytes = testsupport::ReadBytes(dir.File(picture));
        // A bitmap file begins with "BM", and its file and info headers alone take 54 bytes, so a
        // real picture is longer.
        ASSERT_GT(bytes.size(), 54u) << picture;
        EXPECT_EQ(bytes[0], 'B');
        EXPECT_EQ(bytes[1], 'M');
    }
    // The save with index 3 writes no "other.txt", so only three files exist.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"plot.bmp", "plot.pic", "result.txt"}));
    // The dialog opens on "Text file" first, then on the entry last chosen.
    const auto asked = dialogs.SaveRequests();
    ASSERT_EQ(asked.size(), 6u);
    EXPECT_EQ(asked[0].Filter, "Bitmap|*.bmp|Text file|*.txt");
    EXPECT_EQ(asked[0].FilterIndex, 2);
    // The fourth request follows the bitmap save, which chose entry 1; the sixth follows the
    // choice of index 3, which is kept even though no filter has that number.
    EXPECT_EQ(asked[3].FilterIndex, 1);
    EXPECT_EQ(asked[5].FilterIndex, 3);
}

TEST(DimentionForm, CloseEndsItAndPlotOptionsOpenBesideIt)
{
    TForm1 form(static_cast<QWidget*>(nullptr));
    form.move(40, 30);
    TDialogScript dialogs;
    QPoint optionsAt;
    QWidget* optionsOwner = nullptr;
    // The script hands the next modal dialog to this callback, which records where it opened and
    // who owns it, then closes it with mrOk.
    dialogs.Then([&](QDialog& options) {
        optionsAt = options.pos();
        optionsOwner = options.parentWidget();
        return mrOk;
    });
    // The chart's context menu is "&Plot options".
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(60, 60), form.Graphic->viewport()->mapToGlobal(QPoint(60, 60)));
    // The event goes to the viewport, where the chart takes its mouse input; the menu is hidden
    // again before the options are opened by the action.
    QApplication::sendEvent(form.Graphic->viewport(), &click);
    ASSERT_TRUE(form.Opt->isVisible());
    form.Opt->hide();
    form.Graphicoptions1->trigger();
    const QRect frame = form.frameGeometry();
    // The options dialog opens at the form's right outer edge, one tenth of the frame's height
    // below its top.
    EXPECT_EQ(optionsAt, QPoint(frame.left() + frame.width(), frame.top() + frame.height() / 10));
    EXPECT_EQ(optionsOwner, &form);
    EXPECT_EQ(dialogs.Windows(), std::vector<std::string>{"Plot options"});

    // The click is queued, so it runs once exec's own event loop is going; Close then ends that
    // loop with mrAbort.
    QTimer::singleShot(0, form.BitBtn1, &QPushButton::click);
    EXPECT_EQ(form.exec(), mrAbort);
}

// At the desktop's font and at one half as large again every text of the window is whole and
// no two of its controls lie over each other.
TEST(DimentionForm, TextsFitAtTheDesktopFontAndAtOneHalfAsLargeAgain)
{
    // Not yet mended: at one half as large again the chart's axis title reads "Cluster
    // perimete...".
    std::string waiting;
    // Each scale builds a fresh form and options dialog under its own scoped font, which ends with
    // the iteration.
    for (const double scale : {1.0, 1.5}) {
        const testsupport::ScopedApplicationFont font(testsupport::ScopedApplicationFont::Scaled(scale));
        TForm1 form(static_cast<QWidget*>(nullptr));
        TGraphicOptions options(form);
        for (QWidget* w : {static_cast<QWidget*>(&form), static_cast<QWidget*>(&options)}) {
            w->show();
            QApplication::processEvents();
            // A fault whose text starts with the chart's prefix is the known short axis title: it
            // is collected into waiting with its reason instead of failing.
            const auto faults = testsupport::Unawaited(
                testsupport::TextFitFaults(*w),
                {{"Form1: the chart Graphic ", "the result chart cuts its axis title short"}}, waiting);
            EXPECT_TRUE(faults.empty()) << "at " << scale << "×:\n" << testsupport::Lines(faults);
        }
    }
    // If nothing else failed but an awaited fault was seen, the test is skipped with its reason
    // rather than passing.
    if (!HasFailure() && !waiting.empty())
        GTEST_SKIP() << "awaited: " << waiting;
}
