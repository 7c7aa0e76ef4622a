#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QSignalSpy>
#include <QTest>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QDeadlineTimer>
#include <cstring>
#include <sys/stat.h>
#include <limits>

#include "platform/charts/Chart.h"
#include "support/ScaledPictures.h"
#include "support/ChartTexts.h"
#include "support/TestSupport.h"
#include "support/WholeReplacement.h"

using charts::TAxisKind;
using charts::TChart;
using charts::TChartAxis;
using charts::TSeriesKind;

namespace {

// The axis of Qt Charts drawn for one of the chart's axes.
QValueAxis* DrawnAxis(TChart& chart, Qt::Alignment alignment)
{
    for (QAbstractAxis* axis : chart.chart()->axes())
        if (axis->alignment() == alignment)
            return qobject_cast<QValueAxis*>(axis);
    return nullptr;
}

struct Range {
    double Minimum;
    double Maximum;
};

Range RangeOf(TChartAxis& axis)
{
    return {axis.Minimum(), axis.Maximum()};
}

struct LineAndOverlay {
    charts::TChartSeries& Plain;
    charts::TChartSeries& Overlay;
};

// Axes from 0 to 1 without grid lines, a blue line across at 0.5 (`plainWidth` wide) and a
// red overlay down at 0.75.
LineAndOverlay AddLineAndOverlay(TChart& chart, int plainWidth)
{
    chart.LeftAxis().SetGridVisible(false);
    chart.BottomAxis().SetGridVisible(false);
    chart.LeftAxis().SetMinMax(0, 1);
    chart.BottomAxis().SetMinMax(0, 1);
    auto& plain = chart.AddSeries(TSeriesKind::FastLine, "plain");
    plain.SetColor(QColor(0, 0, 255));
    plain.SetLineWidth(plainWidth);
    plain.AddXY(0, 0.5);
    plain.AddXY(1, 0.5);
    auto& overlay = chart.AddSeries(TSeriesKind::FastLine, "overlay");
    overlay.SetColor(QColor(255, 0, 0));
    overlay.SetLineWidth(2);
    overlay.SetOverlay(true);
    overlay.AddXY(0.75, 0);
    overlay.AddXY(0.75, 1);
    return {plain, overlay};
}

} // namespace

TEST(Chart, AutomaticRangesFollowTheSeriesOfEachAxis)
{
    TChart chart;
    // Without series: 0..1 everywhere.
    EXPECT_EQ(RangeOf(chart.LeftAxis()).Minimum, 0);
    EXPECT_EQ(RangeOf(chart.LeftAxis()).Maximum, 1);

    auto& left = chart.AddSeries(TSeriesKind::Line, "left");
    auto& right = chart.AddSeries(TSeriesKind::Line, "right");
    right.SetVerticalAxis(TAxisKind::Right);
    right.SetHorizontalAxis(TAxisKind::Top);
    left.AddXY(-2, 10);
    left.AddXY(5, -4);
    left.AddXY(std::numeric_limits<double>::infinity(), 1000);
    right.AddXY(100, 7);
    right.AddXY(300, 7); // one value only: widened by one each way

    EXPECT_EQ(chart.BottomAxis().Minimum(), -2);
    EXPECT_EQ(chart.BottomAxis().Maximum(), 5);
    EXPECT_EQ(chart.LeftAxis().Minimum(), -4);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 10);
    EXPECT_EQ(chart.TopAxis().Minimum(), 100);
    EXPECT_EQ(chart.TopAxis().Maximum(), 300);
    EXPECT_EQ(chart.RightAxis().Minimum(), 6);
    EXPECT_EQ(chart.RightAxis().Maximum(), 8);
    EXPECT_EQ(DrawnAxis(chart, Qt::AlignLeft)->min(), -4);
    EXPECT_EQ(DrawnAxis(chart, Qt::AlignRight)->max(), 8);

    // A range that is set stays; automatic scaling can be turned on again.
    chart.LeftAxis().SetMinMax(3, 1);
    left.AddXY(0, 99);
    EXPECT_FALSE(chart.LeftAxis().Automatic());
    EXPECT_EQ(chart.LeftAxis().Minimum(), 3);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 3);
    chart.LeftAxis().SetMinMax(0, std::numeric_limits<double>::quiet_NaN()); // refused
    EXPECT_EQ(chart.LeftAxis().Minimum(), 3);
    chart.LeftAxis().SetAutomatic(true);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 99);
    left.Clear();
    EXPECT_EQ(chart.LeftAxis().Minimum(), 0);
    EXPECT_EQ(chart.LeftAxis().Maximum(), 1);
}

