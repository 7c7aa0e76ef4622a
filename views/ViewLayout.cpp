/*
 * Builds and runs the view-layout window. It is a tab control whose General page (light switch,
 * polar and tilt angle bars, edits and dials) and Palette editor exist from construction, while
 * the 3D, Colors and Show pages get their controls only when the first step is attached.
 * AttachObject binds the window to a step's ViewSettings and fills the controls from them. Slider
 * and check-box changes fire their handlers even when code sets them, so the filling_ flag lets
 * those handlers store values but skip redrawing. A handler stores its setting, then redraws what
 * depends on it through Apply, Repaint3D or Compose2DViews, and does nothing unless Active().
 */
#include "views/ViewLayout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "views/PaletteMarkerEditor.h"
#include "views/View2D.h"
#include "views/ViewHost.h"
#include "components/ZtImage.h"
#include "data/ObjectSPM.h"
#include "data/Surfacedata.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Text.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/FitTexts.h"

// The form in use. The destructor clears it only when it still points at the form being destroyed.
TViewLayoutForm* ViewLayoutForm = nullptr;

namespace {

constexpr double Pi = 3.141592653589793;

// A horizontal slider with ticks below it. Its page step is how far one click beside the handle
// moves it, and the tick interval spaces the marks.
QSlider* NewBar(QWidget* owner, const char* name, int min, int max, int position, int page, int ticks)
{
    auto* bar = new QSlider(Qt::Horizontal, owner);
    bar->setObjectName(name);
    bar->setRange(min, max);
    bar->setValue(position);
    bar->setPageStep(page);
    bar->setTickInterval(ticks);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

// A picture of fixed size whose background bitmap has the same size, so that swatches and dials
// can draw over all of it.
TZtImage* NewPicture(QWidget* owner, const char* name, int width, int height)
{
    auto* image = new TZtImage(owner);
    image->setObjectName(name);
    image->setFixedSize(width, height);
    image->Background()->SetSize(width, height);
    image->SetAutoRefresh(true);
    image->Loaded();
    return image;
}

QCheckBox* NewCheck(QWidget* owner, const char* name, const char* caption)
{
    auto* box = new QCheckBox(QString::fromUtf8(caption), owner);
    box->setObjectName(name);
    return box;
}

QComboBox* NewChooser(QWidget* owner, const char* name, const QStringList& items)
{
    auto* box = new QComboBox(owner);
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

//! An empty page of `tabs` with its tab.
QWidget* NewPage(QTabWidget* tabs, const char* name, const char* caption)
{
    auto* page = new QWidget(tabs);
    page->setObjectName(name);
    tabs->addTab(page, caption);
    return page;
}

// Multiplies by pi and by one 180th. For example, 90 degrees gives pi/2.
double Radians(double degrees)
{
    return degrees * 3.141592653589793 * 0.005555555555555556;
}

// Fills the whole background with the colour inside a black outline. The Colors page uses it for
// its swatches.
void Swatch(TZtImage* image, platform::TColor colour)
{
    platform::TCanvas* c = image->Background()->Canvas();
    c->Pen = platform::TPen{platform::clBlack};
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = colour;
    c->Rectangle(0, 0, image->Background()->Width(), image->Background()->Height());
}

//! The point of a dial: a blue circle of radius 4 filled black, after a red line to it.
void DialHand(platform::TCanvas* c, int fromX, int fromY, int x, int y)
{
    c->Pen = platform::TPen{platform::clRed};
    c->MoveTo(fromX, fromY);
    c->LineTo(x, y);
    c->Pen = platform::TPen{platform::clBlue};
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clBlack;
    c->Ellipse(x - 4, y - 4, x + 4, y + 4);
}

}  // namespace

// Lays out the General page now and leaves the other tabs empty and disabled. Where Settings is
// null, the dials draw both angles as 0.
TViewLayoutForm::TViewLayoutForm(QWidget* owner) : QWidget(owner)
{
    setObjectName("ViewLayoutForm");
    setWindowTitle("View layout");
    setMinimumSize(237, 389);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    layout->addWidget(PageControl);
    BuildGeneralPage();
    // The pages behind the first are filled when a step is first attached: until then the
    // page control is disabled and none of them can be shown.
    TS3D = NewPage(PageControl, "TS3D", "3D View");
    // The palette page, at fixed places, scrolls where the window is lower than the page.
    auto* paletteArea = new QScrollArea(PageControl);
    paletteArea->setObjectName("PaletteArea");
    paletteArea->setFrameShape(QFrame::NoFrame);
    paletteArea->setWidgetResizable(true);
    tsPalette = new TPaletteMarkerEditor;
    tsPalette->setObjectName("tsPalette");
    paletteArea->setWidget(tsPalette);
    PageControl->addTab(paletteArea, "Palette");
    tsColors = NewPage(PageControl, "tsColors", "Colors");
    tsShow = NewPage(PageControl, "tsShow", "Show");
    PageControl->setEnabled(false);
    // FormCreate: the pictures at the size of their images, the swatches and dials drawn.
    DrawPolarDial();
    DrawTiltDial();
    DrawRuler();
    // Fits the texts of the controls built so far to the font. AttachObject does this once more
    // after the later pages exist.
    platform::FitTexts(this);
}

// Tells the host that its tool-bar button should come up, and forgets the global pointer only if
// it names this form.
TViewLayoutForm::~TViewLayoutForm()
{
    if (IViewHost* host = ViewHost())
        host->ViewLayoutGone();
    if (ViewLayoutForm == this)
        ViewLayoutForm = nullptr;
}

void TViewLayoutForm::BuildGeneralPage()
{
    tsGeneral = new QWidget(PageControl);
    tsGeneral->setObjectName("tsGeneral");
    auto* page = new QVBoxLayout(tsGeneral);
    auto* group = new QGroupBox(" Light ", tsGeneral);
    group->setObjectName("GroupBoxLight");
    auto* grid = new QGridLayout(group);
    cbLight = NewCheck(group, "cbLight", "Enable &light");
    cbAutoApply = NewCheck(group, "cbAutoApply", "&Apply automatically");
    cbAutoApply->setChecked(true);
    btApply = new QPushButton("&Apply", group);
    btApply->setObjectName("btApply");
    grid->addWidget(cbLight, 0, 0);
    grid->addWidget(cbAutoApply, 1, 0);
    grid->addWidget(btApply, 1, 1);
    grid->addWidget(new QLabel("Polar angle:", group), 2, 0);
    grid->addWidget(new QLabel("Tilt angle:", group), 2, 1);
    ImageFi = NewPicture(group, "ImageFi", 100, 100);
    ImageAlfa = NewPicture(group, "ImageAlfa", 100, 100);
    grid->addWidget(ImageFi, 3, 0);
    grid->addWidget(ImageAlfa, 3, 1);
    // The polar bar runs from 0 to 360 degrees and the tilt bar from 0 to 90. The edits' maximum
    // lengths of 3 and 2 match the digit counts of these ranges.
    tbAngleFi = NewBar(group, "tbAngleFi", 0, 360, 0, 45, 45);
    tbAngleAlfa = NewBar(group, "tbAngleAlfa", 0, 90, 0, 30, 10);
    grid->addWidget(tbAngleFi, 4, 0);
    grid->addWidget(tbAngleAlfa, 4, 1);
    auto ends = [group](const char* low, const char* high) {
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(low, group));
        row->addStretch();
        row->addWidget(new QLabel(high, group));
        return row;
    };
    grid->addLayout(ends("0", "360"), 5, 0);
    grid->addLayout(ends("0", "90"), 5, 1);
    eAngleFi = new QLineEdit("000", group);
    eAngleFi->setObjectName("eAngleFi");
    eAngleFi->setMaxLength(3);
    eAngleAlfa = new QLineEdit("00", group);
    eAngleAlfa->setObjectName("eAngleAlfa");
    eAngleAlfa->setMaxLength(2);
    grid->addWidget(eAngleFi, 6, 0);
    grid->addWidget(eAngleAlfa, 6, 1);
    page->addWidget(group);
    page->addStretch();
    PageControl->addTab(tsGeneral, "General");

    connect(cbLight, &QCheckBox::toggled, this, [this] { cbLightClick(); });
    connect(btApply, &QPushButton::clicked, this, [this] { btApplyClick(); });
    connect(tbAngleFi, &QSlider::valueChanged, this, [this] { tbAngleFiChange(); });
    connect(tbAngleAlfa, &QSlider::valueChanged, this, [this] { tbAngleAlfaChange(); });
    // The form filters the edits' events so that leaving an edit, rather than each keystroke,
    // checks and applies its value.
    eAngleFi->installEventFilter(this);
    eAngleAlfa->installEventFilter(this);
}

// Runs only once: the flag keeps a second attach from adding the controls again to pages that
// already have them.
void TViewLayoutForm::BuildLaterPages()
{
    if (laterPagesBuilt_)
        return;
    laterPagesBuilt_ = true;
    Build3DPage();
    BuildColorsPage();
    BuildShowPage();
}

void TViewLayoutForm::Build3DPage()
{
    auto* page = new QVBoxLayout(TS3D);
    auto* scale = new QGroupBox(" Scale ", TS3D);
    scale->setObjectName("GroupBoxView3D");
    auto* grid = new QGridLayout(scale);
    // The XY bar gives ScaleXY as a tenth of its position, 1.0 to 10.0. The distance bar gives
    // Zoom3D as a tenth, 0.2 to 3.0. The Z bar maps through ScaleZOf.
    tbScaleXY = NewBar(scale, "tbScaleXY", 10, 100, 10, 20, 10);
    tbScaleZ = NewBar(scale, "tbScaleZ", 1, 100, 1, 10, 10);
    tbZoom = NewBar(scale, "tbZoom", 2, 30, 10, 5, 5);
    grid->addWidget(new QLabel("Scale XY", scale), 0, 0);
    grid->addWidget(tbScaleXY, 0, 1);
    grid->addWidget(new QLabel("Scale Z", scale), 1, 0);
    grid->addWidget(tbScaleZ, 1, 1);
    grid->addWidget(new QLabel("Distance", scale), 2, 0);
    grid->addWidget(tbZoom, 2, 1);
    page->addWidget(scale);
    auto* skin = new QGroupBox(" Skin ", TS3D);
    skin->setObjectName("GBSkin");
    auto* row = new QHBoxLayout(skin);
    CBSkins = new QComboBox(skin);
    CBSkins->setObjectName("CBSkins");
    row->addWidget(CBSkins, 1);
    row->addWidget(new QLabel("over topography", skin));
    page->addWidget(skin);
    // The phase check box is filled from the settings but stays hidden.
    cbEnablePhase = NewCheck(TS3D, "cbEnablePhase", "Apply &phase to 3D");
    cbEnablePhase->setVisible(false);
    page->addWidget(cbEnablePhase);
    page->addStretch();

    connect(tbScaleXY, &QSlider::valueChanged, this, [this] { tbScaleXYChange(); });
    connect(tbScaleZ, &QSlider::valueChanged, this, [this] { tbScaleZChange(); });
    connect(tbZoom, &QSlider::valueChanged, this, [this] { tbZoomChange(); });
    // The chooser uses activated, which fires only on a user's choice, so AttachObject can refill
    // it and set its index without changing SkinChannel.
    connect(CBSkins, QOverload<int>::of(&QComboBox::activated), this, [this] { CBSkinsChange(); });
}

void TViewLayoutForm::BuildColorsPage()
{
    auto* page = new QVBoxLayout(tsColors);
    auto* group = new QGroupBox(" Color ", tsColors);
    group->setObjectName("GroupBoxBkColor");
    auto* grid = new QGridLayout(group);
    struct Row {
        const char* caption;
        TZtImage** swatch;
        const char* swatchName;
        QPushButton** button;
        const char* buttonName;
        const char* buttonCaption;
        void (TViewLayoutForm::*handler)();
    };
    // Each row names the member pointers that the loop fills, so the six swatch, button and
    // handler triples are built by one piece of code.
    const Row rows[] = {
        {"2D background:", &bkImage2D, "bkImage2D", &btColor2D, "btColor2D", "Change", &TViewLayoutForm::btColor2DClick},
        {"3D background:", &bkImage3D, "bkImage3D", &btColor3D, "btColor3D", "Change", &TViewLayoutForm::btColor3DClick},
        {"Grid:", &ImageGrid, "ImageGrid", &btColorGrid, "btColorGrid", "Change", &TViewLayoutForm::btColorGridClick},
        {"Lateral face:", &ImageLateralFace, "ImageLateralFace", &btColorLateralFace, "btColorLateralFace",
         "Change", &TViewLayoutForm::btColorLateralFaceClick},
        {"Axis:", &ImageAxis, "ImageAxis", &btColorAxis, "btColorAxis", "Change", &TViewLayoutForm::btColorAxisClick},
        {"Info text:", &ImageInfoText, "ImageInfoText", &btFontInfoText, "btFontInfoText", "Change &Font",
         &TViewLayoutForm::btFontInfoTextClick},
    };
    int line = 0;
    for (const Row& row : rows) {
        grid->addWidget(new QLabel(row.caption, group), line, 0);
        *row.swatch = NewPicture(group, row.swatchName, 30, 15);
        grid->addWidget(*row.swatch, line, 1);
        *row.button = new QPushButton(row.buttonCaption, group);
        (*row.button)->setObjectName(row.buttonName);
        grid->addWidget(*row.button, line, 2);
        // The member function pointer is copied into both lambdas. The button's click and a double
        // click on the swatch both open the same chooser.
        const auto handler = row.handler;
        connect(*row.button, &QPushButton::clicked, this, [this, handler] { (this->*handler)(); });
        (*row.swatch)->OnDblClick = [this, handler](QObject*) { (this->*handler)(); };
        ++line;
    }
    page->addWidget(group);
    page->addStretch();
}

void TViewLayoutForm::BuildShowPage()
{
    auto* page = new QVBoxLayout(tsShow);
    auto* group = new QGroupBox(" Draw 3D ", tsShow);
    group->setObjectName("GroupBoxDraw3D");
    auto* grid = new QGridLayout(group);
    const QStringList types{"Points", "Lines on X", "Lines on Y", "Grid", "Color grid", "Polygon"};
    QStringList steps;
    // The step choosers list 1 to 10, so an index is always the step minus one.
    for (int i = 1; i <= 10; ++i)
        steps << QString::number(i);
    cbTypeDrawState = NewChooser(group, "cbTypeDrawState", types);
    cbStepState = NewChooser(group, "cbStepState", steps);
    cbTypeDrawMove = NewChooser(group, "cbTypeDrawMove", types);
    cbStepMove = NewChooser(group, "cbStepMove", steps);
    grid->addWidget(new QLabel("State:", group), 0, 0);
    grid->addWidget(new QLabel("type draw -", group), 1, 0);
    grid->addWidget(cbTypeDrawState, 1, 1);
    grid->addWidget(new QLabel("step -", group), 2, 0);
    grid->addWidget(cbStepState, 2, 1);
    grid->addWidget(new QLabel("Move:", group), 3, 0);
    grid->addWidget(new QLabel("type draw -", group), 4, 0);
    grid->addWidget(cbTypeDrawMove, 4, 1);
    grid->addWidget(new QLabel("step -", group), 5, 0);
    grid->addWidget(cbStepMove, 5, 1);
    cbDrawLateralFace = NewCheck(group, "cbDrawLateralFace", "Draw lateral face");
    cbDrawAxis = NewCheck(group, "cbDrawAxis", "Draw axis");
    cbDrawInside = NewCheck(group, "cbDrawInside", "Draw inside");
    cbDrawInfoText = NewCheck(group, "cbDrawInfoText", "Draw info text");
    cbScrollBar = NewCheck(group, "cbScrollBar", "Scroll bar");
    int line = 6;
    for (QCheckBox* box : {cbDrawLateralFace, cbDrawAxis, cbDrawInside, cbDrawInfoText, cbScrollBar})
        grid->addWidget(box, line++, 0, 1, 2);
    page->addWidget(group);
    page->addStretch();

    auto activated = QOverload<int>::of(&QComboBox::activated);
    connect(cbTypeDrawState, activated, this, [this] { cbTypeDrawStateChange(); });
    connect(cbTypeDrawMove, activated, this, [this] { cbTypeDrawMoveChange(); });
    connect(cbStepState, activated, this, [this] { cbStepStateChange(); });
    connect(cbStepMove, activated, this, [this] { cbStepMoveChange(); });
    for (QCheckBox* box : {cbDrawLateralFace, cbDrawAxis, cbDrawInside, cbDrawInfoText})
        connect(box, &QCheckBox::toggled, this, [this, box] { cbDrawFlagClick(box); });
    connect(cbScrollBar, &QCheckBox::toggled, this, [this] { cbScrollBarClick(); });
}

// ---------------------------------------------------------------------------------------
// Attaching and filling

void TViewLayoutForm::AttachObject(TObjectSPM* step)
{
    // A null step detaches the window: it disables the pages and clears Settings, so Active()
    // fails and every handler returns at once.
    step_ = step;
    PageControl->setEnabled(step != nullptr);
    if (!step) {
        Settings = nullptr;
        tsPalette->SetStep(nullptr);
        return;
    }
    const bool firstStep = !laterPagesBuilt_;
    BuildLaterPages();
    Settings = &step->ViewSettings;
    tsPalette->SetStep(step);

    // The channel choosers: the present channels by display name, in slot order.
    QComboBox* modeSurface = tsPalette->cbModeSurface;
    modeSurface->clear();
    CBSkins->clear();
    // Each chooser item carries its channel slot as data. For example, with slots 0 and 2 present,
    // the items are at indexes 0 and 1 and hold 0 and 2.
    if (TSurfaceData* data = step->SurfaceData.get())
        for (int c = 0; c < ChannelCount; ++c)
            if (TSPMData* ch = data->Present.Contains(c) ? data->Channel(c) : nullptr) {
                const QString name = QString::fromUtf8(platform::Cp1251ToUtf8(ch->Name).c_str());
                modeSurface->addItem(name, c);
                CBSkins->addItem(name, c);
            }
    // findData turns the slot back into an index. A slot that is not listed selects the first
    // item.
    const int current = modeSurface->findData(step->CurrentChannel());
    modeSurface->setCurrentIndex(current >= 0 ? current : 0);
    const int skin = CBSkins->findData(Settings->SkinChannel);
    CBSkins->setCurrentIndex(skin >= 0 ? skin : 0);

    // The handlers that filling sets off only write the settings; what they would have
    // shown the 3-D view is handed to it once at the end.
    const float zoom = Settings->Zoom3D;
    const double scaleXY = Settings->ScaleXY, scaleZ = Settings->ScaleZ;
    filling_ = true;
    FillLightPage();
    PaletteInit();
    FillShowPage();
    FillColorPage();
    FillScalePage();
    DrawRuler();
    filling_ = false;
    // The form holds the pages it has now, filled, at its font.
    if (firstStep)
        platform::FitTexts(this);
    // The 3-D view takes the settings once, and only when filling changed the zoom or one of the
    // scales.
    if (step_ && step_->View3D &&
        (zoom != Settings->Zoom3D || scaleXY != Settings->ScaleXY || scaleZ != Settings->ScaleZ))
        step_->View3D->ApplySettings();
}

void TViewLayoutForm::FillLightPage()
{
    if (!Settings)
        return;
    cbLight->setChecked(Settings->LightOn);
    tbAngleFi->setValue(Settings->AngleFi);
    tbAngleAlfa->setValue(Settings->AngleAlfa);
    // The distance bar is on the 3D page but is filled here. Its handler stores a tenth of the
    // bar's position.
    tbZoom->setValue(int(Settings->Zoom3D * 10));
    // The edits and dials are set directly: setting a bar to the stored angle makes its handler
    // return at once, since the value already equals the setting.
    eAngleFi->setText(QString::number(Settings->AngleFi));
    eAngleAlfa->setText(QString::number(Settings->AngleAlfa));
    DrawPolarDial();
    DrawTiltDial();
}

void TViewLayoutForm::FillShowPage()
{
    if (!Settings)
        return;
    cbTypeDrawState->setCurrentIndex(Settings->TypeDrawState);
    cbTypeDrawMove->setCurrentIndex(Settings->TypeDrawMove);
    // Steps 1 to 10 sit at indexes 0 to 9.
    cbStepState->setCurrentIndex(Settings->StepState - 1);
    cbStepMove->setCurrentIndex(Settings->StepMove - 1);
    cbDrawLateralFace->setChecked(Settings->DrawLateralFace);
    cbDrawInside->setChecked(Settings->DrawInside);
    cbDrawAxis->setChecked(Settings->DrawAxis);
    cbDrawInfoText->setChecked(Settings->DrawInfoText);
    cbScrollBar->setChecked(Settings->ShowScrollBars);
}

void TViewLayoutForm::FillColorPage()
{
    DrawSwatches();
}

void TViewLayoutForm::FillScalePage()
{
    if (!Settings)
        return;
    cbEnablePhase->setChecked(Settings->ApplyPhase);
    cbEnablePhase->setEnabled(Settings->PhaseAvailable);
    // Without a base (a channel one point wide) the bar cannot show the scale: it stays.
    if (const double base = ScaleZBase(); base > 0)
        tbScaleZ->setValue(ScaleZPosition(Settings->ScaleZ, base));
    // ScaleXY 2.5 puts the bar at 25. A fraction below a tenth is cut off.
    tbScaleXY->setValue(int(Settings->ScaleXY * 10));
}

void TViewLayoutForm::DrawSwatches()
{
    if (!Settings)
        return;
    Swatch(bkImage3D, Settings->Color3D);
    Swatch(bkImage2D, Settings->Color2D);
    Swatch(ImageGrid, Settings->ColorGrid);
    Swatch(ImageLateralFace, Settings->ColorLateralFace);
    Swatch(ImageAxis, Settings->ColorAxis);
    // Without an info-text font, the swatch shows black.
    Swatch(ImageInfoText, Settings->InfoTextFont ? Settings->InfoTextFont->Color : platform::clBlack);
}

void TViewLayoutForm::DrawPolarDial()
{
    platform::TBitmap* picture = ImageFi->Background();
    platform::TCanvas* c = picture->Canvas();
    // The hand's length is cos(tilt) times the radius, so it is full at tilt 0 and reaches the
    // centre at tilt 90.
    const int s = picture->Width(), m = s / 2;
    const double alfa = Radians(Settings ? Settings->AngleAlfa : 0);
    const double fi = Radians(Settings ? Settings->AngleFi : 0);
    ImageFi->BeginUpdate();
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clBtnFace;
    c->FillRect({0, 0, s, s});
    // Grey guides: vertical, horizontal and both diagonals, then the circle the hand moves in,
    // then a black frame.
    c->Pen = platform::TPen{platform::RGB(128, 128, 128)};
    c->MoveTo(m, 0);
    c->LineTo(m, s);
    c->MoveTo(0, m);
    c->LineTo(s, m);
    c->MoveTo(0, 0);
    c->LineTo(s, s);
    c->MoveTo(s - 1, 0);
    c->LineTo(-1, s);
    c->Brush.Style = platform::bsClear;
    c->Ellipse(0, 0, s, s);
    c->Pen = platform::TPen{platform::clBlack};
    c->Rectangle(0, 0, s, s);
    const int x = m + int(std::cos(fi) * (std::cos(alfa) * m));
    // Canvas y grows downward, so the sine is subtracted. For example, with s 100, polar 90 and
    // tilt 0, the hand goes from (50, 50) to (50, 0).
    const int y = m - int(std::sin(fi) * (std::cos(alfa) * m));
    DialHand(c, m, m, x, y);
    ImageFi->EndUpdate();
}

void TViewLayoutForm::DrawTiltDial()
{
    platform::TBitmap* picture = ImageAlfa->Background();
    platform::TCanvas* c = picture->Canvas();
    const int s = picture->Width();
    const double alfa = Radians(Settings ? Settings->AngleAlfa : 0);
    ImageAlfa->BeginUpdate();
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clBtnFace;
    c->FillRect({0, 0, s, s});
    // The quarter of the circle of radius S around the lower left corner that the picture
    // holds.
    c->Pen = platform::TPen{platform::RGB(128, 128, 128)};
    c->Brush.Style = platform::bsClear;
    c->Ellipse(-s, 0, s, 2 * s);
    c->Pen = platform::TPen{platform::clBlack};
    c->Rectangle(0, 0, s, s);
    // The hand starts at the lower left corner. For example, with s 100 and tilt 30, it ends at
    // (86, 50); tilt 0 lies along the bottom edge and tilt 90 along the left edge.
    DialHand(c, 0, s, int(std::cos(alfa) * s), s - int(std::sin(alfa) * s));
    ImageAlfa->EndUpdate();
}

void TViewLayoutForm::PaletteInit()
{
    tsPalette->PaletteInit();
}

void TViewLayoutForm::DrawRuler()
{
    tsPalette->DrawRuler();
}

double TViewLayoutForm::ScaleZOf(int position, double base) const
{
    // With the bar at 1 to 100, steps is 98, so the scale is position × 2 / 98 × base. For
    // example, position 49 and base 0.1 give 0.1.
    const double steps = tbScaleZ->maximum() - tbScaleZ->minimum() - 1;
    return position * 2 / steps * base;
}

int TViewLayoutForm::ScaleZPosition(double scale, double base) const
{
    // trunc(98 × scale / base × 0.5), taken exactly: rounding may put the quotient of a
    // position's own scale just below that position, and the bar would step down each time
    // it is filled. The position is the last one whose scale does not exceed the value.
    int position = int(98 * scale / base * 0.5);
    // The estimate is moved by one step either way so that the returned position's scale does not
    // exceed the value and the next position's does.
    if (ScaleZOf(position + 1, base) <= scale)
        ++position;
    else if (ScaleZOf(position, base) > scale)
        --position;
    return position;
}

double TViewLayoutForm::ScaleZBase() const
{
    // The header's size and range: also there while the data set is in its swap file.
    const int slot = tsPalette->PaletteChannel;
    TSurfaceData* data = step_ ? step_->SurfaceData.get() : nullptr;
    const TSPMData* ch = data && data->Present.Contains(slot) ? data->Channel(slot) : nullptr;
    if (!ch)
        return 0.0;
    // The base is half the smaller side over the height range. For example, a 256 × 200 channel
    // with Min 0 and Max 1000 gives 100 / 1000 = 0.1.
    const int half = std::min(ch->Header.Width / 2, ch->Header.Height / 2);
    std::int64_t range = std::int64_t(ch->Header.Max) - ch->Header.Min;
    // Flat data would divide by zero, so a range of 1 is used instead.
    if (range == 0)
        range = 1;
    return double(half) / double(range);
}

// ---------------------------------------------------------------------------------------
// Applying

void TViewLayoutForm::Apply()
{
    if (!step_)
        return;
    // Each 2-D view of the step renders its image again and composes it, and any other view
    // refreshes. After that, View3D takes the settings through ApplySettings.
    for (TStepWindow* view : step_->Views) {
        if (!view)
            continue;
        if (auto* view2D = dynamic_cast<TView2DForm*>(view)) {
            view2D->RenderImage();
            view2D->Compose();
        } else {
            view->Refresh();
        }
    }
    if (step_ && step_->View3D)
        step_->View3D->ApplySettings();
}

void TViewLayoutForm::Repaint3D()
{
    if (step_ && step_->View3D)
        step_->View3D->Repaint();
}

// Copies the 2-D background colour into each 2-D view before composing it. The other views of the
// step refresh.
void TViewLayoutForm::Compose2DViews()
{
    for (TStepWindow* view : step_->Views)
        if (auto* view2D = dynamic_cast<TView2DForm*>(view)) {
            view2D->BackgroundColor = Settings->Color2D;
            view2D->Compose();
        } else if (view) {
            view->Refresh();
        }
}

// Handlers do nothing while the window is hidden, detached or without settings.
bool TViewLayoutForm::Active() const
{
    return Settings && step_ && isVisible();
}

// ---------------------------------------------------------------------------------------
// Handlers

void TViewLayoutForm::FormClose()
{
    // Hiding keeps the form and its step. The host hides the dock that holds it.
    hide();
    if (IViewHost* host = ViewHost())
        host->HideViewLayoutDock();
}

void TViewLayoutForm::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape)
        FormClose();
}

