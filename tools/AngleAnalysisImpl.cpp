/*
 * Angle analysis for one channel of the step's surface data. Surface-normal angles are binned into
 * tilt bars spanning 0 to 90 degrees and orientation sectors spanning the full circle. A tilt bar
 * chart and an orientation rose are drawn side by side in one picture, and the counts can be
 * appended to a text report. The constructor builds the widgets, checks the channel and its grid,
 * then puts the level bar at its maximum and runs the first computation. Compute locks the channel
 * and keeps the level inside the height span. It then computes the normals on the first run, or
 * re-bins them on later runs, and redraws both charts. Slider moves, the count boxes and resizes
 * lead back into Compute or the draw methods.
 */
#include "tools/AngleAnalysisImpl.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "components/ZtImage.h"
#include "data/ObjectSPM.h"
#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/DrawUtils.h"
#include "platform/gui/Numbers.h"
#include "tools/ToolWidgets.h"
#include "platform/gui/FitTexts.h"
#include "platform/gui/ScreenFit.h"

namespace {

constexpr double Pi = 3.141592653589793;

// Converts radians to degrees; for example, Pi / 4 gives 45.
double Degrees(double radians)
{
    return radians * 180 * (1 / Pi);
}

// A newline followed by 53 asterisks, used as the separator rows of the report.
std::string Rule53()
{
    return "\n" + std::string(53, '*');
}

//! A height as the level labels show it: fixed, one decimal, four significant digits.
QString LevelText(double value)
{
    return QString::fromStdString(platform::FloatToStrF(value, platform::ffFixed, 4, 1));
}

//! Fills the 4-connected region around (x, y) inside the rectangle (left, top)–(right,
//! bottom) (exclusive) up to the pixels of `border`, with `fill` (RGB colours).
void FloodFill(platform::TBitmap* picture, int x, int y, int left, int top, int right, int bottom,
               platform::TColor border, platform::TColor fill)
{
    // Each pixel is read and written as one 32-bit word, so only 32-bit images are filled; any
    // other depth, or an empty picture, is left untouched.
    if (picture->Empty() || picture->Image().depth() != 32)
        return;
    // The rectangle is clipped to the picture so that every ScanLine row and column index stays
    // inside it.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, picture->Width());
    bottom = std::min(bottom, picture->Height());
    // Packs a colour as 0x00RRGGBB, the layout compared with the low 24 bits of each pixel.
    auto pixelOf = [](platform::TColor c) {
        return std::uint32_t(platform::GetRValue(c)) << 16 | std::uint32_t(platform::GetGValue(c)) << 8 |
               std::uint32_t(platform::GetBValue(c));
    };
    const std::uint32_t stop = pixelOf(border), paint = pixelOf(fill);
    platform::TCanvas* c = picture->Canvas();
    c->Lock();
    auto at = [&](int px, int py) -> std::uint32_t& {
        return reinterpret_cast<std::uint32_t*>(picture->ScanLine(py))[px];
    };
    // The region is filled with an explicit stack rather than recursion. Points outside the
    // rectangle are pushed anyway and skipped when popped.
    std::vector<std::pair<int, int>> todo{{x, y}};
    while (!todo.empty()) {
        const auto [px, py] = todo.back();
        todo.pop_back();
        if (px < left || px >= right || py < top || py >= bottom)
            continue;
        std::uint32_t& p = at(px, py);
        const std::uint32_t rgb = p & 0xFFFFFFu;
        // A pixel already in the fill colour stops the spread just as the border does, so each
        // pixel is painted at most once and the loop ends.
        if (rgb == stop || rgb == paint)
            continue;
        // The alpha byte is forced opaque and the RGB bytes take the fill colour.
        p = 0xFF000000u | paint;
        todo.push_back({px + 1, py});
        todo.push_back({px - 1, py});
        todo.push_back({px, py + 1});
        todo.push_back({px, py - 1});
    }
    c->Unlock();
}

}  // namespace

