/*
 * Shows one channel's height distribution in an analysis window. A histogram and a bearing-ratio
 * curve are each drawn into their own 200-pixel bitmap and copied onto the picture's background. A
 * vertical marker slider picks a bar, and its readings and the channel's statistics are printed
 * below the charts. Distribution, Step and BarHeight are shared state: the bar-count and step
 * boxes recompute Distribution through DrawCharts, which sets BarHeight. DrawMarker must come
 * after DrawCharts, because the marker's y and its readings depend on both. Save Tops and Save
 * Valleys add a new step whose channel is cut at the marker's height.
 */
#include "tools/Heights.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>
#include <utility>

#include "components/ZtImage.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "data/Surfacedata.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/DrawUtils.h"
#include "platform/gui/Numbers.h"
#include "platform/gui/FitTexts.h"

namespace {

// The charts: 200 × 200 each, the histogram at (40, 20), the bearing ratio beside the
// marker's track bar.
constexpr int ChartSize = 200;
// The bearing chart starts at 280 (40 + 200 + 20 + 20). This leaves the strip from 240 to 280
// between the charts for the slider at x 250; both charts span y 20 to 220.
constexpr int ChartTop = 20;
constexpr int HistogramLeft = 40;
constexpr int TrackBarWidth = 20;
constexpr int BearingLeft = HistogramLeft + ChartSize + TrackBarWidth + 20;
constexpr int ChartBottom = ChartTop + ChartSize;

// Clamps to ±1e9 before converting, so an infinite or huge product cannot overflow the int. NaN
// fails the first test and gives the lower bound.
int Trunc(double v)
{
    if (!(v > -1e9))
        return -1000000000;
    return v > 1e9 ? 1000000000 : static_cast<int>(v);
}

std::string Percent(double value)
{
    // Example: 12.5 gives "12.50%".
    return platform::FormatText("%.2f%%", value);
}


void SetFont(platform::TCanvas* c, bool bold)
{
    c->Font.Name = "Arial";
    c->Font.Height = -11;
    c->Font.Color = platform::clBlack;
    c->Font.Style = bold ? platform::fsBold : 0;
}

//! A text ending `gap` pixels left of x, its middle at y.
void TextLeftOf(platform::TCanvas* c, std::vector<platform::TDrawnText>& texts, int x, int y,
                const std::string& text)
{
    // The text's right end lands on x, and it is centred vertically by half its extent height.
    const platform::TSize size = c->TextExtent(text);
    platform::KeptTextOut(c, texts, x - size.cx, y - size.cy / 2, text);
}

//! A text centred on x, its top at y.
void TextCentred(platform::TCanvas* c, std::vector<platform::TDrawnText>& texts, int x, int y,
                 const std::string& text)
{
    platform::KeptTextOut(c, texts, x - c->TextWidth(text) / 2, y, text);
}

}  // namespace

// ---------------------------------------------------------------------------------
// Construction