void TViewLayoutForm::keyPressEvent(QKeyEvent* event)
{
    FormKeyDown(event->key());
    // Every key is accepted, so none passes on to the parent window. Only Escape does anything.
    event->accept();
}

bool TViewLayoutForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == eAngleFi)
            eAngleFiExit();
        else if (watched == eAngleAlfa)
            eAngleAlfaExit();
    }
    // The event still goes to the base filter, so the edit loses focus as usual.
    return QWidget::eventFilter(watched, event);
}

void TViewLayoutForm::cbLightClick()
{
    if (!Active())
        return;
    // The setting is stored even while filling, but the views are redone only when the user
    // clicks.
    Settings->LightOn = cbLight->isChecked();
    if (Filling())
        return;
    Apply();
    // The palette page is initialised again after the views are redone.
    PaletteInit();
}

void TViewLayoutForm::tbAngleFiChange()
{
    if (!Active() || tbAngleFi->value() == Settings->AngleFi)
        return;
    Settings->AngleFi = tbAngleFi->value();
    eAngleFi->setText(QString::number(Settings->AngleFi));
    DrawPolarDial();
    if (cbAutoApply->isChecked() && !Filling()) {
        // Paints the edit at once, so the new number shows before Apply redoes the views.
        eAngleFi->repaint();
        // With the light off, the angle is stored but no view is redone.
        if (Settings->LightOn)
            Apply();
    }
}