// Builds a tilt table of each bar's start angle and its share of the area, then an orientation
// table of each sector's start angle and its share. With 400 bars a row is 90/400 = 0.225 degrees
// wide, and a counter of 50 over an area of 10000 shows as 0.50. An area of zero gives 0 for every
// share, and empty counts give empty tables.
std::string AngleReport(const processing::TAngleCounts& counts, double area)
{
    const int bars = int(counts.Tilt.size());
    const int sectors = int(counts.Orientation.size());
    const double bw = bars > 0 ? Pi / (2.0 * bars) : 0.0;
    const double sw = sectors > 0 ? 2 * Pi / sectors : 0.0;
    auto percent = [area](std::uint32_t counter) { return area != 0 ? counter * 100.0 / area : 0.0; };
    std::string r = Rule53() + "\n  Fi(Oz)    %" + Rule53();
    for (int i = 0; i < bars; ++i)
        r += platform::FormatText("\n %6.2f  %6.2f", Degrees(i * bw), percent(counts.Tilt[std::size_t(i)]));
    r += Rule53() + "\n  Alfa(Oxy)    %" + Rule53();
    for (int i = 0; i < sectors; ++i)
        r += platform::FormatText("\n %8.2f  %8.2f", Degrees(i * sw), percent(counts.Orientation[std::size_t(i)]));
    r += Rule53() + Rule53() + "\n\n\n\n\n";
    return r;
}

// The window passes the step's AngleWindow slot to the base, so closing or destroying it clears
// that slot while the slot still points here.
TAngleAnalysis::TAngleAnalysis(TObjectSPM* step, QMdiArea* area)
    : TAnalysisWindow(step, &TObjectSPM::AngleWindow, area)
{
    setObjectName("AngleAnalysis");
    setWindowTitle("Angle analysis");
    // These are the starting values before any computation: 90 degrees are visible, and the widths
    // come from the current Bars and Sectors. Compute recomputes the widths on every run.
    VisibleAngle = Pi / 2;
    BarWidth = Pi / (2.0 * Bars);
    SectorWidth = 2 * Pi / Sectors;

    auto* layout = new QVBoxLayout(this);
    Label6 = new QLabel("Angle analysis for height diapasone", this);
    Label6->setObjectName("Label6");
    layout->addWidget(Label6);
    auto* middle = new QHBoxLayout;
    ImageAngle = new TZtImage(this);
    ImageAngle->setObjectName("ImageAngle");
    ImageAngle->setMinimumSize(50, 50);
    ImageAngle->Loaded();
    // Resizes of the picture reach eventFilter, which redraws through FormResize.
    ImageAngle->installEventFilter(this);
    middle->addWidget(ImageAngle, 1);
    PanelLevel = new QWidget(this);
    PanelLevel->setObjectName("PanelLevel");
    auto* level = new QVBoxLayout(PanelLevel);
    lbMax = new QLabel(PanelLevel);
    lbMax->setObjectName("lbMax");
    tbLevel = new QSlider(Qt::Vertical, PanelLevel);
    tbLevel->setObjectName("tbLevel");
    tbLevel->setInvertedAppearance(true);  // the minimum at the top
    tbLevel->setTickPosition(QSlider::TicksBothSides);
    lbMin = new QLabel(PanelLevel);
    lbMin->setObjectName("lbMin");
    level->addWidget(lbMax);
    level->addWidget(tbLevel, 1);
    level->addWidget(lbMin);
    middle->addWidget(PanelLevel);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    PanelTrackBar = new QWidget(this);
    PanelTrackBar->setObjectName("PanelTrackBar");
    auto* track = new QHBoxLayout(PanelTrackBar);
    TrackBar = new QSlider(Qt::Horizontal, PanelTrackBar);
    TrackBar->setObjectName("TrackBar");
    // The track bar holds 95 minus the visible degrees. Value 5 means 90 degrees and value 90
    // means 5 degrees, as in SetVisibleDegrees and TrackBarChange.
    TrackBar->setRange(5, 90);
    TrackBar->setValue(5);
    TrackBar->setSingleStep(5);
    TrackBar->setPageStep(15);
    TrackBar->setTickInterval(5);
    TrackBar->setTickPosition(QSlider::TicksBelow);
    Label5 = new QLabel("- Number of visible degrees", PanelTrackBar);
    Label5->setObjectName("Label5");
    track->addWidget(TrackBar, 1);
    track->addWidget(Label5);
    bottom->addWidget(PanelTrackBar, 1);
    PanelAngle = new QWidget(this);
    PanelAngle->setObjectName("PanelAngle");
    auto* counts = new QHBoxLayout(PanelAngle);
    Label3 = new QLabel("Number of bars (4-500):", PanelAngle);
    edCountBars = new QLineEdit(PanelAngle);
    edCountBars->setObjectName("edCountBars");
    Label4 = new QLabel("Number of sectors (8-360):", PanelAngle);
    edCountSectors = new QLineEdit(PanelAngle);
    edCountSectors->setObjectName("edCountSectors");
    for (QLineEdit* box : {edCountBars, edCountSectors}) {
        box->setMaximumWidth(48);
        // eventFilter handles focus loss and Enter in both count boxes.
        box->installEventFilter(this);
    }
    counts->addWidget(Label3);
    counts->addWidget(edCountBars);
    counts->addWidget(Label4);
    counts->addWidget(edCountSectors);
    bottom->addWidget(PanelAngle);
    layout->addLayout(bottom);
    auto* results = new QHBoxLayout;
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel(this);
    Label2->setObjectName("Label2");
    results->addWidget(Label1, 1);
    results->addWidget(Label2, 1);
    layout->addLayout(results);
    // A bottom row of panels that asks for more than the screen's width (with a large font)
    // stands as two rows, one over the other, so that the window fits the screen with the
    // track bar at its full length.
    const int room = MdiChild().LargestFormSize().width();
    // A room of 0 or less means no usable screen size, so the bottom row stays horizontal.
    if (room > 0 && layout->totalSizeHint().width() > room)
        bottom->setDirection(QBoxLayout::TopToBottom);
    resize(519, 340);
    platform::FitTexts(this);
    // The window opens at the size its layout asks for, but never wider or taller than the
    // screen: the picture then takes the room that is left.
    if (Frame()) {
        Frame()->adjustSize();
        platform::FitIntoAvailableScreen(*Frame());
    }
    // The window sees every key first: Ctrl+C copies the picture even from a count box.
    InstallKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e->key(), e->modifiers()); });

    // A track bar move only redraws the tilt chart, while a level bar move recomputes everything.
    connect(TrackBar, &QSlider::valueChanged, this, [this] { TrackBarChange(); });
    connect(tbLevel, &QSlider::valueChanged, this, [this] { tbLevelChange(); });

    // The channel of the step's current view, and its grid.
    const int channel = OwnerStep() ? OwnerStep()->CurrentChannel() : 0;
    ChannelData = DataSet() ? DataSet()->Channel(channel) : nullptr;
    // A missing or swapped-out channel marks the window refused. Every later Compute then returns
    // at once, and the level bar is never set.
    if (!ChannelData || ChannelData->SwappedOut) {
        refused_ = true;
        return;
    }
    const TChannelHeader& h = ChannelData->Header;
    Width = h.Width;
    Height = h.Height;
    Region = processing::WholeRegion(Width, Height);
    DX = h.XStep;
    DY = h.YStep;
    ZS = h.ZScale;
    // The grid steps are checked before any computation; on failure the window stays refused and
    // shows the error.
    if (!processing::AngleGridUsable({DX, DY, ZS})) {
        refused_ = true;
        platform::ShowMessage("Angle analysis needs a channel with non-zero X and Y steps", "Error",
                              platform::MessageIcon::Error);
        return;
    }
    // setText leaves a box unmodified, so ReadCount ignores these default texts until the user
    // edits them.
    edCountBars->setText("400");
    edCountSectors->setText("16");
    // At its maximum the level bar stands for level 0: the first computation.
    SetSliderQuietly(tbLevel, tbLevel->maximum());
    // The change handler is called directly because the quiet move sent no signal.
    tbLevelChange();
}