THeightsForm::THeightsForm(TObjectSPM* step, QMdiArea* area)
    // A single border with the system menu and the minimise box only.
    : TAnalysisWindow(step, &TObjectSPM::HeightsWindow, area, TMdiChild::MinimisableFrame)
{
    setObjectName("HeightsForm");
    setWindowTitle("Heights");
    // 512 × 348 is the picture's 285 rows plus the panel's 63. FitReadings and FitIntoScreenWidth
    // may widen the window later.
    setFixedSize(512, 348);

    // The picture above, drawn at its pixels, and the panel at fixed places below it, which
    // grows with a larger font.
    Image = new TZtImage(this);
    Image->setObjectName("Image");
    Image->setFixedSize(512, 285);
    Image->setFocusPolicy(Qt::NoFocus);
    // The marker bar stands on the picture, between its charts.
    tbMarker = new QSlider(Qt::Vertical, this);
    tbMarker->setObjectName("tbMarker");
    tbMarker->setGeometry(250, 10, TrackBarWidth, 220);
    tbMarker->setInvertedAppearance(true);  // position 0 at the top
    tbMarker->setInvertedControls(true);
    tbMarker->setSingleStep(1);
    tbMarker->setTickPosition(QSlider::NoTicks);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setMinimumSize(512, 63);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(Panel1);
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(0, 0, 512, 2);
    // A caption takes the room up to the next control beside or below it, its text at the top.
    auto label = [this](const char* name, const char* text, QRect room) {
        auto* l = new QLabel(text, Panel1);
        l->setObjectName(name);
        l->setGeometry(room);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto edit = [this](const char* name, int x, int y, int w) {
        auto* e = new QLineEdit(Panel1);
        e->setObjectName(name);
        e->setGeometry(x, y, w, 20);
        e->installEventFilter(this);
        return e;
    };
    auto button = [this](const char* name, const char* text, int x, int y) {
        auto* b = new QPushButton(text, Panel1);
        b->setObjectName(name);
        b->setGeometry(x, y, 76, 24);
        b->installEventFilter(this);
        return b;
    };
    Label3 = label("Label3", "Number of bars (3-100):", QRect(8, 10, 132, 26));
    edNumberHistBars = edit("edNumberHistBars", 140, 8, 40);
    Label4 = label("Label4", "Step:", QRect(188, 10, 32, 26));
    edStepBar = edit("edStepBar", 220, 8, 60);
    Label5 = label("Label5", "Marker position:", QRect(8, 38, 92, 25));
    edPos = edit("edPos", 100, 36, 80);
    btSaveTops = button("btSaveTops", "Save Tops", 296, 8);
    btSaveValleys = button("btSaveValleys", "Save Valleys", 296, 34);
    btClose = button("btClose", "Close", 428, 20);
    // The slider gets the same filter, so FormKeyDown also sees key presses made on it.
    tbMarker->installEventFilter(this);
    setTabOrder(edNumberHistBars, edStepBar);
    setTabOrder(edStepBar, edPos);
    setTabOrder(edPos, btSaveTops);
    setTabOrder(btSaveTops, btSaveValleys);
    setTabOrder(btSaveValleys, btClose);
    setTabOrder(btClose, tbMarker);

    connect(tbMarker, &QSlider::valueChanged, this, [this] { tbMarkerChange(); });
    connect(btSaveTops, &QPushButton::clicked, this, &THeightsForm::btSaveTopsClick);
    connect(btSaveValleys, &QPushButton::clicked, this, &THeightsForm::btSaveValleysClick);
    connect(btClose, &QPushButton::clicked, this, &THeightsForm::btCloseClick);

    // FitTexts may enlarge the panel for a larger font, so the frame is resized after it.
    // FormCreate then measures the readings before FitIntoScreenWidth decides whether a scroll
    // area is needed.
    platform::FitTexts(this);
    if (Frame())
        Frame()->adjustSize();
    FormCreate();
    FitIntoScreenWidth();
}

void THeightsForm::FitIntoScreenWidth()
{
    // Does nothing once PanelArea exists, when the available width is not positive, or when the
    // window already fits.
    const int room = MdiChild().LargestFormSize().width();
    if (PanelArea || room <= 0 || width() <= room)
        return;
    PanelArea = new QScrollArea(this);
    PanelArea->setObjectName("PanelArea");
    PanelArea->setFrameShape(QFrame::NoFrame);
    PanelArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PanelArea->setWidgetResizable(true);
    const int panelHeight = Panel1->height();
    // replaceWidget returns the layout item that held Panel1, and that item is deleted; Panel1
    // itself moves into the scroll area.
    delete layout()->replaceWidget(Panel1, PanelArea);
    PanelArea->setWidget(Panel1);
    // The picture keeps its size: the window grows by the scroll bar.
    const int bar = PanelArea->horizontalScrollBar()->sizeHint().height();
    PanelArea->setFixedHeight(panelHeight + bar);
    // The window takes the available width but never less than the picture's width. Its height
    // grows by exactly the scroll bar's height.
    setFixedSize(std::max(room, Image->width()), height() + bar);
    if (Frame())
        Frame()->adjustSize();
}

THeightsForm::~THeightsForm() = default;

void THeightsForm::FormCreate()
{
    if (OwnerStep()) {
        // Without an owner step or data set, ChannelData stays null. Drawing and readings then use
        // the zero fallbacks of Range, ZScale and the header checks.
        Channel = static_cast<std::uint8_t>(OwnerStep()->CurrentChannel());
        // Fetched after the acquire: a reload replaces the channel objects.
        ChannelData = DataSet() ? DataSet()->Channel(Channel) : nullptr;
    }
    HistogramBitmap = std::make_unique<platform::TBitmap>();
    HistogramBitmap->SetSize(ChartSize, ChartSize);
    BearingBitmap = std::make_unique<platform::TBitmap>();
    BearingBitmap->SetSize(ChartSize, ChartSize);
    // FitReadings runs before the background is sized because it may widen Image; the background
    // then takes the final width.
    FitReadings();
    Image->Background()->SetSize(Image->width(), Image->height());
    Image->SetAutoRefresh(true);
    Image->Loaded();
    ImageCanvas = Image->Background()->Canvas();

    Distribution.Bars = 100;
    // Example: a range of 5000 raw units gives a step of 50 for the 100 bars.
    Step = double(Range()) / 100;
    edNumberHistBars->setText("100");
    edStepBar->setText(QString::fromStdString(platform::FloatToStrF(Step, platform::ffFixed, 3, 2)));
    edPos->setText("0");
    SetMarkerMaximum(100);
    // DrawCharts comes first because it sets BarHeight, which DrawMarker uses for the marker's y.
    DrawCharts();
    DrawMarker();
}

void THeightsForm::Detach()
{
    TAnalysisWindow::Detach();
    // With ChannelData cleared, later redraws use the zero fallbacks instead of the channel.
    ChannelData = nullptr;
}

void THeightsForm::closeEvent(QCloseEvent* event)
{
    TAnalysisWindow::closeEvent(event);
    ChannelData = nullptr;
}

// ---------------------------------------------------------------------------------
// Values of the channel

std::int64_t THeightsForm::Range() const { return ChannelData ? ChannelData->GetRange() : 0; }

double THeightsForm::ZScale() const { return ChannelData ? ChannelData->Header.ZScale : 0.0; }

// The slider runs from top to bottom, so the bar index counts from the bottom. With a maximum of
// 100, value 0 gives index 100 and value 100 gives index 0.
int THeightsForm::MarkerIndex() const { return tbMarker->maximum() - tbMarker->value(); }

QString THeightsForm::MarkerText() const
{
    const double min = ChannelData ? ChannelData->Header.Min : 0;
    // Gives the height at the bottom edge of the marker's bar in Z units. Example: Min 100, index
    // 10, Step 50 and ZScale 0.1 give (100 + 500) × 0.1 = 60.0.
    return QString::fromStdString(
        platform::FloatToStrF((min + MarkerIndex() * Step) * ZScale(), platform::ffFixed, 5, 1));
}

void THeightsForm::SetMarkerMaximum(int maximum)
{
    tbMarker->setMaximum(maximum);
}

// ---------------------------------------------------------------------------------
// Drawing

void THeightsForm::DrawCharts()
{
    // n is read before Distribution is overwritten, so a bar count set by a box survives the
    // recomputation.
    const int n = Distribution.Bars;
    if (ChannelData) {
        // The matrix is locked only for the computation. A null matrix is passed as zero samples.
        ChannelData->Lock();
        const std::int32_t* values = ChannelData->GetData();
        Distribution = processing::ComputeHeightDistribution(
            values, values ? ChannelData->SampleCount() : 0, ChannelData->Header.Min, Step, n);
        ChannelData->Unlock();
    } else {
        Distribution = processing::ComputeHeightDistribution(nullptr, 0, 0, Step, n);
    }
    const auto& d = Distribution;
    // Example: 100 bars give 2 pixels each, and bar i spans y 200 − 2(i+1) to 200 − 2i in the
    // bitmap, with the lowest heights at the bottom.
    BarHeight = double(ChartSize) / d.Bars;
    // The fullest bar spans the whole width. With no samples, MaxCount is 0 and every bar gets
    // length 0, while total falls back to 1 so the percentages stay finite.
    const double lengthScale = d.MaxCount > 0 ? double(ChartSize) / d.MaxCount : 0;
    const double total = d.Total > 0 ? double(d.Total) : 1;

    platform::TCanvas* hc = HistogramBitmap->Canvas();
    hc->Brush.Style = platform::bsSolid;
    hc->Brush.Color = platform::clWhite;
    hc->FillRect(platform::Rect(0, 0, ChartSize, ChartSize));
    hc->Brush.Color = platform::clTeal;
    for (int i = 0; i < d.Bars; ++i) {
        const int right = Trunc(d.Counts[std::size_t(i)] * lengthScale);
        const int bottom = Trunc(ChartSize - i * BarHeight);
        const int top = Trunc(ChartSize - (i + 1) * BarHeight);
        // Empty bars, and bars that truncate to no height, are skipped.
        if (right > 0 && bottom > top)
            hc->FillRect(platform::Rect(0, top, right, bottom));
    }

    platform::TCanvas* bc = BearingBitmap->Canvas();
    bc->Brush.Style = platform::bsSolid;
    bc->Brush.Color = platform::clWhite;
    bc->FillRect(platform::Rect(0, 0, ChartSize, ChartSize));
    // The curve starts at the bottom edge with the first bar's ratio and then adds one point at
    // each bar's bottom edge. Each point's x is its ratio times 200.
    std::vector<platform::TPoint> curve{{Trunc(ChartSize * double(d.BearingRatio[0])), ChartSize}};
    for (int i = 0; i < d.Bars; ++i)
        curve.push_back({Trunc(ChartSize * double(d.BearingRatio[std::size_t(i)])),
                         Trunc(ChartSize - i * BarHeight)});
    bc->Pen.Color = platform::clTeal;
    bc->Pen.Width = 2;
    bc->Polyline(curve);
    bc->Pen.Width = 1;

    platform::TCanvas* c = ImageCanvas;
    Image->BeginUpdate();
    c->Pen.Color = platform::clBlack;
    c->Pen.Width = 1;
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clWhite;
    // The whole background is cleared before the charts are copied in, so no earlier text or
    // marker survives a redraw.
    c->Rectangle(0, 0, Image->Background()->Width(), Image->Background()->Height());
    PutCharts(0);
    // Ticks every 10 pixels from the bottom up, left of the histogram and right of the
    // bearing ratio.
    for (int t = 0; t <= 20; ++t) {
        const int y = ChartBottom - 10 * t;
        c->MoveTo(HistogramLeft - 5, y);
        c->LineTo(HistogramLeft, y);
        c->MoveTo(BearingLeft + ChartSize, y);
        c->LineTo(BearingLeft + ChartSize + 5, y);
    }
    SetFont(c, false);
    c->Brush.Style = platform::bsClear;
    ChartTexts.clear();
    const double s = ZScale();
    const double min = ChannelData ? ChannelData->Header.Min : 0;
    const double max = ChannelData ? ChannelData->Header.Max : 0;
    auto fixed = [](double v) { return platform::FloatToStrF(v, platform::ffFixed, 5, 1); };
    TextLeftOf(c, ChartTexts, HistogramLeft - 5, ChartTop, fixed(max * s));
    // The middle label is the mean of Min and Max, scaled like the other two.
    TextLeftOf(c, ChartTexts, HistogramLeft - 5, ChartTop + ChartSize / 2, fixed((max + min) * s * 0.5));
    TextLeftOf(c, ChartTexts, HistogramLeft - 5, ChartBottom, fixed(min * s));
    const int below = ChartBottom + 4;
    platform::KeptTextOut(c, ChartTexts, HistogramLeft, below, "0%");
    // The histogram's x axis runs from 0 to the fullest bar's share of all samples, with half of
    // that share in the middle. Example: MaxCount 250 of 10000 gives 1.25% and 2.50%.
    TextCentred(c, ChartTexts, HistogramLeft + ChartSize / 2, below, Percent(d.MaxCount * 50.0 / total));
    const std::string full = Percent(d.MaxCount * 100.0 / total);
    platform::KeptTextOut(c, ChartTexts, HistogramLeft + ChartSize - c->TextWidth(full), below, full);
    const int right = BearingLeft + ChartSize + 10;
    platform::KeptTextOut(c, ChartTexts, right, ChartTop - 6, "1");
    platform::KeptTextOut(c, ChartTexts, right, ChartTop + ChartSize / 2 - 6, "0.5");
    platform::KeptTextOut(c, ChartTexts, right, ChartBottom - 6, "0");
    platform::KeptTextOut(c, ChartTexts, BearingLeft, below, "0%");
    TextCentred(c, ChartTexts, BearingLeft + ChartSize / 2, below, "50%");
    platform::KeptTextOut(c, ChartTexts, BearingLeft + ChartSize - c->TextWidth("100%"), below, "100%");
    SetFont(c, true);
    const std::string unit = ChannelData ? FieldText(ChannelData->Header.ZUnit, sizeof ChannelData->Header.ZUnit) : "";
    platform::KeptTextOut(c, ChartTexts, HistogramLeft, ChartTop - 15 - 2, "Height distribution, " + unit);
    platform::KeptTextOut(c, ChartTexts, BearingLeft, ChartTop - 15 - 2, "Bearing ratio:");
    SetFont(c, false);
    c->Brush.Style = platform::bsSolid;
    platform::SetDrawnTexts(Image, {&ChartTexts, &InfoTexts});
    Image->EndUpdate();
}

void THeightsForm::PutCharts(int taller)
{
    platform::TCanvas* c = ImageCanvas;
    // Copying the bitmaps back over the picture also erases any marker line drawn on them earlier.
    c->Draw(HistogramLeft, ChartTop, HistogramBitmap.get());
    c->Draw(BearingLeft, ChartTop, BearingBitmap.get());
    c->Pen.Color = platform::clBlack;
    c->Brush.Style = platform::bsClear;
    for (int left : {HistogramLeft, BearingLeft})
        c->Rectangle(left - 1, ChartTop - 1, left + ChartSize + 1, ChartBottom + 1 + taller);
    c->Brush.Style = platform::bsSolid;
}

void THeightsForm::DrawMarker()
{
    // The line marks the bottom edge of bar MarkerIndex. Example: 100 bars of 2 pixels and index
    // 30 give y = 220 − 60 = 160; index 0 lies on y 220, the charts' bottom.
    const int y = Trunc(ChartSize + ChartTop - MarkerIndex() * BarHeight);
    platform::TCanvas* c = ImageCanvas;
    c->Pen.Color = platform::clBlue;
    c->Pen.Width = 1;
    c->MoveTo(HistogramLeft, y);
    c->LineTo(HistogramLeft + ChartSize, y);
    c->MoveTo(BearingLeft, y);
    c->LineTo(BearingLeft + ChartSize, y);
    ShowMarkerInfo();
}

std::string THeightsForm::MarkerLine(const std::string& height, double relative, double share,
                                     double bearing) const
{
    return platform::FormatText(
        "Height: %snm;   Relative height: %.2f;   Height distribution: %.2f%%;   Bearing ratio: %.2f%%",
        height.c_str(), relative, share, bearing);
}

std::string THeightsForm::StatisticsLine() const
{
    return ChannelData ? platform::FormatText("Hmean=%.2f   Ra=%.2f   Rq=%.2f   Rsk=%.2f   Rku=%.2f",
                                              ChannelData->Mean, ChannelData->Ra, ChannelData->Rq,
                                              ChannelData->Rsk, ChannelData->Rku)
                       : "";
}

void THeightsForm::FitReadings()
{
    // The widest readings the marker can give: the longer of the extreme heights' texts and
    // every share at 100 %.
    platform::TCanvas* c = Image->Background()->Canvas();
    SetFont(c, false);
    const double s = ZScale();
    // Widths are measured with the picture's own font, so they match what ShowMarkerInfo draws.
    int widest = c->TextWidth(StatisticsLine());
    if (ChannelData)
        for (const double raw : {double(ChannelData->Header.Min), double(ChannelData->Header.Max)}) {
            const std::string height = platform::FloatToStrF(raw * s, platform::ffFixed, 5, 1);
            widest = std::max(widest, c->TextWidth(MarkerLine(height, 1, 100, 100)));
        }
    // The band of the readings ends 5 pixels before the picture's right edge.
    // The picture widens to it; the form, which a larger font may already have made wider
    // than the picture, and the line over the panel widen with it where they must.
    const int needed = HistogramLeft + widest + 5 + 2;
    if (needed <= Image->width())
        return;
    Image->setFixedWidth(needed);
    setFixedSize(std::max(needed, width()), height());
    Bevel1->setGeometry(0, 0, std::max(needed, Bevel1->width()), Bevel1->height());
    if (Frame())
        Frame()->adjustSize();
}

void THeightsForm::ShowMarkerInfo()
{
    const auto& d = Distribution;
    // k is clamped to 0..Bars. The relative height is k / Bars, so 25 of 100 gives 0.25.
    const int k = std::clamp(MarkerIndex(), 0, d.Bars);
    const double total = d.Total > 0 ? double(d.Total) : 1;
    // The height is read from edPos's text, so callers update edPos before calling DrawMarker.
    MarkerInfo[0] = MarkerLine(edPos->text().toStdString(), double(k) / d.Bars,
                               d.Counts[std::size_t(k)] * 100.0 / total,
                               double(d.BearingRatio[std::size_t(k)]) * 100);
    MarkerInfo[1] = StatisticsLine();
    platform::TCanvas* c = ImageCanvas;
    Image->BeginUpdate();
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clWhite;
    // Only the band from y 250 to 280 is wiped. The charts stay, while the two reading lines at
    // 250 and 265 are redrawn.
    c->FillRect(platform::Rect(5, ChartBottom + 30, Image->Background()->Width() - 5, ChartBottom + 60));
    SetFont(c, false);
    InfoTexts.clear();
    platform::KeptTextOut(c, InfoTexts, HistogramLeft, ChartBottom + 30, MarkerInfo[0]);
    platform::KeptTextOut(c, InfoTexts, HistogramLeft, ChartBottom + 45, MarkerInfo[1]);
    platform::SetDrawnTexts(Image, {&ChartTexts, &InfoTexts});
    Image->EndUpdate();
}

// ---------------------------------------------------------------------------------
// Controls

void THeightsForm::tbMarkerChange()
{
    Image->BeginUpdate();
    PutCharts(1);  // the old marker line goes
    // edPos must be updated before DrawMarker, because ShowMarkerInfo reads the height from it.
    edPos->setText(MarkerText());
    DrawMarker();
    Image->EndUpdate();
}

void THeightsForm::Refuse(QLineEdit* box, const std::string& message, const QString& text, bool keepFocus)
{
    // Putting the text back with setText also clears the box's modified flag. The focus returns to
    // the box only when asked: range errors keep the user in the box, while parse errors let the
    // focus go.
    platform::ShowMessage(message, "Input error", platform::MessageIcon::Error);
    box->setText(text);
    if (keepFocus)
        box->setFocus();
}

void THeightsForm::edNumberHistBarsExit()
{
    // Only text the user edited is applied. setText clears the flag, so updates made by the code
    // do not trigger this.
    if (!edNumberHistBars->isModified())
        return;
    const QString old = QString::number(Bars());
    int n = 0;
    try {
        n = platform::StrToInt(edNumberHistBars->text().toStdString());
    } catch (const platform::EConvertError&) {
        Refuse(edNumberHistBars, "Value must be integer", old, false);
        return;
    }
    // Counts from 3 to kMaxHeightBars are accepted.
    if (n < 3 || n > processing::kMaxHeightBars) {
        Refuse(edNumberHistBars, "Value must be > 2 and <= 100", old, true);
        return;
    }
    Distribution.Bars = n;
    // Example: a range of 5000 and 25 bars give a step of 200.
    Step = double(Range()) / n;
    SetMarkerMaximum(n);
    edStepBar->setText(QString::fromStdString(platform::FloatToStrF(Step, platform::ffFixed, 3, 2)));
    edPos->setText(MarkerText());  // the marker's bar has another height now
    // setText is not called on this box on success, so the modified flag is cleared here.
    // Otherwise the next focus-out would apply the same text again.
    edNumberHistBars->setModified(false);
    DrawCharts();
    DrawMarker();
}

void THeightsForm::edStepBarExit()
{
    if (!edStepBar->isModified())
        return;
    const QString old = QString::fromStdString(platform::FloatToStrF(Step, platform::ffFixed, 3, 2));
    double d = 0;
    try {
        // The step is truncated to a whole number of raw units before the range check.
        d = std::trunc(platform::StrToFloat(edStepBar->text().toStdString()));
    } catch (const platform::EConvertError&) {
        Refuse(edStepBar, "Value must be integer", old, false);
        return;
    }
    const double range = double(Range());
    // A flat channel (range 0) refuses every step.
    if (!(range * 0.01 < d && d <= range * (1.0 / 3))) {
        Refuse(edStepBar, platform::FormatText("Value must be > %.1f and <= %.1f", range * 0.01, range / 3), old,
               true);
        return;
    }
    Step = d;
    const int n = std::clamp(int(std::trunc(range / Step)), 1, processing::kMaxHeightBars);
    Distribution.Bars = n;
    SetMarkerMaximum(n);
    edNumberHistBars->setText(QString::number(n));
    edStepBar->setText(QString::fromStdString(platform::FloatToStrF(Step, platform::ffFixed, 3, 2)));
    edPos->setText(MarkerText());
    DrawCharts();
    DrawMarker();
}

void THeightsForm::edPosExit()
{
    if (!edPos->isModified())
        return;
    double v = 0;
    try {
        // The entered height is truncated to whole Z units.
        v = std::trunc(platform::StrToFloat(edPos->text().toStdString()));
    } catch (const platform::EConvertError&) {
        Refuse(edPos, "Value must be float", MarkerText(), false);
        return;
    }
    const double s = ZScale();
    const double min = ChannelData ? ChannelData->Header.Min : 0;
    const double max = ChannelData ? ChannelData->Header.Max : 0;
    // Heights outside Min to Max in Z units are refused, and the marker's current height is put
    // back.
    if (!(min * s <= v && v <= max * s)) {
        Refuse(edPos, platform::FormatText("Value must be > %.1f 0 and <= %.1f", min * s, max * s), MarkerText(),
               true);
        return;
    }
    // Without a Z scale or a step (a flat channel) no height names a bar: the marker stays.
    if (s != 0 && Step > 0) {
        // Turns the height into a slider value. Example: with Min 100, ZScale 0.1, Step 50 and 100
        // bars, 60 becomes 100 − (600 − 100) / 50 = 90, which is index 10.
        const double position = std::trunc(Bars() - (v / s - min) / Step);
        settingMarker_ = true;
        // setValue emits valueChanged only when the value differs, and tbMarkerChange then redraws
        // the marker. The clamp keeps the value inside the slider's range.
        tbMarker->setValue(int(std::clamp(position, 0.0, double(Bars()))));
        settingMarker_ = false;
    }
    // Rewriting edPos shows the height of the bar edge actually chosen, even when the slider did
    // not move.
    edPos->setText(MarkerText());
}

void THeightsForm::btSaveTopsClick()
{
    if (tbMarker->value() == 0)
        return;  // the marker at the top: nothing lies above it
    SaveCut(true);
}

void THeightsForm::btSaveValleysClick()
{
    if (tbMarker->value() == tbMarker->maximum())
        return;  // the marker at the bottom
    SaveCut(false);
}

void THeightsForm::SaveCut(bool tops)
{
    if (!OwnerStep() || !OwnerStep()->Owner || !ChannelData)
        return;
    // v is in raw units, and the new step's name uses the same units.
    const std::int32_t v = processing::MarkerHeight(MarkerIndex(), Step, ChannelData->Header.Min);
    const std::string name = (tops ? "Save tops (>" : "Save Valleys (<") + std::to_string(v) + ")";
    TObjectSPM* step = OwnerStep();
    step->BuildViewMenu();  // the window's own file and step are the current ones
    // A null result means no step was added, and nothing else happens.
    TObjectSPM* added = step->Owner->AddStepFrom(name, step);
    if (!added)
        return;
    if (TSPMData* ch = added->SurfaceData->Channel(Channel)) {
        ch->Lock();
        if (std::int32_t* values = ch->GetData()) {
            if (tops)
                processing::RaiseBelow(values, ch->SampleCount(), v);
            else
                processing::LowerAbove(values, ch->SampleCount(), v);
        }
        ch->Unlock();
        // Range and statistics are recomputed after the unlock, so the new step's channel reports
        // the cut values.
        ch->ComputeRangeAndStatistics();
        ch->DefaultPalette();
    }
    added->ShowChannelView(Channel);
    added->SurfaceData->Release();
}

void THeightsForm::btCloseClick() { CloseWindow(); }

bool THeightsForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // Each key press goes to ChildKey first; any key it takes never reaches the boxes.
    return ChildKey(key, modifiers, Image->Background());
}

