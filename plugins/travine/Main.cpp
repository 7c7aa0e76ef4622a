/*
 * Loads the forward and backward scan channels of a host object, corrects both with an
 * exponent-driven nonlinearity model, and writes the corrected pair back to the host as a new
 * step. The constructor builds the widgets and then imports channel 0 and channel 1. Each channel
 * goes into an original image and is copied into a `_nl` image; display, profiles, correlations
 * and saving all read the `_nl` images. Sliders and edit boxes share `exponents_`: `DrawModel`
 * charts them, and Apply warps the originals into the `_nl` images through the cached `warp_`.
 * Both image charts share `crosshair_`, and a left click fixes it and draws profiles at that
 * point. `FormClose` writes back only while `refusal_` is still `None`, then releases all four
 * images.
 */
#include "Main.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/Plugins.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartWindow.h"
#include "platform/gui/Numbers.h"
#include "platform/gui/FitTexts.h"
#include "platform/gui/ScreenFit.h"

namespace travine {

using namespace plugindialogs;
using charts::TAxisKind;
using charts::TChart;
using charts::TChartSeries;
using charts::TSeriesKind;

namespace {

// Forward data is drawn in red and backward data in green, on the profile charts and on both model
// charts.
const QColor kForward = Qt::red;
const QColor kBackward = Qt::green;

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

// Callers keep the returned reference as a member pointer and use it later to clear and refill the
// series.
TChartSeries& AddLine(TChart& chart, const QString& title, const QColor& color)
{
    TChartSeries& s = chart.AddSeries(TSeriesKind::FastLine, title);
    s.SetColor(color);
    return s;
}

// A crosshair line of an image chart: two points, measured on the top and left axes, drawn
// over the picture so that a move redraws only where the line was and where it goes.
TChartSeries& AddCrossLine(TChart& chart, const QColor& color, int width)
{
    TChartSeries& s = chart.AddSeries(TSeriesKind::FastLine);
    s.SetColor(color);
    s.SetLineWidth(width);
    s.SetShowInLegend(false);
    s.SetOverlay(true);
    s.SetHorizontalAxis(TAxisKind::Top);
    s.SetVerticalAxis(TAxisKind::Left);
    // Exactly two points are created here so that `SetLine` can later move points 0 and 1 in place
    // instead of adding points.
    s.AddXY(0, 0);
    s.AddXY(0, 0);
    return s;
}

// Expects a series made by `AddCrossLine`, because it overwrites the two points that series
// already holds.
void SetLine(TChartSeries& s, double x1, double y1, double x2, double y2)
{
    s.SetX(0, x1);
    s.SetY(0, y1);
    s.SetX(1, x2);
    s.SetY(1, y2);
}

// Slider values are the exponent times 100, so 100..200 covers exponents 1.00 to 2.00 in
// hundredths. `TrackBarChange` turns 137 into 1.37, and a page step of 5 moves the exponent by
// 0.05.
QSlider* ExponentBar(QWidget* parent)
{
    auto* bar = new QSlider(Qt::Vertical, parent);
    bar->setRange(100, 200);
    bar->setValue(100);
    bar->setPageStep(5);
    bar->setTickInterval(5);
    bar->setTickPosition(QSlider::TicksBothSides);
    bar->setInvertedAppearance(true); // the smallest exponent at the top
    return bar;
}

} // namespace

// The component's pixels are read as 32-bit RGB rows of `Width * 4` bytes. A QImage built on
// external data does not own that data, so `copy()` gives the result its own pixels, independent
// of the component's buffer. A missing or empty bitmap yields a null image, which
// `Savetobmp1Click` treats as a failure.
QImage ComponentImage(const TDataspm16& component)
{
    const TDataBitmap& b = component.Bitmap();
    if (b.Width <= 0 || b.Height <= 0 || b.Pixels.empty())
        return QImage();
    return QImage(reinterpret_cast<const uchar*>(b.Pixels.data()), b.Width, b.Height, b.Width * 4,
                  QImage::Format_RGB32)
        .copy();
}

// The progress bar followed by long loops, repainted at once (the loops do not yield), and
// only when its percentage changes.
class TFMain::TProgressBar final : public platform::IProgress {
public:
    explicit TProgressBar(QProgressBar& bar) : bar_(bar) {}
    void SetRange(int minimum, int maximum) override
    {
        values_.SetRange(minimum, maximum);
        Show();
    }
    void SetPosition(int position) override
    {
        values_.SetPosition(position);
        Show();
    }
    int Position() const override { return values_.Position; }
    // Nothing can stop a loop that asks, so every long operation runs to its end.
    bool StopRequested() override { return false; }

private:
    void Show()
    {
        // The subtraction is widened to 64 bits before the multiplication by 100, so large ranges
        // cannot overflow. With range 0..400 and position 100 the bar shows 25. A zero or inverted
        // range shows 0.
        const int span = values_.Maximum - values_.Minimum;
        const int percent =
            span > 0
                ? static_cast<int>((std::int64_t{values_.Position} - values_.Minimum) * 100 / span)
                : 0;
        if (percent == shown_)
            return;
        shown_ = percent;
        bar_.setValue(percent);
        bar_.repaint();
    }
    QProgressBar& bar_;
    platform::ProgressValues values_;
    // Starts at -1, which no percentage equals, so the first `SetRange` or `SetPosition` always
    // paints.
    int shown_ = -1;
};

// Order matters here. The images get their notices target before any import. `progress_` is
// created only after `BuildWindow` has made `PBProgress`. The slider handlers fill the four boxes
// from the sliders' starting value of 100, and `FitSize` runs last so that the fitted texts count
// toward the size.
TFMain::TFMain(IPlugIn* host, std::int32_t object, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(host), object_(object)
{
    for (TDataspm16* c : {&Data_forward, &Data_backward, &Data_forward_nl, &Data_backward_nl}) {
        c->SetColorTop(clWhite);
        c->Notices = this;
    }
    BuildWindow();
    // `TProgressBar` holds a reference to the bar, so the bar must already exist here.
    progress_ = std::make_unique<TProgressBar>(*PBProgress);

    // Both crosshairs start at 0.
    DrawCursorLines();
    DrawFixedCursorLines();
    Data_forward.Activated = true;
    Data_backward.Activated = true;
    // Each call sets its exponent from the slider's starting value and writes it into the matching
    // box; the models are redrawn only if `Data_forward_nl` is already activated.
    TBFS_nChange();
    TBFS_mChange();
    TBSS_nChange();
    TBSS_mChange();
    // Column 0 holds the labels. Column 1 gets the coefficients from `SetCoefficient`: row 0 for
    // the X profile, row 1 for the Y profile, row 2 for the whole matrices.
    SGCurrProf->item(0, 0)->setText("current X profiles");
    SGCurrProf->item(1, 0)->setText("current Y profiles");
    SGCurrProf->item(2, 0)->setText("of matrices");
    platform::FitTexts(this);
    // The backward channel is imported only when the forward one succeeded. A failure leaves
    // `refusal_` set, and `FormClose` then skips the write-back.
    if (FImage())
        BImage();
    FitSize();
}

TFMain::~TFMain() = default;

// Builds a grid of three parts. The left column, stretch 3, holds the images and their profiles;
// the right column, stretch 2, holds the models, Apply and the correlations; a bottom row spanning
// both holds the progress bar and status. It then wires every signal to its handler.
void TFMain::BuildWindow()
{
    setWindowTitle("Nonlinearity");

    // Everything lies in a panel that scrolls where the window cannot hold it whole.
    auto* panel = new QWidget;
    panel->setObjectName("PMain");
    PLeftImage = new QWidget(panel);
    PRight = new QWidget(panel);
    PBottom = new QWidget(panel);
    auto* main = new QGridLayout(panel);
    main->setContentsMargins(4, 4, 4, 4);
    main->addWidget(PLeftImage, 0, 0);
    main->addWidget(PRight, 0, 1);
    main->addWidget(PBottom, 1, 0, 1, 2);
    main->setColumnStretch(0, 3);
    main->setColumnStretch(1, 2);

    // The images and their profiles.
    const auto imageChart = [this](const char* name, const char* title) {
        auto* chart = new TChart(PLeftImage);
        chart->SetKeepsTextsWhole(true);
        chart->setObjectName(name);
        chart->SetTitle(title);
        chart->SetLegendVisible(false);
        chart->viewport()->setCursor(Qt::CrossCursor);
        chart->LeftAxis().SetInverted(true);
        chart->TopAxis().SetMinMax(0, 1);
        chart->LeftAxis().SetMinMax(0, 1);
        chart->setContextMenuPolicy(Qt::NoContextMenu);
        return chart;
    };
    ChartLeftI = imageChart("ChartLeftI", "Forward image");
    ChartRightI = imageChart("ChartRightI", "Backward image");
    // Each image chart gets four crosshair lines. The thin yellow pair follows the mouse through
    // `DrawCursorLines`, and the thick red pair marks the last click through
    // `DrawFixedCursorLines`.
    SeriesFVertLine = &AddCrossLine(*ChartLeftI, Qt::yellow, 1);
    SeriesFHorLine = &AddCrossLine(*ChartLeftI, Qt::yellow, 1);
    SeriesFVertLineFixed = &AddCrossLine(*ChartLeftI, Qt::red, 2);
    SeriesFHorLineFixed = &AddCrossLine(*ChartLeftI, Qt::red, 2);
    SeriesBVertLine = &AddCrossLine(*ChartRightI, Qt::yellow, 1);
    SeriesBHorLine = &AddCrossLine(*ChartRightI, Qt::yellow, 1);
    SeriesBVertLineFixed = &AddCrossLine(*ChartRightI, Qt::red, 2);
    SeriesBHorLineFixed = &AddCrossLine(*ChartRightI, Qt::red, 2);
    L_pos = new QLabel("x:", PLeftImage);
    L_pos->setObjectName("L_pos");

    const auto plainChart = [](QWidget* parent, const char* name, const char* title) {
        auto* chart = new TChart(parent);
        chart->SetKeepsTextsWhole(true);
        chart->setObjectName(name);
        chart->SetTitle(title);
        return chart;
    };
    ChartFXprof = plainChart(PLeftImage, "ChartFXprof", "X-profile");
    SeriesFXprof = &AddLine(*ChartFXprof, "forward", kForward);
    SeriesBXprof = &AddLine(*ChartFXprof, "backward", kBackward);
    ChartFYprof = plainChart(PLeftImage, "ChartFYprof", "Y-profile");
    SeriesFYprof = &AddLine(*ChartFYprof, "forward", kForward);
    SeriesBYprof = &AddLine(*ChartFYprof, "backward", kBackward);

    auto* left = new QGridLayout(PLeftImage);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(ChartLeftI, 0, 0);
    left->addWidget(ChartRightI, 0, 1);
    left->addWidget(L_pos, 1, 0, 1, 2);
    left->addWidget(ChartFXprof, 2, 0);
    left->addWidget(ChartFYprof, 2, 1);
    left->setRowStretch(0, 3);
    left->setRowStretch(2, 2);

    // The models with their exponents.
    const auto modelBlock = [&](const char* name, const char* title, charts::TChart*& chart,
                                TChartSeries*& f, TChartSeries*& b, QSlider*& nBar, QSlider*& mBar,
                                QLabel*& nLabel, QLabel*& mLabel, QLineEdit*& nBox,
                                QLineEdit*& mBox) {
        chart = plainChart(PRight, name, title);
        f = &AddLine(*chart, "forward", kForward);
        b = &AddLine(*chart, "backward", kBackward);
        nBar = ExponentBar(PRight);
        mBar = ExponentBar(PRight);
        nLabel = new QLabel("  n = ", PRight);
        mLabel = new QLabel("  m = ", PRight);
        QFont bold = font();
        bold.setBold(true);
        nBox = new QLineEdit(PRight);
        mBox = new QLineEdit(PRight);
        for (QWidget* w : std::initializer_list<QWidget*>{nLabel, mLabel, nBox, mBox})
            w->setFont(bold);
        nBox->installEventFilter(this);
        mBox->installEventFilter(this);
        auto* grid = new QGridLayout;
        grid->addWidget(chart, 0, 0, 2, 1);
        grid->addWidget(nBar, 0, 1);
        grid->addWidget(mBar, 0, 2);
        auto* boxes = new QHBoxLayout;
        boxes->addWidget(nLabel);
        boxes->addWidget(nBox);
        boxes->addWidget(mLabel);
        boxes->addWidget(mBox);
        grid->addLayout(boxes, 2, 0, 1, 3);
        return grid;
    };
    auto* right = new QVBoxLayout(PRight);
    right->setContentsMargins(0, 0, 0, 0);
    // The fast-scan block binds `TBFS_n`/`TBFS_m` to `Enf`/`Emf`, and the slow-scan block binds
    // `TBSS_n`/`TBSS_m` to `Ens`/`Ems`; the two blocks share stretch 3 each against 4 for the
    // correlations.
    right->addLayout(modelBlock("ChartFastScan", "Fast Scan", ChartFastScan, SeriesFastScan_f,
                                SeriesFastScan_b, TBFS_n, TBFS_m, STnf, STmf, Enf, Emf),
                     3);
    right->addLayout(modelBlock("ChartSlowScan", "Slow Scan", ChartSlowScan, SeriesSlowScan_f,
                                SeriesSlowScan_b, TBSS_n, TBSS_m, STns, STms, Ens, Ems),
                     3);
    TBFS_n->setObjectName("TBFS_n");
    TBFS_m->setObjectName("TBFS_m");
    TBSS_n->setObjectName("TBSS_n");
    TBSS_m->setObjectName("TBSS_m");
    Enf->setObjectName("Enf");
    Emf->setObjectName("Emf");
    Ens->setObjectName("Ens");
    Ems->setObjectName("Ems");
    BBApply = new QPushButton("Apply nonlinearity", PRight);
    BBApply->setObjectName("BBApply");
    // As the default button, Apply is pressed by Enter. `BBApplyClick` commits all four boxes
    // first, so a value typed into a box that still has focus is used.
    BBApply->setDefault(true);
    BBApply->setAutoDefault(true);
    right->addWidget(BBApply);

    GBCorr = new QGroupBox("Correlations", PRight);
    // Every cell gets an item here because the constructor and `SetCoefficient` write through
    // `item(row, col)`, which would otherwise return null.
    SGCurrProf = new QTableWidget(3, 2, GBCorr);
    SGCurrProf->setObjectName("SGCurrProf");
    SGCurrProf->horizontalHeader()->hide();
    SGCurrProf->verticalHeader()->hide();
    SGCurrProf->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SGCurrProf->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The height fits three default-height rows plus 4 pixels, so the table shows its three rows
    // without scrolling.
    SGCurrProf->setFixedHeight(3 * SGCurrProf->verticalHeader()->defaultSectionSize() + 4);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 2; ++c)
            SGCurrProf->setItem(r, c, new QTableWidgetItem);
    ChartCorrX = plainChart(GBCorr, "ChartCorrX", "coefficient correlations of X scan");
    SeriesCorrCoeffX = &AddLine(*ChartCorrX, "", Qt::red);
    SeriesCorrCoeffX->SetShowInLegend(false);
    ChartCorrY = plainChart(GBCorr, "ChartCorrY", "coefficient correlations of Y scan");
    SeriesCorrCoeffY = &AddLine(*ChartCorrY, "", Qt::red);
    SeriesCorrCoeffY->SetShowInLegend(false);
    ChartCorrX->SetLegendVisible(false);
    ChartCorrY->SetLegendVisible(false);
    BBCorrCoeffProf = new QPushButton("Profiles correlation", GBCorr);
    BBCorrCoeffProf->setObjectName("BBCorrCoeffProf");
    BBCorrCoeffProf->setAutoDefault(false);
    auto* corr = new QGridLayout(GBCorr);
    corr->addWidget(SGCurrProf, 0, 0, 1, 2);
    corr->addWidget(ChartCorrX, 1, 0);
    corr->addWidget(ChartCorrY, 1, 1);
    corr->addWidget(BBCorrCoeffProf, 2, 0, 1, 2);
    right->addWidget(GBCorr, 4);

    PBProgress = new QProgressBar(PBottom);
    PBProgress->setObjectName("PBProgress");
    PBProgress->setRange(0, 100);
    PBProgress->setValue(0);
    STStatus = new QLabel("Status", PBottom);
    STStatus->setObjectName("STStatus");
    auto* bottom = new QHBoxLayout(PBottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addWidget(PBProgress, 1);
    bottom->addWidget(STStatus, 2);

    PMImages = new QMenu(this);
    Savetospm = PMImages->addAction("Save to *.spm");
    Savetospm->setObjectName("Savetospm");
    Savetobmp1 = PMImages->addAction("Save to *.bmp");
    Savetobmp1->setObjectName("Savetobmp1");

    connect(TBFS_n, &QSlider::valueChanged, this, [this] { TBFS_nChange(); });
    connect(TBFS_m, &QSlider::valueChanged, this, [this] { TBFS_mChange(); });
    connect(TBSS_n, &QSlider::valueChanged, this, [this] { TBSS_nChange(); });
    connect(TBSS_m, &QSlider::valueChanged, this, [this] { TBSS_mChange(); });
    connect(BBApply, &QPushButton::clicked, this, [this] { BBApplyClick(); });
    connect(BBCorrCoeffProf, &QPushButton::clicked, this, [this] { BBCorrCoeffProfClick(); });
    // The image charts pass mouse positions in widget pixels; `MouseMove` and `MouseDown` convert
    // them to image coordinates through the axes.
    connect(ChartLeftI, &TChart::MouseMove, this,
            [this](Qt::KeyboardModifiers, int x, int y) { ChartLeftIMouseMove(x, y); });
    connect(ChartRightI, &TChart::MouseMove, this,
            [this](Qt::KeyboardModifiers, int x, int y) { ChartRightIMouseMove(x, y); });
    connect(ChartLeftI, &TChart::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                ChartLeftIMouseDown(b, x, y);
            });
    connect(ChartRightI, &TChart::MouseDown, this,
            [this](Qt::MouseButton b, Qt::KeyboardModifiers, int x, int y) {
                ChartRightIMouseDown(b, x, y);
            });
    connect(Savetospm, &QAction::triggered, this, [this] { SavetospmClick(); });
    connect(Savetobmp1, &QAction::triggered, this, [this] { Savetobmp1Click(); });

    // The dialog itself holds only the scroll area that wraps `panel`.
    auto* scrolling = new QVBoxLayout(this);
    scrolling->setContentsMargins(0, 0, 0, 0);
    scrolling->addWidget(charts::ScrollingArea(panel, this));
}

void TFMain::FitSize()
{
    // The designed size, grown until every chart is whole, within the screen's room; the
    // window keeps the size it opens at.
    setFixedSize(charts::OpeningSize(*this, QSize(1024, 721), platform::LargestWindowSize(*this)));
}

// Losing focus in any of the four exponent boxes commits that box. The event is still passed on to
// `QDialog::eventFilter`, so the box handles it as usual.
bool TFMain::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == Enf)
            EnfExit();
        else if (watched == Emf)
            EmfExit();
        else if (watched == Ens)
            EnsExit();
        else if (watched == Ems)
            EmsExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TFMain::Beep()
{
    Dialogs().Beep();
}