void TViewLayoutForm::tbAngleAlfaChange()
{
    if (!Active() || tbAngleAlfa->value() == Settings->AngleAlfa)
        return;
    Settings->AngleAlfa = tbAngleAlfa->value();
    eAngleAlfa->setText(QString::number(Settings->AngleAlfa));
    DrawTiltDial();
    // The polar dial is drawn too, because its hand length depends on the tilt.
    DrawPolarDial();
    if (cbAutoApply->isChecked() && !Filling()) {
        eAngleAlfa->repaint();
        if (Settings->LightOn)
            Apply();
    }
}

void TViewLayoutForm::AngleExit(QLineEdit* edit, QSlider* bar, int high, int stored)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    // A valid number moves the bar, whose handler stores the angle and redraws. The same number as
    // before changes nothing.
    if (ok && value >= 0 && value <= high) {
        bar->setValue(value);
        return;
    }
    // An empty, non-numeric or out-of-range entry, such as 400 for the polar angle, is reported
    // with its limits and replaced by the stored angle.
    ShowValueLimitError(0, high);
    edit->setText(QString::number(stored));
    // Focus returns on the next pass of the event loop, after the focus change in progress has
    // finished.
    QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
}

void TViewLayoutForm::eAngleFiExit()
{
    if (Active())
        AngleExit(eAngleFi, tbAngleFi, 360, Settings->AngleFi);
}