bool THeightsForm::edKeyDown(QLineEdit* box, int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    focusNextChild();  // leaving the box applies it
    return true;
}

bool THeightsForm::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
        if (box && edKeyDown(box, key->key()))
            return true;
    } else if (event->type() == QEvent::FocusOut && box) {
        // A box's text is applied when the box loses focus, whether by Tab, a click or Enter
        // (edKeyDown moves the focus on).
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Another window coming to the front, or a pop-up menu, does not leave the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (box == edNumberHistBars)
                edNumberHistBarsExit();
            else if (box == edStepBar)
                edStepBarExit();
            else if (box == edPos)
                edPosExit();
        }
    }
    return QWidget::eventFilter(watched, event);
}


// ---------------------------------------------------------------------------------
// Saving

void THeightsForm::SavePicture(const std::string& path) { SaveHeightsReport(this, path, 1); }

void THeightsForm::SaveReport(const std::string& path) { SaveHeightsReport(this, path, 2); }

void SaveHeightsReport(THeightsForm* window, const std::string& path, int mode)
{
    if (!window)
        return;
    // Mode 1 saves the picture and mode 2 appends the text report. Any other mode, or mode 2 for a
    // window without channel data, does nothing.
    if (mode == 1) {
        window->Image->Background()->SaveToFile(path);
        return;
    }
    if (mode != 2 || !window->ChannelData)
        return;
    const int channel = window->Channel;
    const std::string text = processing::HeightsReportText(
        platform::Utf8ToCp1251(
            platform::ExtractFileName(ChannelSourceFile(*window->ChannelData, window->DataSet()))),
        FieldText(ChannelNames[channel], sizeof ChannelNames[channel]), window->Distribution,
        window->ChannelData->Header.ZScale);
    // The report is appended to the file rather than replacing its contents.
    platform::AppendToFile(path, text);
}