// `hand` selects the error icon; otherwise the message has no icon.
void TFMain::Message(const std::string& text, const std::string& caption, bool hand)
{
    ShowMessage(nullptr, text, caption, hand ? TMessageIcon::Error : TMessageIcon::None);
}

// ---------------------------------------------------------------------------------------
// The images

bool TFMain::ImportMatrix(std::int32_t channel, TDataspm16& target)
{
    // Reads the channel's size, steps and Z scale, then locks its raw values. `CheckChannel`
    // classifies them before anything is converted. On any refusal `refusal_` records the reason
    // and the call returns false; on success `refusal_` is left untouched.
    const std::int32_t w = host_->GetWidth(object_, channel);
    const std::int32_t h = host_->GetHeight(object_, channel);
    const double xStep = host_->GetXStep(object_, channel);
    const double yStep = host_->GetYStep(object_, channel);
    const double zScale = host_->GetZScale(object_, channel);
    const std::int32_t* raw = host_->LockData(object_, channel);
    switch (CheckChannel(raw, w, h)) {
    case TImportCheck::Absent:
        refusal_ = TRefusal::Absent;
        ShowMessage(nullptr, DataAbsent, "");
        return false;
    case TImportCheck::TooWide:
        refusal_ = TRefusal::TooWide;
        ShowMessage(nullptr, RangeTooWide, "");
        return false;
    case TImportCheck::Ok:
        break;
    }
    if (!ImportChannel(raw, w, h, xStep, yStep, zScale, target)) {
        refusal_ = TRefusal::NoMemory;
        Beep();
        Message("Too few free memory for data loading!", "FILE LOAD ERROR", true);
        return false;
    }
    return true;
}