void TViewLayoutForm::eAngleAlfaExit()
{
    if (Active())
        AngleExit(eAngleAlfa, tbAngleAlfa, 90, Settings->AngleAlfa);
}

void TViewLayoutForm::tbZoomChange()
{
    if (!Active())
        return;
    // For example, bar position 10 gives Zoom3D 1.0.
    Settings->Zoom3D = float(tbZoom->value() * 0.1);
    if (!Filling() && step_->View3D)
        step_->View3D->ApplySettings();
}

void TViewLayoutForm::FollowZoom3D(TObjectSPM* step)
{
    // The distance bar only shows the dragged zoom: its own change would round Zoom3D to
    // its tenths and take the drag's finer steps away.
    if (!step || step != step_)
        return;
    // The blocker keeps tbZoomChange from running. For example, Zoom3D 1.37 puts the bar at 13 and
    // stays 1.37.
    const QSignalBlocker quiet(tbZoom);
    tbZoom->setValue(int(step->ViewSettings.Zoom3D * 10));
}

void TViewLayoutForm::tbScaleXYChange()
{
    if (!Active())
        return;
    Settings->ScaleXY = tbScaleXY->value() * 0.1;
    if (!Filling() && step_->View3D)
        step_->View3D->ApplySettings();
}

void TViewLayoutForm::tbScaleZChange()
{
    if (!Active())
        return;
    // For example, position 49 with base 0.1 stores ScaleZ 0.1.
    Settings->ScaleZ = ScaleZOf(tbScaleZ->value(), ScaleZBase());
    if (!Filling() && step_->View3D)
        step_->View3D->ApplySettings();
}