TAngleAnalysis::~TAngleAnalysis() = default;

// Moves a slider without emitting valueChanged, so program moves do not run TrackBarChange or
// tbLevelChange again.
void TAngleAnalysis::SetSliderQuietly(QSlider* slider, int value)
{
    const QSignalBlocker block(slider);
    slider->setValue(value);
}

std::int32_t TAngleAnalysis::HeightAt(int row, int column) const
{
    // The grid is read row by row, with the index computed in ptrdiff_t. Outside Compute, Matrix
    // is null and every height reads 0.
    return Matrix ? Matrix[std::ptrdiff_t(row) * Width + column] : 0;
}

void TAngleAnalysis::FindRange()
{
    // RangePending stays set when the search fails, so the next Compute tries again.
    if (Matrix && processing::FindAngleRange(Matrix, Width, Height, Region, Minimum, Maximum))
        RangePending = false;
}

void TAngleAnalysis::Compute()
{
    if (refused_ || !DataSet() || !ChannelData || ChannelData->SwappedOut)
        return;
    // The channel stays locked while Matrix points into its data. Every exit below unlocks it and
    // nulls Matrix.
    ChannelData->Lock();
    Matrix = ChannelData->Data;
    if (!Matrix) {
        ChannelData->Unlock();
        return;
    }
    if (RangePending)
        FindRange();
    // The widths follow the counts, which the count boxes may have changed since the last run.
    BarWidth = Pi / (2.0 * Bars);
    SectorWidth = 2 * Pi / Sectors;

    // The level bar spans the heights; its moves made here are not the user's.
    const bool atMaximum = tbLevel->value() == tbLevel->maximum();
    {
        const QSignalBlocker block(tbLevel);
        // The top is Maximum - 1 but never below Minimum, so a flat surface gives a range of one
        // value.
        tbLevel->setRange(Minimum, std::max(Minimum, Maximum - 1));
        // Ticks fall every tenth of the span, at least 1, computed in 64 bits. For example,
        // Minimum 0 and Maximum 1000 give steps of 100 and pages of 200.
        const int frequency = std::max(1, int((std::int64_t(Maximum) - Minimum) / 10));
        tbLevel->setTickInterval(frequency);
        tbLevel->setSingleStep(frequency);
        tbLevel->setPageStep(2 * frequency);
    }
    lbMax->setText(LevelText(Maximum * ZS));
    lbMin->setText(LevelText(Minimum * ZS));
    Label6->setText("Angle analysis for height diapasone from " + LevelText(Minimum * ZS + Level) +
                    " to " + lbMax->text());
    if (atMaximum)
        SetSliderQuietly(tbLevel, tbLevel->maximum());
    // A level beyond the height span is clamped to the span, moving the inverted bar to its
    // minimum end. For example, heights 0 to 1000 with ZS 0.01 cap a level of 15 at 10. A negative
    // level becomes 0, at the bar's maximum end.
    if ((double(Maximum) - Minimum) * ZS < Level) {
        Level = (double(Maximum) - Minimum) * ZS;
        SetSliderQuietly(tbLevel, tbLevel->minimum());
    }
    if (Level < 0) {
        Level = 0;
        SetSliderQuietly(tbLevel, tbLevel->maximum());
    }

    // The normals once, binned as they are made; every later computation bins the kept
    // angles.
    const processing::TAngleBinning binning{Minimum, Level, Bars, Sectors};
    if (field_.Empty()) {
        processing::TAngleCounts first;
        // A failed first computation unlocks and returns before computed_ is set, so the charts
        // are not redrawn.
        if (!field_.Compute(Matrix, Width, Height, Region, {DX, DY, ZS}, binning, first)) {
            ChannelData->Unlock();
            Matrix = nullptr;
            return;
        }
        Counts = std::move(first);
    } else {
        field_.Bin(Matrix, binning, Counts);
    }
    // computed_ lets ChartCanvas hand out a canvas, so nothing is drawn before the first
    // successful computation.
    computed_ = true;
    MostFrequentBar = processing::MostFrequent(Counts.Tilt);
    MostFrequentSector = processing::MostFrequent(Counts.Orientation);
    DrawTiltChart();
    DrawOrientationChart();

    // The tilt mean is shown plus or minus one bar width, and the most frequent bar at its centre
    // plus or minus half a width. With 400 bars, bw = 0.225 and bar 10 reads 2.36 plus or minus
    // 0.11. With 16 sectors, sw = 22.5 and sector 3 reads 67.50 plus or minus 11.25.
    const double bw = Degrees(BarWidth), sw = Degrees(SectorWidth);
    Label1->setText(QString::fromStdString(
        platform::FormatText("Middle : %4.2f\u00B0\u00B1%4.2f\u00B0\nMost frequent : %4.2f\u00B0\u00B1%4.2f\u00B0",
                         processing::MeanTiltDegrees(Counts.Tilt), bw, (MostFrequentBar + 0.5) * bw, bw / 2)));
    Label2->setText(QString::fromStdString(
        platform::FormatText("Most frequent : %4.2f\u00B0\u00B1%4.2f\u00B0", MostFrequentSector * sw, sw / 2)));
    ChannelData->Unlock();
    Matrix = nullptr;
}