// The axes span the image size, so axis values equal pixel indices. `MouseMove` and `MouseDown`
// rely on this when they convert positions with `CalcPosPoint`.
void TFMain::SetUpImageChart(TChart& chart, const TDataspm16& image)
{
    chart.SetBackImage(ComponentImage(image));
    chart.TopAxis().SetMinMax(0, image.mx());
    chart.LeftAxis().SetMinMax(0, image.my());
}

bool TFMain::FImage()
{
    if (!ImportMatrix(0, Data_forward))
        return false;
    // The corrected copy is emptied and refilled from the fresh original, so a warp always starts
    // from unmodified data.
    Data_forward_nl.Activated = true;
    Data_forward_nl.UnData();
    if (!Data_forward_nl.Copy(Data_forward)) {
        refusal_ = TRefusal::NoMemory;
        return false;
    }
    SetUpImageChart(*ChartLeftI, Data_forward_nl);
    const double mx = Data_forward.mx();
    const double my = Data_forward.my();
    // Both crosshairs start at the image centre, as full-length lines. For a 256 by 128 image the
    // vertical line sits at x 128 and runs over y 0..128, and the horizontal line sits at y 64 and
    // runs over x 0..256. `MouseMove` later moves only their positions, not their ends.
    crosshair_.VX1 = crosshair_.VX2 = Data_forward.mx() / 2;
    crosshair_.VY1 = 0;
    crosshair_.VY2 = my;
    crosshair_.HY1 = crosshair_.HY2 = Data_forward.my() / 2;
    crosshair_.HX1 = 0;
    crosshair_.HX2 = mx;
    DrawCursorLines();
    DrawFixedCursorLines();
    // The models can only be drawn now, because their point counts come from the loaded image's
    // width and height.
    DrawModel(true);
    DrawModel(false);
    SetStatus("Status - waiting...");
    return true;
}