void TViewLayoutForm::CBSkinsChange()
{
    if (!Active())
        return;
    const QVariant slot = CBSkins->currentData();
    // An empty chooser has no current data, which stores SkinChannel as -1.
    Settings->SkinChannel = slot.isValid() ? slot.toInt() : -1;
    if (step_->View3D)
        step_->View3D->ApplySettings();
}

// Writes the colour only when the dialog is accepted. The callers pass a setting by reference, so
// a cancel leaves it unchanged.
bool TViewLayoutForm::ChooseColor(std::uint32_t& colour)
{
    platform::ColorDialogRequest request{colour, true};
    if (!platform::ColorDialogs().Run(request))
        return false;
    colour = request.Color;
    return true;
}

void TViewLayoutForm::btColor2DClick()
{
    if (!Settings || !ChooseColor(Settings->Color2D))
        return;
    DrawSwatches();
    Compose2DViews();
}

void TViewLayoutForm::btColor3DClick()
{
    if (!Settings || !ChooseColor(Settings->Color3D))
        return;
    DrawSwatches();
    Repaint3D();
}

void TViewLayoutForm::btColorGridClick()
{
    if (!Settings || !ChooseColor(Settings->ColorGrid))
        return;
    DrawSwatches();
    Repaint3D();
}

void TViewLayoutForm::btColorLateralFaceClick()
{
    if (!Settings || !ChooseColor(Settings->ColorLateralFace))
        return;
    DrawSwatches();
    // The 3-D view repaints only when the lateral faces are drawn. Otherwise the new colour waits
    // for the next paint.
    if (Settings->DrawLateralFace)
        Repaint3D();
}