TEST(Chart, AxesAreDrawnWhenInUse)
{
    TChart chart;
    chart.Refresh();
    auto shown = [&chart](Qt::Alignment a) { return DrawnAxis(chart, a)->isVisible(); };
    EXPECT_TRUE(shown(Qt::AlignLeft));
    EXPECT_TRUE(shown(Qt::AlignBottom));
    EXPECT_FALSE(shown(Qt::AlignRight));
    EXPECT_FALSE(shown(Qt::AlignTop));

    // An image chart: top and left axes only.
    auto& s = chart.AddSeries(TSeriesKind::FastLine);
    s.SetHorizontalAxis(TAxisKind::Top);
    chart.Refresh();
    EXPECT_TRUE(shown(Qt::AlignLeft));
    EXPECT_TRUE(shown(Qt::AlignTop));
    EXPECT_FALSE(shown(Qt::AlignBottom));
    chart.LeftAxis().SetVisible(false);
    chart.Refresh();
    EXPECT_FALSE(shown(Qt::AlignLeft));
}

TEST(Chart, PixelsAndAxisValuesConvertBothWays)
{
    TChart chart;
    chart.resize(400, 300);
    chart.AddSeries(TSeriesKind::Line).SetHorizontalAxis(TAxisKind::Top);
    chart.TopAxis().SetMinMax(0, 200);
    chart.LeftAxis().SetMinMax(0, 100);
    chart.LeftAxis().SetInverted(true); // 0 at the top, as an image's rows
    chart.BottomAxis().SetMinMax(-1, 1);
    const QRect area = chart.PlotArea();
    ASSERT_GT(area.width(), 100);
    ASSERT_GT(area.height(), 100);
    ASSERT_TRUE(QRect(0, 0, 400, 300).contains(area));

    EXPECT_NEAR(chart.TopAxis().CalcPosPoint(area.left()), 0, 1.0);
    EXPECT_NEAR(chart.TopAxis().CalcPosPoint(area.right()), 200, 1.0);
    EXPECT_NEAR(chart.LeftAxis().CalcPosPoint(area.top()), 0, 1.0);
    EXPECT_NEAR(chart.LeftAxis().CalcPosPoint(area.bottom()), 100, 1.0);
    chart.LeftAxis().SetInverted(false);
    EXPECT_NEAR(chart.LeftAxis().CalcPosPoint(area.top()), 100, 1.0);
    EXPECT_NEAR(chart.LeftAxis().CalcPosPoint(area.bottom()), 0, 1.0);
    for (double v : {0.0, 37.5, 100.0, 150.0}) {
        const int pixel = chart.TopAxis().CalcPosValue(v);
        EXPECT_NEAR(chart.TopAxis().CalcPosPoint(pixel), v, 0.5) << v;
        const int row = chart.LeftAxis().CalcPosValue(v);
        EXPECT_NEAR(chart.LeftAxis().CalcPosPoint(row), v, 0.5) << v;
    }
    // Outside the plot area the line goes on.
    EXPECT_GT(chart.TopAxis().CalcPosPoint(area.right() + 50), 200);
    // An axis set to no length is drawn, and converts, one unit long.
    chart.TopAxis().SetMinMax(5, 5);
    EXPECT_EQ(chart.TopAxis().Maximum(), 5);
    const QRect narrow = chart.PlotArea();
    EXPECT_NEAR(chart.TopAxis().CalcPosPoint(narrow.left()), 5, 0.02);
    EXPECT_NEAR(chart.TopAxis().CalcPosPoint(narrow.right()), 6, 0.02);
    EXPECT_NEAR(chart.TopAxis().CalcPosValue(6), narrow.right(), 1);
}