// Same as `FImage` for channel 1 and the right chart. The crosshair set by `FImage` is kept and
// redrawn on both charts, and the models still take their point counts from the forward image.
bool TFMain::BImage()
{
    if (!ImportMatrix(1, Data_backward))
        return false;
    Data_backward_nl.Activated = true;
    Data_backward_nl.UnData();
    if (!Data_backward_nl.Copy(Data_backward)) {
        refusal_ = TRefusal::NoMemory;
        return false;
    }
    SetUpImageChart(*ChartRightI, Data_backward_nl);
    DrawCursorLines();
    DrawFixedCursorLines();
    DrawModel(true);
    DrawModel(false);
    SetStatus("Status - waiting...");
    return true;
}

void TFMain::WarpImage(const TDataspm16& source, TDataspm16& target, const char* status)
{
    // Both images must hold at least width times height values and have the same size; otherwise
    // nothing changes and no status is shown. Because of this, Apply can show an unchanged
    // picture.
    const std::size_t count = static_cast<std::size_t>(source.mx()) * source.my();
    if (!source.HasBlock() || !target.HasBlock() || source.Block().size() < count ||
        target.Block().size() < count || target.mx() != source.mx() || target.my() != source.my())
        return;
    SetStatus(status);
    // The cached warp is reused while it fits the image size and the current exponents, and is
    // rebuilt only when either changes.
    if (!warp_ || !warp_->Fits(source.mx(), source.my(), exponents_, true))
        warp_.emplace(source.mx(), source.my(), exponents_, true);
    // The gaps are filled in the same pass over the rows as the warp.
    std::uint16_t* values = target.DataLockate();
    // The target's values are written between `DataLockate` and `DataUnLockate`, so both calls
    // must stay paired around `Apply`.
    warp_->Apply(source.Block().data(), values, nullptr, *progress_);
    target.DataUnLockate();
    SetStatus("Status - waiting...");
    FillGaps(target);
}