void TViewLayoutForm::btColorAxisClick()
{
    if (!Settings || !ChooseColor(Settings->ColorAxis))
        return;
    DrawSwatches();
    if (Settings->DrawAxis)
        Repaint3D();
}

void TViewLayoutForm::btFontInfoTextClick()
{
    if (!Settings)
        return;
    // A step without an info-text font gets a new one, here not shared with any other step.
    if (!Settings->InfoTextFont)
        Settings->InfoTextFont = std::make_shared<TFont>();
    TFont& font = *Settings->InfoTextFont;
    // The font name is stored as Windows-1251 and is converted to UTF-8 for the dialog and back
    // afterwards.
    platform::FontDialogRequest request{platform::Cp1251ToUtf8(font.Name), font.Size, font.Color,
                                        font.Bold, font.Italic, false, false};
    if (!platform::ColorDialogs().RunFont(request))
        return;
    // The font object itself changes: the steps that share it change with this one.
    font.Name = platform::Utf8ToCp1251(request.Name);
    font.Size = request.Size;
    font.Color = request.Color;
    font.Bold = request.Bold;
    font.Italic = request.Italic;
    DrawSwatches();
    if (Settings->DrawInfoText)
        Repaint3D();
}

void TViewLayoutForm::cbTypeDrawStateChange()
{
    if (!Active())
        return;
    Settings->TypeDrawState = cbTypeDrawState->currentIndex();
    // The moving type is kept no higher than the still type. For example, still 2 with moving 4
    // sets moving to 2.
    if (Settings->TypeDrawState < cbTypeDrawMove->currentIndex())
        cbTypeDrawMove->setCurrentIndex(Settings->TypeDrawState);
    // Setting the index does not fire activated, so the moving type is stored here.
    Settings->TypeDrawMove = cbTypeDrawMove->currentIndex();
    if (step_->View3D) {
        step_->View3D->SetDrawType(Settings->TypeDrawState);
        step_->View3D->Repaint();
    }
}