TEST(Chart, LabelValueGroupsThousandsAndKeepsThreeDecimals)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"},           {7, "7"},
        {-7, "-7"},         {1234.5, "1,234.5"},
        {-0.125, "-0.125"}, {0.0004, "0"},
        {-0.0004, "0"},     {999.9996, "1,000"},
        {1e6, "1,000,000"}, {123456.25, "123,456.25"},
        {100, "100"},       {2.0005, "2.001"},
    };
    for (auto [value, text] : cases)
        EXPECT_EQ(TChartAxis::LabelValue(value).toStdString(), text) << value;
    EXPECT_EQ(TChartAxis::LabelValue(std::numeric_limits<double>::infinity()), "INF");
}

TEST(Chart, SeriesAreDrawnWithTheirStyleAndWithoutPointsThatAreNotFinite)
{
    TChart chart;
    auto& s = chart.AddSeries(TSeriesKind::FastLine, "hidden");
    s.SetShowInLegend(false);
    s.SetColor(Qt::green);
    s.SetLineWidth(4);
    s.AddXY(0, 1);
    s.AddXY(1, std::numeric_limits<double>::quiet_NaN());
    s.AddXY(2, 3, "", Qt::blue);
    auto& ideal = chart.AddSeries(TSeriesKind::Line, "Ideal line");
    ideal.SetMarksVisible(true);
    chart.resize(400, 300);
    chart.PlotArea(); // drawn and laid out
    const auto drawn = chart.chart()->series();
    ASSERT_EQ(drawn.size(), 2);
    auto* line = qobject_cast<QLineSeries*>(drawn[0]);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->count(), 2);
    EXPECT_EQ(line->at(1), QPointF(2, 3));
    EXPECT_EQ(line->pen().color(), QColor(Qt::green));
    EXPECT_EQ(line->pen().width(), 4);
    EXPECT_EQ(
        line->pointConfiguration(1).value(QXYSeries::PointConfiguration::Color).value<QColor>(),
        QColor(Qt::blue));
    EXPECT_FALSE(chart.chart()->legend()->markers(line).at(0)->isVisible());
    auto* second = qobject_cast<QLineSeries*>(drawn[1]);
    EXPECT_TRUE(chart.chart()->legend()->markers(second).at(0)->isVisible());
    EXPECT_EQ(second->name(), "Ideal line");
    EXPECT_TRUE(second->pointLabelsVisible());
}

TEST(Chart, SavesItsPictureAsABitmapWithTheBackgroundPictureInsideTheAxes)
{
    testsupport::ScratchDir dir;
    TChart chart;
    chart.resize(320, 240);
    chart.SetLegendVisible(false);
    chart.SetColor(QColor(0, 0, 255));
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    picture.setPixel(1, 0, qRgb(0, 255, 0));
    picture.setPixel(0, 1, qRgb(255, 255, 0));
    picture.setPixel(1, 1, qRgb(255, 255, 255));
    chart.SetBackImage(picture);
    chart.LeftAxis().SetGridVisible(false);
    chart.BottomAxis().SetGridVisible(false);
    const std::string path = dir.File("chart.bmp");
    ASSERT_TRUE(chart.SaveToBitmapFile(QString::fromStdString(path)));

    const auto bytes = testsupport::ReadBytes(path);
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t bits = 0;
    std::memcpy(&width, &bytes[18], 4);
    std::memcpy(&height, &bytes[22], 4);
    std::memcpy(&bits, &bytes[28], 2);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(std::abs(height), 240);
    EXPECT_EQ(bits, 24);

    const QImage saved(QString::fromStdString(path));
    ASSERT_EQ(saved.size(), QSize(320, 240));
    const QRect area = chart.PlotArea();
    const QPoint inset(area.width() / 8, area.height() / 8);
    EXPECT_EQ(saved.pixel(area.topLeft() + inset), qRgb(255, 0, 0));
    EXPECT_EQ(saved.pixel(area.topRight() + QPoint(-inset.x(), inset.y())), qRgb(0, 255, 0));
    EXPECT_EQ(saved.pixel(area.bottomLeft() + QPoint(inset.x(), -inset.y())), qRgb(255, 255, 0));
    EXPECT_EQ(saved.pixel(area.bottomRight() - inset), qRgb(255, 255, 255));
    EXPECT_EQ(saved.pixel(2, 2), qRgb(0, 0, 255)); // the panel around the plot

    // Without the picture the back colour shows inside the axes.
    chart.SetBackImage(QImage());
    chart.SetBackColor(QColor(0, 128, 0));
    ASSERT_TRUE(chart.SaveToBitmapFile(QString::fromStdString(path)));
    EXPECT_EQ(QImage(QString::fromStdString(path)).pixel(area.center()), qRgb(0, 128, 0));

    EXPECT_FALSE(chart.SaveToBitmapFile(QString::fromStdString(dir.File("missing/chart.bmp"))));

    // A FIFO named as the picture is refused at once, for the chart and a plain image.
    ASSERT_EQ(::mkfifo(dir.File("fifo.bmp").c_str(), 0600), 0);
    const QString fifo = QString::fromStdString(dir.File("fifo.bmp"));
    EXPECT_TRUE(testsupport::EndsWithoutWaitingOn({dir.File("fifo.bmp")}, [&] {
        EXPECT_FALSE(chart.SaveToBitmapFile(fifo));
        EXPECT_FALSE(charts::SaveImageAsBmp(saved, fifo));
    }));
}