void TAngleAnalysis::FitVisibleDegrees()
{
    // Recomputes first, so the visible span is fitted to the new counts. The fit is capped at 90,
    // and SetVisibleDegrees ignores 4 or less, leaving the span as it was.
    Compute();
    if (!computed_)
        return;
    SetVisibleDegrees(std::int16_t(std::min(processing::FitVisibleDegrees(Counts.Tilt), 90)));
}

void TAngleAnalysis::SetVisibleDegrees(std::int16_t degrees)
{
    if (degrees <= 4 || degrees > 90)
        return;
    // The value is stored inverted, so 30 degrees puts the bar at 65. When the value changes,
    // setValue runs TrackBarChange, which redraws the tilt chart.
    TrackBar->setValue(95 - degrees);
    VisibleAngle = degrees * (1.0 / 180) * Pi;
}

void TAngleAnalysis::TrackBarChange()
{
    // For example, value 65 gives 30 degrees, here in radians.
    VisibleAngle = (95 - TrackBar->value()) * Pi * (1.0 / 180);
    DrawTiltChart();
}

void TAngleAnalysis::tbLevelChange()
{
    // The bar is inverted: at its maximum the level is 0, and each step below adds ZS. For
    // example, maximum 999, value 899 and ZS 0.01 give a level of 1.0.
    Level = (double(tbLevel->maximum()) - tbLevel->value()) * ZS;
    FitVisibleDegrees();
}