void TFMain::WarpForwardImage()
{
    WarpImage(Data_forward, Data_forward_nl, "Status - recalculation forwarding image");
}

void TFMain::WarpBackwardImage()
{
    WarpImage(Data_backward, Data_backward_nl, "Status - recalculation backwarding image");
}

// Only the status, the progress bar, the mean and the bitmap are updated here. With 256 rows the
// bar jumps to row 255 of 0..256, which is 99 percent. With one row or none, the position is left
// as set by the range.
void TFMain::FillGaps(TDataspm16& target)
{
    // The points themselves were filled with the warp; what remains is the image's own.
    SetStatus("Status - fitting image");
    progress_->SetRange(0, target.my());
    if (target.my() > 1)
        progress_->SetPosition(target.my() - 1);
    SetStatus("Status - waiting...");
    // The corrected image's own mean, for its coefficient.
    target.SetMean(target.ValuesMean());
    // The bitmap is recalculated after the values changed and before `BBApplyClick` builds its
    // picture from it with `ComponentImage`.
    target.ReCalcBMP();
}

// ---------------------------------------------------------------------------------------
// Models and exponents

void TFMain::DrawModel(bool fast)
{
    // The fast model has one point per column and the slow model one per row, both sized from the
    // corrected forward image. Here `n` is that count and `e` is the n exponent. Every curve value
    // is truncated toward zero, so 3.9 is plotted as 3.
    TChartSeries& f = fast ? *SeriesFastScan_f : *SeriesSlowScan_f;
    TChartSeries& b = fast ? *SeriesFastScan_b : *SeriesSlowScan_b;
    const int n = fast ? Data_forward_nl.mx() : Data_forward_nl.my();
    const float m = fast ? exponents_.FastM : exponents_.SlowM;
    const float e = fast ? exponents_.FastN : exponents_.SlowN;
    f.Clear();
    b.Clear();
    for (int i = 0; i < n; ++i) {
        f.AddXY(i, std::trunc(ForwardNonlinearity(i, n, m, e)), "", kForward);
        b.AddXY(i, std::trunc(BackwardNonlinearity(i, n, m, e)), "", kBackward);
    }
}