// Chart pictures, and the images that the plug-ins save, are put in the place of the old
// picture only when whole, and written over it in a folder that takes no new file.
TEST(Chart, ASavedPictureReplacesTheOldOneWholeOrNotAtAll)
{
    TChart chart;
    chart.resize(160, 120);
    testsupport::ExpectWholeReplacement(
        [&](const std::string& path) { return chart.SaveToBitmapFile(QString::fromStdString(path)); });
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(qRgb(10, 20, 30));
    testsupport::ExpectWholeReplacement(
        [&](const std::string& path) { return charts::SaveImageAsBmp(image, QString::fromStdString(path)); });
}

TEST(Chart, ReportsMouseMovesAndButtonsInItsPixels)
{
    TChart chart;
    chart.resize(200, 150);
    chart.show();
    QSignalSpy moves(&chart, &TChart::MouseMove);
    QSignalSpy downs(&chart, &TChart::MouseDown);
    QTest::mouseMove(chart.viewport(), QPoint(40, 30));
    QTest::mousePress(chart.viewport(), Qt::RightButton, Qt::ShiftModifier, QPoint(50, 60));
    ASSERT_GE(moves.count(), 1);
    EXPECT_EQ(moves.last().at(1).toInt(), 40);
    EXPECT_EQ(moves.last().at(2).toInt(), 30);
    ASSERT_EQ(downs.count(), 1);
    EXPECT_EQ(downs[0].at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(downs[0].at(1).value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(downs[0].at(2).toInt(), 50);
    EXPECT_EQ(downs[0].at(3).toInt(), 60);
}

TEST(Chart, OverlaysAreDrawnOverAKeptPictureOfTheRest)
{
    TChart chart;
    chart.resize(320, 240);
    auto [plain, overlay] = AddLineAndOverlay(chart, 4);
    chart.show();
    QApplication::processEvents();

    const auto picture = [&chart] {
        QApplication::processEvents();
        return chart.grab().toImage();
    };
    const auto at = [&chart](double x, double y) {
        return QPoint(chart.BottomAxis().CalcPosValue(x), chart.LeftAxis().CalcPosValue(y));
    };
    QImage image = picture();
    EXPECT_EQ(image.pixel(at(0.75, 0.25)), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(at(0.25, 0.5)), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(at(0.25, 0.25)), qRgb(255, 255, 255));
    // The overlay is no series of the chart library and has no legend entry.
    ASSERT_EQ(chart.chart()->series().size(), 2);
    EXPECT_EQ(static_cast<QLineSeries*>(chart.chart()->series()[1])->count(), 0);
    int shown = 0;
    for (QLegendMarker* marker : chart.chart()->legend()->markers())
        shown += marker->isVisible();
    EXPECT_EQ(shown, 1);

    // Moved: drawn where it goes, gone where it was.
    overlay.SetX(0, 0.25);
    overlay.SetX(1, 0.25);
    image = picture();
    EXPECT_EQ(image.pixel(at(0.25, 0.25)), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(at(0.75, 0.25)), qRgb(255, 255, 255));

    // A change of the rest of the chart shows at once, the overlay still over it.
    plain.SetY(0, 0.25);
    plain.SetY(1, 0.25);
    image = picture();
    EXPECT_EQ(image.pixel(at(0.5, 0.25)), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(at(0.5, 0.5)), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(at(0.25, 0.75)), qRgb(255, 0, 0));

    // The overlay follows a new range of its axis.
    chart.BottomAxis().SetMinMax(0, 0.5);
    image = picture();
    EXPECT_EQ(image.pixel(at(0.25, 0.75)), qRgb(255, 0, 0));

    // No longer an overlay: an ordinary series again.
    overlay.SetOverlay(false);
    QApplication::processEvents();
    EXPECT_EQ(static_cast<QLineSeries*>(chart.chart()->series()[1])->count(), 2);
    EXPECT_EQ(picture().pixel(at(0.25, 0.75)), qRgb(255, 0, 0));
}

// A layout made before the chart is first shown leaves it the room its titles and axes need:
// the view's least size is known from the start, not only once it has been resized.
TEST(Chart, TellsItsLeastSizeBeforeItIsFirstShown)
{
    QWidget box;
    auto* chart = new TChart(&box);
    chart->SetTitle("coefficient correlations of X scan");
    chart->LeftAxis().SetTitle("Amplitude (A)");
    chart->BottomAxis().SetTitle("Distance, nm");
    chart->AddSeries(TSeriesKind::Line, "forward").AddXY(0, 1000);
    const QSize before = chart->minimumSizeHint();
    box.resize(600, 400);
    chart->resize(600, 400);
    box.show();
    QApplication::processEvents();
    // What the view asks for once shown is what it told before.
    EXPECT_GE(before.width(), chart->minimumSize().width());
    EXPECT_GE(before.height(), chart->minimumSize().height());
    EXPECT_GT(before.height(), 100);
}

// The least size is told from the series and axes as they will be drawn, and asking draws
// nothing: the points stay pending, the axes keep their ranges, the view its least size. Once
// drawn, the chart library and the whole size agree with what was told.
TEST(Chart, AskingItsLeastSizeChangesNothing)
{
    const struct {
        const char* Name;
        bool Whole, Legend, Right, Overlay;
        double High;
    } cases[] = {
        {"plain", false, true, false, false, 1000},
        {"whole", true, true, false, false, 1234567.5},
        {"whole, right axis", true, true, true, false, -0.001},
        {"whole, no legend, overlay", true, false, false, true, 7},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.Name);
        TChart chart;
        chart.SetKeepsTextsWhole(k.Whole);
        chart.SetLegendVisible(k.Legend);
        chart.SetTitle("coefficient correlations of X scan");
        chart.LeftAxis().SetTitle("Frequency resonance (FR), kHz");
        chart.RightAxis().SetTitle("Quality (Q)");
        chart.BottomAxis().SetTitle("Distance, nm");
        auto& left = chart.AddSeries(TSeriesKind::Line, "FR");
        auto& right = chart.AddSeries(TSeriesKind::Line, "Q");
        right.SetVerticalAxis(k.Right ? TAxisKind::Right : TAxisKind::Left);
        right.SetOverlay(k.Overlay);
        for (double x : {0.0, k.High}) {
            left.AddXY(x, x);
            right.AddXY(x, -x);
        }
        const auto drawnPoints = [&] {
            int n = 0;
            for (QAbstractSeries* s : chart.chart()->series())
                n += static_cast<QXYSeries*>(s)->count();
            return n;
        };
        const auto leftRange = [&] {
            const auto* axis = static_cast<QValueAxis*>(chart.chart()->axes(Qt::Vertical).front());
            return std::pair(axis->min(), axis->max());
        };
        const auto range = leftRange();
        const QSize told = chart.minimumSizeHint();
        EXPECT_EQ(drawnPoints(), 0);
        EXPECT_EQ(leftRange(), range);
        EXPECT_EQ(chart.minimumSize(), QSize(0, 0));

        chart.Refresh();
        EXPECT_GT(drawnPoints(), 0);
        EXPECT_EQ(chart.minimumSizeHint(), told);
        const QSize library = chart.chart()->effectiveSizeHint(Qt::MinimumSize).toSize();
        EXPECT_EQ(told, library.expandedTo(chart.minimumSize()));
        if (k.Whole)
            EXPECT_TRUE(told.width() >= chart.minimumSize().width() &&
                        told.height() >= chart.minimumSize().height() &&
                        chart.minimumSize().width() > library.width());
    }
}

// Also run at QT_SCALE_FACTOR=1.5 (platform_charts_tests_AtScale1.5): the saved picture shows
// all of what the chart shows, in the chart's proportions.
TEST(Chart, SavedPictureShowsTheWholeView)
{
    testsupport::ScratchDir dir;
    TChart chart;
    chart.resize(320, 240);
    chart.SetColor(QColor(0, 0, 255));
    chart.SetBackColor(QColor(255, 255, 0));
    chart.BottomAxis().SetTitle("Frequency");
    chart.LeftAxis().SetTitle("Amplitude");
    auto& series = chart.AddSeries(TSeriesKind::Line, "series");
    for (int i = 0; i <= 20; ++i)
        series.AddXY(i, (i * i) % 7);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart, 5000));
    EXPECT_DOUBLE_EQ(chart.devicePixelRatioF(), testsupport::StartScaleFactor());
    const std::string path = dir.File("chart.bmp");
    ASSERT_TRUE(chart.SaveToBitmapFile(QString::fromStdString(path)));
    QApplication::processEvents();
    const QImage shown = testsupport::Rendered(chart);
    const QImage saved(QString::fromStdString(path));
    ASSERT_FALSE(saved.isNull());
    EXPECT_NEAR(double(saved.width()) / saved.height(), 320.0 / 240, 0.01);
    EXPECT_LT(testsupport::MeanDifference(saved, shown), 12);
}