void TAngleAnalysis::ShowValueLimit(int low, int high)
{
    ShowValueLimitError(low, high);
}

// Returns true only for a user edit that parses as a whole number inside low to high. An unedited
// box returns false and changes nothing. A bad entry shows the limits, restores the last good
// value and takes focus back through a zero timer, once the current focus change has finished.
bool TAngleAnalysis::ReadCount(QLineEdit* box, int low, int high, std::uint16_t& value)
{
    if (!box->isModified())
        return false;
    bool ok = false;
    const int typed = box->text().trimmed().toInt(&ok);
    if (ok && typed >= low && typed <= high) {
        // The flag is cleared so that the same text is not read again on the next focus loss.
        box->setModified(false);
        value = std::uint16_t(typed);
        return true;
    }
    ShowValueLimit(low, high);
    box->setText(QString::number(value));
    QTimer::singleShot(0, box, [box] { box->setFocus(); });
    return false;
}

void TAngleAnalysis::edCountBarsExit()
{
    if (ReadCount(edCountBars, 4, 500, Bars))
        Compute();
}

void TAngleAnalysis::edCountSectorsExit()
{
    if (ReadCount(edCountSectors, 8, 360, Sectors))
        Compute();
}

void TAngleAnalysis::edCountBarsKeyDown(int key)
{
    // Applies the box, then moves focus to the other box. The focus loss that follows calls the
    // Exit handler again, but the modified flag is already cleared, so Compute is not run twice.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        edCountBarsExit();
        edCountSectors->setFocus();
    }
}

void TAngleAnalysis::edCountSectorsKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        edCountSectorsExit();
        edCountBars->setFocus();
    }
}

bool TAngleAnalysis::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ImageAngle && event->type() == QEvent::Resize)
        FormResize();
    if (watched == edCountBars || watched == edCountSectors) {
        const bool bars = watched == edCountBars;
        if (event->type() == QEvent::FocusOut)
            bars ? edCountBarsExit() : edCountSectorsExit();
        else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                bars ? edCountBarsKeyDown(key) : edCountSectorsKeyDown(key);
                // Enter is consumed here so that it goes no further.
                return true;
            }
        }
    }
    return TAnalysisWindow::eventFilter(watched, event);
}

// The rose is a square with this side; the tilt chart takes the width that is left.
int TAngleAnalysis::ChartHeight() const
{
    return ImageAngle->height() - MarginTop - MarginBottom;
}

int TAngleAnalysis::TiltWidth() const
{
    // For example, a 500 by 300 picture with margins of 20 and a gap of 30 gives h = 260 and a
    // tilt width of 500 - 20 - 20 - 30 - 260 = 170.
    return ImageAngle->width() - MarginLeft - MarginRight - MarginGap - ChartHeight();
}

platform::TCanvas* TAngleAnalysis::ChartCanvas(int& height, int& width) const
{
    platform::TBitmap* picture = ImageAngle->Background();
    height = ChartHeight();
    width = TiltWidth();
    // Returns null before the first computation, for an empty picture, or when either chart has no
    // room; callers then draw nothing.
    return computed_ && !picture->Empty() && height > 0 && width > 0 ? picture->Canvas() : nullptr;
}