// Slider 115 gives the exponent 1.15, and the box shows at most three significant digits. The
// model is redrawn only once `FImage` has activated the corrected forward image.
void TFMain::TrackBarChange(QSlider* bar, QLineEdit* box, float& exponent, bool fast)
{
    exponent = static_cast<float>(bar->value() * 0.01);
    box->setText(Text(platform::FloatToStrF(exponent, platform::ffGeneral, 3, 0)));
    if (Data_forward_nl.Activated)
        DrawModel(fast);
}

void TFMain::TBFS_nChange()
{
    TrackBarChange(TBFS_n, Enf, exponents_.FastN, true);
}

void TFMain::TBFS_mChange()
{
    TrackBarChange(TBFS_m, Emf, exponents_.FastM, true);
}

void TFMain::TBSS_nChange()
{
    TrackBarChange(TBSS_n, Ens, exponents_.SlowN, false);
}

void TFMain::TBSS_mChange()
{
    TrackBarChange(TBSS_m, Ems, exponents_.SlowM, false);
}

// Text that does not parse shows the conversion error, restores the box from the current exponent
// and leaves everything else unchanged. A parsed value is clamped to 1..2, so 2.7 becomes 2 and
// 0.5 becomes 1.
void TFMain::ExponentExit(QLineEdit* box, QSlider* bar, float& exponent, bool fast)
{
    double value = 0;
    try {
        value = platform::StrToFloat(box->text().toStdString());
    } catch (const platform::EConvertError& e) {
        ShowMessage(this, e.what(), "", TMessageIcon::Error);
        box->setText(Text(platform::FloatToStrF(exponent, platform::ffGeneral, 3, 0)));
        return;
    }
    value = std::clamp(value, 1.0, 2.0);
    exponent = static_cast<float>(value);
    // A hundredth that the binary value falls just short of still counts: 1.15 is 115.
    const QSignalBlocker quiet(bar);
    bar->setValue(static_cast<int>(value * 100 + 1e-6));
    TrackBarChange(bar, box, exponent, fast);
}

void TFMain::EnfExit()
{
    ExponentExit(Enf, TBFS_n, exponents_.FastN, true);
}

void TFMain::EmfExit()
{
    ExponentExit(Emf, TBFS_m, exponents_.FastM, true);
}

void TFMain::EnsExit()
{
    ExponentExit(Ens, TBSS_n, exponents_.SlowN, false);
}

void TFMain::EmsExit()
{
    ExponentExit(Ems, TBSS_m, exponents_.SlowM, false);
}

// The four boxes are committed in turn. A box that fails to parse shows its own message and keeps
// its old exponent, while the others still commit.
void TFMain::CommitExponents()
{
    EnfExit();
    EmfExit();
    EnsExit();
    EmsExit();
}

// ---------------------------------------------------------------------------------------
// Apply and the correlations

void TFMain::BBApplyClick()
{
    // The exponents are committed before either warp, so both images use the same values. Each
    // picture is replaced right after its own warp. The profiles are redrawn at the last fixed
    // point, and the matrix coefficient goes to row 2.
    CommitExponents();
    WarpForwardImage();
    ChartLeftI->SetBackImage(ComponentImage(Data_forward_nl));
    WarpBackwardImage();
    ChartRightI->SetBackImage(ComponentImage(Data_backward_nl));
    Dialogs().Beep();
    ShowProfiles(profileX_, profileY_);
    SetCoefficient(2, MatrixCorrelation());
}

// An empty result shows as "-" in the correlation table.
std::optional<double> TFMain::MatrixCorrelation()
{
    SetStatus("Status - searching correlation of matrices");
    const std::optional<double> r =
        travine::MatrixCorrelation(Data_forward_nl, Data_backward_nl, *progress_);
    SetStatus("Status - searching is finished");
    return r;
}

std::optional<double> TFMain::ProfileCorrelation(const TChartSeries& s, const TChartSeries& t) const
{
    // The two series are paired by index over the shorter length only; any extra points of the
    // longer series are ignored.
    const int n = std::min(s.Count(), t.Count());
    std::vector<double> a(static_cast<std::size_t>(n));
    std::vector<double> b(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        a[static_cast<std::size_t>(i)] = s.Y(i);
        b[static_cast<std::size_t>(i)] = t.Y(i);
    }
    return travine::ProfileCorrelation(a.data(), b.data(), a.size());
}