// A chart that keeps its texts whole, in a layout of a window made far too small for them: at
// each range its labels, axis titles, title and legend are drawn whole, the window growing
// as the labels grow.
TEST(Chart, KeepsEveryTextWholeInASmallWindow)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* chart = new TChart;
    layout->addWidget(chart);
    chart->SetKeepsTextsWhole(true);
    chart->SetTitle("coefficient correlations of X scan");
    chart->LeftAxis().SetTitle("Frequency resonance (FR), kHz");
    chart->RightAxis().SetTitle("Quality (Q)");
    chart->BottomAxis().SetTitle("Distance, nm");
    auto& left = chart->AddSeries(TSeriesKind::Line, "FR");
    auto& right = chart->AddSeries(TSeriesKind::Line, "Q");
    right.SetVerticalAxis(TAxisKind::Right);
    window.resize(120, 90);
    window.show();
    const struct {
        double Low, High;
    } ranges[] = {{0, 1}, {-30, -29.8}, {0, 1234567.5}, {-0.001, 0.001}};
    for (const auto& r : ranges) {
        left.Clear();
        right.Clear();
        for (double x : {r.Low, r.High}) {
            left.AddXY(x, x);
            right.AddXY(x, -x);
        }
        std::vector<std::string> faults;
        const QDeadlineTimer deadline(2000);
        do {
            QApplication::processEvents();
            faults = testsupport::ChartTextFaults(window);
        } while (!faults.empty() && !deadline.hasExpired());
        std::string lines;
        for (const std::string& f : faults)
            lines += f + "\n";
        EXPECT_TRUE(faults.empty()) << r.Low << ".." << r.High << ":\n" << lines;
    }
}