void TAngleAnalysis::FormResize()
{
    // The frame resize below raises another Resize event; this flag keeps it from re-entering.
    if (resizing_)
        return;
    // The bitmap follows the widget size before the margins are measured on its canvas.
    ImageAngle->Background()->SetSize(ImageAngle->width(), ImageAngle->height());
    FitMargins();
    const int h = ChartHeight(), w = TiltWidth();
    if (h < 50 || w < 50) {
        // Too small for the charts: the window grows, and the resize draws them.
        resizing_ = true;
        QWidget* frame = Frame() ? static_cast<QWidget*>(Frame()) : this;
        // The window grows by the shortfall: a tilt width of 30 adds 20 pixels of width. The new
        // size is bounded by the largest window size and never shrinks.
        frame->resize(QSize(frame->width() + std::max(0, 50 - w), frame->height() + std::max(0, 50 - h))
                          .boundedTo(platform::LargestWindowSize(*frame))
                          .expandedTo(frame->size()));
        resizing_ = false;
        // If the screen limit still leaves too little room, the charts are not drawn.
        if (ChartHeight() < 50 || TiltWidth() < 50)
            return;
        ImageAngle->Background()->SetSize(ImageAngle->width(), ImageAngle->height());
    }
    DrawTiltChart();
    DrawOrientationChart();
}

void TAngleAnalysis::FitMargins()
{
    platform::TCanvas* c = ImageAngle->Background()->Canvas();
    c->Font.Name = "Arial";
    c->Font.SetSize(8);
    c->Font.Style = 0;
    // Measured with the same 8-point Arial the labels use, so the margins fit the drawn marks.
    const int th = c->TextHeight("0\xB0");
    const int width0 = c->TextWidth("0\xB0"), width90 = c->TextWidth("90\xB0"),
              width180 = c->TextWidth("180\xB0");
    c->Font.Style = platform::fsBold;
    const int titleWidth = c->TextWidth("Orientation");
    c->Font.Style = 0;
    MarginLeft = 20;
    // Above: the "90°" mark; below: the tilt's marks (two pixels down) and the "270°" mark.
    MarginTop = std::max(20, th);
    MarginBottom = std::max(20, th + 2);
    // Between the charts the "180°" mark, two pixels off the rose and one off the tilt chart.
    MarginGap = std::max(30, width180 + 3);
    // Right of the rose the "0°" mark, two pixels off it; and the "Orientation" title where it
    // stands after the "90°" mark (as in DrawOrientationChart).
    MarginRight = std::max(20, width0 + 2);
    // mid is the rose's centre, measured from its left side. When the title cannot fit left of the
    // 90° mark, the right margin widens by how far the title, placed after the mark, runs past the
    // rose. For example, h = 200 and a 20-pixel mark give left90 = 90 and right90 = 110.
    const int h = ChartHeight(), mid = h / 2;
    const int left90 = mid - width90 / 2, right90 = left90 + width90;
    if (titleWidth + TitleGap > left90)
        MarginRight = std::max(MarginRight, right90 + TitleGap + titleWidth - h);
}

// Draws the tilt axis marks, the 180° mark in the gap and the "Tilt" title, recording each text in
// TiltTexts.
void TAngleAnalysis::DrawTiltLabels()
{
    platform::TCanvas* c = ImageAngle->Background()->Canvas();
    const int h = ChartHeight(), w = TiltWidth();
    const int x0 = MarginLeft, y0 = MarginTop, roseX = MarginLeft + w + MarginGap;
    c->Brush.Style = platform::bsClear;
    c->Font.Name = "Arial";
    c->Font.SetSize(8);
    c->Font.Style = 0;
    c->Font.Color = platform::clBlack;
    TiltTexts.clear();
    const auto put = [&](int x, int y, const std::string& text) { platform::KeptTextOut(c, TiltTexts, x, y, text); };
    // For example, a 30-degree visible span gives marks of 0°, 15° and 30°.
    const double degrees = Degrees(VisibleAngle);
    const std::string right = platform::FloatToStr(degrees) + "\xB0";
    const std::string half = platform::FloatToStr(degrees / 2) + "\xB0";
    put(x0, y0 + h + 2, "0\xB0");
    put(x0 + w / 2 - c->TextWidth(half) / 2, y0 + h + 2, half);
    put(x0 + w - c->TextWidth(right), y0 + h + 2, right);
    put(roseX - c->TextWidth("180\xB0") - 2, y0 + h / 2 - c->TextHeight("180\xB0") / 2, "180\xB0");
    c->Font.Color = TitleColour;
    c->Font.Style = platform::fsBold;
    put(MarginLeft, TitleTop(c->TextHeight("Tilt")), "Tilt");
    c->Font.Style = 0;
    c->Brush.Style = platform::bsSolid;
    // The picture's texts: the rose's, kept from its last drawing, and the tilt chart's.
    platform::SetDrawnTexts(ImageAngle, {&RoseTexts, &TiltTexts});
}