// Both curves are cleared before the search, so a coefficient left empty leaves a gap instead of
// an old point.
void TFMain::BBCorrCoeffProfClick()
{
    SeriesCorrCoeffY->Clear();
    SeriesCorrCoeffX->Clear();
    SetStatus("Status - searching profiles correlation of matrices");
    const TProfileCoefficients c =
        ProfilesCorrelation(Data_forward_nl, Data_backward_nl, *progress_);
    // A column or row without a coefficient draws no point.
    for (std::size_t x = 0; x < c.Columns.size(); ++x)
        if (c.Columns[x])
            SeriesCorrCoeffX->AddXY(static_cast<double>(x), *c.Columns[x], "", Qt::red);
    for (std::size_t y = 0; y < c.Rows.size(); ++y)
        if (c.Rows[y])
            SeriesCorrCoeffY->AddXY(static_cast<double>(y), *c.Rows[y], "", Qt::red);
    SetStatus("Status - searching is finished");
}

// Shows up to seven significant digits, or "-" when there is no coefficient.
void TFMain::SetCoefficient(int row, std::optional<double> r)
{
    SGCurrProf->item(row, 1)->setText(r ? Text(platform::FloatToStrF(*r, platform::ffGeneral, 7, 0)) : QString("-"));
}

// Repainted at once, like the progress bar, so the text is visible during the long loop that
// follows a call.
void TFMain::SetStatus(const char* text)
{
    STStatus->setText(text);
    STStatus->repaint();
}

// ---------------------------------------------------------------------------------------
// Crosshairs and profiles

void TFMain::DrawCursorLines()
{
    // Both charts draw the same moving crosshair because they share `crosshair_`.
    const TCrosshair& c = crosshair_;
    SetLine(*SeriesFVertLine, c.VX1, c.VY1, c.VX2, c.VY2);
    SetLine(*SeriesFHorLine, c.HX1, c.HY1, c.HX2, c.HY2);
    SetLine(*SeriesBVertLine, c.VX1, c.VY1, c.VX2, c.VY2);
    SetLine(*SeriesBHorLine, c.HX1, c.HY1, c.HX2, c.HY2);
}

// The fixed lines copy the current crosshair, which `MouseMove` last set, so a click fixes the
// crosshair where the mouse was. The profiles are cleared here because they belong to the previous
// fixed point.
void TFMain::DrawFixedCursorLines()
{
    const TCrosshair& c = crosshair_;
    SetLine(*SeriesFVertLineFixed, c.VX1, c.VY1, c.VX2, c.VY2);
    SetLine(*SeriesFHorLineFixed, c.HX1, c.HY1, c.HX2, c.HY2);
    SetLine(*SeriesBVertLineFixed, c.VX1, c.VY1, c.VX2, c.VY2);
    SetLine(*SeriesBHorLineFixed, c.HX1, c.HY1, c.HX2, c.HY2);
    SeriesFXprof->Clear();
    SeriesBXprof->Clear();
    SeriesFYprof->Clear();
    SeriesBYprof->Clear();
}

// The X profile is row `y` across every column, and the Y profile is column `x` down every row;
// both images are walked with the forward image's size. `x` and `y` are stored so that
// `BBApplyClick` redraws the same profiles. The coefficients go to rows 0 and 1.
void TFMain::ShowProfiles(int x, int y)
{
    SeriesFXprof->Clear();
    SeriesBXprof->Clear();
    SeriesFYprof->Clear();
    SeriesBYprof->Clear();
    profileX_ = x;
    profileY_ = y;
    for (int i = 0; i < Data_forward_nl.mx(); ++i) {
        SeriesFXprof->AddXY(i, Data_forward_nl.GetDataPoint(i, y), "", kForward);
        SeriesBXprof->AddXY(i, Data_backward_nl.GetDataPoint(i, y), "", kBackward);
    }
    for (int i = 0; i < Data_forward_nl.my(); ++i) {
        SeriesFYprof->AddXY(i, Data_forward_nl.GetDataPoint(x, i), "", kForward);
        SeriesBYprof->AddXY(i, Data_backward_nl.GetDataPoint(x, i), "", kBackward);
    }
    SetCoefficient(0, ProfileCorrelation(*SeriesFXprof, *SeriesBXprof));
    SetCoefficient(1, ProfileCorrelation(*SeriesFYprof, *SeriesBYprof));
}

void TFMain::MouseMove(TChart& chart, int x, int y)
{
    // Moves outside the plot area are ignored, so the crosshair stays at the last position inside
    // it.
    if (!chart.PlotArea().contains(x, y))
        return;
    const double X = chart.TopAxis().CalcPosPoint(x);
    const double Y = chart.LeftAxis().CalcPosPoint(y);
    // Only the vertical line's x and the horizontal line's y follow the mouse; their ends keep the
    // full image span set in `FImage`.
    crosshair_.VX1 = crosshair_.VX2 = X;
    crosshair_.HY1 = crosshair_.HY2 = Y;
    DrawCursorLines();
    // The label shows the row before the column, each truncated toward zero.
    L_pos->setText(charts::TChartAxis::LabelValue(static_cast<int>(Y)) + " " +
                   charts::TChartAxis::LabelValue(static_cast<int>(X)));
}