// An overlay stays at its values in a chart that keeps its texts whole: measuring the chart
// moves nothing, and a chart shown too small for its texts grows with its overlay in place.
TEST(Chart, AnOverlayStaysAtItsValuesInAChartThatKeepsItsTextsWhole)
{
    const struct {
        QSize Size;
        bool Grows;
    } cases[] = {{QSize(320, 240), false}, {QSize(160, 120), true}};
    for (const auto& k : cases) {
        TChart chart;
        chart.SetKeepsTextsWhole(true);
        chart.resize(k.Size);
        AddLineAndOverlay(chart, 1);
        chart.show();
        // The changes are drawn, the chart grows, and it is laid out at its new size.
        for (int round = 0; round < 3; ++round)
            QApplication::processEvents();
        EXPECT_EQ(chart.width() > k.Size.width() || chart.height() > k.Size.height(), k.Grows);
        const QImage image = chart.grab().toImage();
        for (double y : {0.05, 0.5, 0.95}) {
            const QPoint at(chart.BottomAxis().CalcPosValue(0.75), chart.LeftAxis().CalcPosValue(y));
            EXPECT_EQ(image.pixel(at), qRgb(255, 0, 0))
                << k.Size.width() << "×" << k.Size.height() << " at " << y;
        }
    }
}