void TAngleAnalysis::DrawTiltChart()
{
    int h = 0, w = 0;
    platform::TCanvas* c = ChartCanvas(h, w);
    if (!c || Counts.Tilt.empty())
        return;
    platform::TBitmap* picture = c->Bitmap();
    const int x0 = MarginLeft, y0 = MarginTop;
    ImageAngle->BeginUpdate();
    // The area left of the rose in the form's colour, then the chart.
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clBtnFace;
    // Clears everything left of the rose to the form colour, wiping the old bars and labels.
    c->FillRect({0, 0, MarginLeft + w + MarginGap, picture->Height()});
    c->Pen = platform::TPen{FrameColour};
    c->Brush.Color = BackgroundColour;
    c->Rectangle(x0, y0, x0 + w, y0 + h);
    if (Grid) {
        c->Pen.Color = GridColour;
        for (const int x : {w / 4, w / 2, 3 * w / 4}) {
            c->MoveTo(x0 + x, y0 + 1);
            c->LineTo(x0 + x, y0 + h - 1);
        }
    }
    MostFrequentBar = processing::MostFrequent(Counts.Tilt);
    const double largest = Counts.Tilt[std::size_t(MostFrequentBar)];
    // This is how many bars fit the visible span. For example, 30 degrees with 400 bars gives
    // 133.3 bars, which is 0.78 bars per pixel over a 170-pixel chart.
    const double visibleBars = VisibleAngle / BarWidth;
    const double barsPerPixel = visibleBars / w;
    c->Pen.Color = BarColour;
    c->Brush.Color = BarColour;
    for (int p = 0; p < visibleBars && p < int(Counts.Tilt.size()); ++p) {
        // A bar narrower than a pixel still shows, one pixel wide.
        const int left = int(p / barsPerPixel), right = std::max(left + 1, int((p + 1) / barsPerPixel));
        // Bar heights are scaled to the largest count. With largest 1000, h = 200 and a count of
        // 500, top is 501 / 5 = 100. An empty bar gives a top past h and is skipped.
        const int top = int((largest - Counts.Tilt[std::size_t(p)] + 1) / (largest / h));
        if (top < h && left < w)
            c->Rectangle(x0 + left, y0 + top, x0 + std::min(right, w), y0 + h);
    }
    DrawTiltLabels();
    ImageAngle->EndUpdate();
}