void TFMain::MouseDown(TChart& chart, Qt::MouseButton button, int x, int y, bool forward)
{
    // A left click fixes the crosshair. Profiles are drawn only for a point inside the image, so X
    // -0.5 is rejected and X 12.7 selects column 12. Either button records which chart was chosen,
    // and the save actions use that choice.
    if (button == Qt::LeftButton) {
        DrawFixedCursorLines();
        const double X = chart.TopAxis().CalcPosPoint(x);
        const double Y = chart.LeftAxis().CalcPosPoint(y);
        // Only a point of the image has profiles.
        if (X >= 0 && Y >= 0 && X < Data_forward_nl.mx() && Y < Data_forward_nl.my())
            ShowProfiles(static_cast<int>(X), static_cast<int>(Y));
        forwardSelected_ = forward;
    } else if (button == Qt::RightButton) {
        forwardSelected_ = forward;
        // The menu opens at the click point, converted from the chart's coordinates to the screen.
        PMImages->popup(chart.mapToGlobal(QPoint(x, y)));
    }
}

void TFMain::ChartLeftIMouseMove(int x, int y)
{
    MouseMove(*ChartLeftI, x, y);
}

void TFMain::ChartRightIMouseMove(int x, int y)
{
    MouseMove(*ChartRightI, x, y);
}

void TFMain::ChartLeftIMouseDown(Qt::MouseButton button, int x, int y)
{
    MouseDown(*ChartLeftI, button, x, y, true);
}

void TFMain::ChartRightIMouseDown(Qt::MouseButton button, int x, int y)
{
    MouseDown(*ChartRightI, button, x, y, false);
}

// ---------------------------------------------------------------------------------------
// Saving and the write-back

void TFMain::SavetospmClick()
{
    // Saves whichever corrected image the last click chose, under the name picked in the dialog; a
    // cancelled dialog saves nothing.
    SaveDialog.Title = "save image to *.spm";
    SaveDialog.DefaultExt = "spm";
    SaveDialog.Filter = "spm files (*.spm)|*.spm";
    SaveDialog.FilterIndex = 1;
    if (Dialogs().Save(this, SaveDialog))
        (forwardSelected_ ? Data_forward_nl : Data_backward_nl).SaveData(SaveDialog.FileName);
}

void TFMain::Savetobmp1Click()
{
    SaveDialog.Title = "save image to *.bmp";
    SaveDialog.DefaultExt = "bmp";
    SaveDialog.Filter = "bitmap files (*.bmp)|*.bmp";
    SaveDialog.FilterIndex = 1;
    if (!Dialogs().Save(this, SaveDialog))
        return;
    // A null image, from an empty bitmap, is reported the same way as a file that cannot be
    // written.
    const QImage image = ComponentImage(forwardSelected_ ? Data_forward_nl : Data_backward_nl);
    if (image.isNull() || !charts::SaveImageAsBmp(image, QString::fromStdString(SaveDialog.FileName))) {
        Beep();
        Message("I can't create the file: " + SaveDialog.FileName + "!\r\n", "", false);
    }
}

// Needs a locked host buffer and an image that matches the channel's width and height and holds at
// least that many values. Any failure shows an error and returns false before anything is written.
// The 16-bit values are widened into the host's 32-bit buffer.
bool TFMain::WriteChannel(std::int32_t object, std::int32_t channel, std::int32_t* values,
                          const TDataspm16& image)
{
    if (!values) {
        ShowMessage(this, "Lock data", "Error", TMessageIcon::Error);
        return false;
    }
    const int mx = image.mx();
    const int my = image.my();
    if (host_->GetWidth(object, channel) != mx || host_->GetHeight(object, channel) != my ||
        image.Block().size() < static_cast<std::size_t>(mx) * my) {
        ShowMessage(this,
                    "Error! The corrected image does not fit channel " + std::to_string(channel),
                    "Error", TMessageIcon::Error);
        return false;
    }
    const std::uint16_t* from = image.Block().data();
    std::copy(from, from + static_cast<std::size_t>(mx) * my, values);
    return true;
}

void TFMain::FormClose()
{
    // `closed_` makes a second call do nothing, so the step is created and the images released
    // only once.
    if (closed_)
        return;
    closed_ = true;
    if (refusal_ == TRefusal::None) {
        // A negative step number means the host made no step, and only a message follows.
        // Otherwise both corrected images are written, the whole step is updated and channel 0 is
        // shown. The results of `WriteChannel` are not checked.
        const std::int32_t next = host_->NewStep(object_, "Nonlinearity");
        if (next < 0) {
            ShowMessage(this, NoStepCreated, "Error", TMessageIcon::Error);
        } else {
            // Both channels are locked first, in this order, as the host expects.
            std::int32_t* forward = host_->LockData(next, 0);
            std::int32_t* backward = host_->LockData(next, 1);
            WriteChannel(next, 0, forward, Data_forward_nl);
            WriteChannel(next, 1, backward, Data_backward_nl);
            host_->UpdateAll(next);
            host_->UpdateChannelAndShow(next, 0);
        }
    }
    // All four images are released whether or not anything was written.
    for (TDataspm16* c : {&Data_forward, &Data_backward, &Data_forward_nl, &Data_backward_nl})
        c->UnData();
}

} // namespace travine