void TViewLayoutForm::cbTypeDrawMoveChange()
{
    if (!Active())
        return;
    Settings->TypeDrawMove = cbTypeDrawMove->currentIndex();
    Repaint3D();
}

void TViewLayoutForm::cbStepStateChange()
{
    if (!Active())
        return;
    // For example, index 0 stores step 1.
    Settings->StepState = std::int16_t(cbStepState->currentIndex() + 1);
    if (step_->View3D) {
        step_->View3D->SetDrawStep(Settings->StepState);
        step_->View3D->Repaint();
    }
}

void TViewLayoutForm::cbStepMoveChange()
{
    if (!Active())
        return;
    Settings->StepMove = std::int16_t(cbStepMove->currentIndex() + 1);
    Repaint3D();
}

void TViewLayoutForm::cbDrawFlagClick(QCheckBox* box)
{
    if (!Active())
        return;
    // Any box other than the first three sets DrawInfoText. Only the four draw boxes are connected
    // to this handler.
    bool* flag = box == cbDrawLateralFace ? &Settings->DrawLateralFace
                 : box == cbDrawAxis      ? &Settings->DrawAxis
                 : box == cbDrawInside    ? &Settings->DrawInside
                                          : &Settings->DrawInfoText;
    *flag = box->isChecked();
    if (!Filling())
        Repaint3D();
}

void TViewLayoutForm::cbScrollBarClick()
{
    if (!Active())
        return;
    Settings->ShowScrollBars = cbScrollBar->isChecked();
    // While filling, only the setting changes. The 3-D view's bars follow when the user clicks.
    if (!Filling() && step_->View3D)
        step_->View3D->ShowScrollBars(Settings->ShowScrollBars);
}