void TAngleAnalysis::DrawOrientationChart()
{
    int h = 0, w = 0;
    platform::TCanvas* c = ChartCanvas(h, w);
    if (!c || Counts.Orientation.empty())
        return;
    platform::TBitmap* picture = c->Bitmap();
    const int x0 = MarginLeft + w + MarginGap, y0 = MarginTop, mid = h / 2;
    ImageAngle->BeginUpdate();
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = RoseColour;
    c->FillRect({x0, y0, x0 + h, y0 + h});
    MostFrequentSector = processing::MostFrequent(Counts.Orientation);
    // The scale makes the most frequent sector reach radius h/2. For example, h = 200 and a
    // largest count of 1000 give a scale of 10, so a count of 500 lands 50 pixels from the centre.
    const double scale = Counts.Orientation[std::size_t(MostFrequentSector)] * 2.0 / h;
    std::vector<platform::TPoint> points;
    for (std::size_t k = 0; k < Counts.Orientation.size(); ++k) {
        const double r = Counts.Orientation[k] / scale, a = double(k) * SectorWidth;
        // Screen y grows downward, so the sine is subtracted: sector 0 points right and the angles
        // turn counter-clockwise.
        points.push_back({x0 + mid + int(std::cos(a) * r), y0 + mid - int(std::sin(a) * r)});
    }
    // Repeating the first point closes the outline.
    points.push_back(points.front());
    c->Pen = platform::TPen{RoseOutlineColour, 2};
    c->Polyline(points);
    // Outside the rose white, from the four corners up to the outline.
    for (const auto& [x, y] : {std::pair{x0, y0}, {x0 + h - 1, y0}, {x0, y0 + h - 1}, {x0 + h - 1, y0 + h - 1}})
        FloodFill(picture, x, y, x0, y0, x0 + h, y0 + h, RoseOutlineColour, BackgroundColour);
    c->Pen = platform::TPen{GridColour, 1};
    if (Grid) {
        c->MoveTo(x0 + mid, y0);
        c->LineTo(x0 + mid, y0 + h);
        c->MoveTo(x0, y0 + mid);
        c->LineTo(x0 + h, y0 + mid);
        c->MoveTo(x0, y0);
        c->LineTo(x0 + h, y0 + h);
        c->MoveTo(x0 + h - 1, y0);
        c->LineTo(x0 - 1, y0 + h);
        c->Brush.Style = platform::bsClear;
        c->Ellipse(x0, y0, x0 + h, y0 + h);
    }
    c->Pen = platform::TPen{FrameColour, 1};
    c->Brush.Style = platform::bsClear;
    c->Rectangle(x0, y0, x0 + h, y0 + h);
    // Labels around the rose, and the title.
    c->Brush.Color = platform::clBtnFace;
    c->Brush.Style = platform::bsSolid;
    // The strips around the rose go back to the form colour, so old labels vanish before the new
    // ones are drawn.
    c->FillRect({x0, 0, picture->Width(), y0});
    c->FillRect({x0 + h, y0, picture->Width(), picture->Height()});
    c->FillRect({x0, y0 + h, x0 + h, picture->Height()});
    c->Brush.Style = platform::bsClear;
    c->Font.Name = "Arial";
    c->Font.SetSize(8);
    c->Font.Style = 0;
    c->Font.Color = platform::clBlack;
    RoseTexts.clear();
    const auto put = [&](int x, int y, const std::string& text) { platform::KeptTextOut(c, RoseTexts, x, y, text); };
    const int th = c->TextHeight("0\xB0");
    put(x0 + h + 2, y0 + mid - th / 2, "0\xB0");
    const int left90 = x0 + mid - c->TextWidth("90\xB0") / 2, right90 = left90 + c->TextWidth("90\xB0");
    // The 90° mark goes above and the 270° mark below, matching the counter-clockwise angles.
    put(left90, y0 - th, "90\xB0");
    put(x0 + mid - c->TextWidth("270\xB0") / 2, y0 + h + 1, "270\xB0");
    c->Font.Color = TitleColour;
    c->Font.Style = platform::fsBold;
    // The title starts over the rose's left side; where it would run into the "90°" mark it
    // stands after the mark instead.
    const int titleWidth = c->TextWidth("Orientation");
    const int titleX = x0 + titleWidth + TitleGap <= left90 ? x0 : right90 + TitleGap;
    put(titleX, TitleTop(c->TextHeight("Orientation")), "Orientation");
    c->Font.Style = 0;
    c->Brush.Style = platform::bsSolid;
    // The tilt labels are drawn again so that the picture's text list takes in the new RoseTexts.
    DrawTiltLabels();
    ImageAngle->EndUpdate();
}

bool TAngleAnalysis::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Only Ctrl+C is handled; it copies the picture and returns true so that the key is consumed.
    if (key != Qt::Key_C || !(modifiers & Qt::ControlModifier))
        return false;
    platform::CopyToClipboard(*ImageAngle->Background());
    return true;
}

void TAngleAnalysis::SavePicture(const std::string& path)
{
    SaveAnglePicture(this, path);
}

void TAngleAnalysis::SaveReport(const std::string& path)
{
    WriteAngleReport(this, path);
}

int SaveAnglePicture(TAngleAnalysis* window, const std::string& path)
{
    if (window)
        window->ImageAngle->Background()->SaveToFile(path);
    return 1;
}

bool WriteAngleReport(TAngleAnalysis* window, const std::string& path)
{
    if (!window)
        return false;
    const processing::TAngleRegion& r = window->Region;
    // The share denominator is the region's size in grid points; for example, a 256 by 256 region
    // gives 65536.
    const double area = double(r.X2 - r.X1) * double(r.Y2 - r.Y1);
    return platform::AppendToFile(path, AngleReport(window->Counts, area));
}
