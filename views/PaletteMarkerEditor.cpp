/*
 * Builds and runs a page that edits the colour markers of one channel of a step's data set. The
 * combo box picks a channel slot. PaletteInit then draws a sideways height histogram into
 * WorkBitmap, draws the red, green and blue marker curves over a copy of it in imPalette, and
 * draws the palette bar and the marker triangles. Mouse handlers, edits and buttons change marker
 * positions or components, call UpdateAround to re-interpolate the palette, redraw the pictures
 * and finally call RedrawViews. Each operation holds the data set through THold and reaches the
 * channel only through Channel(), whose null return makes every handler do nothing.
 */
#include "views/PaletteMarkerEditor.h"

#include <QComboBox>
#include <cstdio>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <vector>

#include "views/View2D.h"
#include "components/ZtImage.h"
#include "data/ObjectSPM.h"
#include "data/Palette.h"
#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Messages.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Numbers.h"
#include "processing/HeightDistribution.h"
#include "processing/PaletteEdit.h"

namespace {

// The histogram's bin count; BinCounts has Bins + 2 slots, and slot Bins + 1 keeps the largest of
// the first Bins counts for drawing and for Cut 5%.
constexpr int Bins = 50;
// Curve pens indexed by component (0 red, 1 green, 2 blue); imPaletteMouseDown finds the clicked
// curve by comparing the pixel colour with these, so nothing else on imPalette may be drawn in
// exactly these colours.
const platform::TColor ComponentPens[3] = {platform::clRed, platform::clLime, platform::clBlue};

//! One data-set reference for the length of one operation of the page: a step that no
//! window holds is read back from its swap file for it (and goes there again after).
class THold {
public:
    // A null step or a step without surface data makes the hold a no-op; otherwise Acquire here is
    // paired with Release in the destructor, so every early return of a handler still releases.
    explicit THold(TObjectSPM* step) : data_(step ? step->SurfaceData.get() : nullptr)
    {
        if (data_)
            data_->Acquire();
    }
    ~THold()
    {
        if (data_)
            data_->Release();
    }
    // Copying is deleted so that each Acquire is matched by exactly one Release.
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

private:
    TSurfaceData* data_;
};

// The background bitmap starts at the widget's size; FitPictures resizes it again when the
// widget's size changes.
TZtImage* NewPicture(QWidget* owner, const char* name, int x, int y, int width, int height)
{
    auto* image = new TZtImage(owner);
    image->setObjectName(name);
    image->setGeometry(x, y, width, height);
    image->Background()->SetSize(width, height);
    image->SetAutoRefresh(true);
    image->Loaded();
    return image;
}

QLineEdit* NewEdit(QWidget* owner, const char* name, const char* hint, int x, int y, int width)
{
    auto* edit = new QLineEdit(owner);
    edit->setObjectName(name);
    edit->setToolTip(hint);
    edit->setGeometry(x, y, width, 21);
    return edit;
}

QLabel* NewLabel(QWidget* owner, const char* text, int x, int y, int width = 40)
{
    auto* label = new QLabel(text, owner);
    label->setGeometry(x, y, width, 16);
    return label;
}

// One marker's palette position and its three components; Component maps 0 to Red, 1 to Green and
// every other value to Blue.
struct TMarker {
    std::int32_t Position = 0, Red = 0, Green = 0, Blue = 0;
    std::int32_t& Component(int c) { return c == 0 ? Red : c == 1 ? Green : Blue; }
};

// A channel without Markers yields an all-zero marker; the index is passed on unchecked.
TMarker MarkerOf(const TSPMData& ch, int index)
{
    TMarker m;
    if (ch.Markers)
        ch.Markers->Get(index, m.Position, m.Red, m.Green, m.Blue);
    return m;
}

void SetMarker(TSPMData& ch, int index, const TMarker& m)
{
    if (ch.Markers)
        ch.Markers->Set(index, m.Position, m.Red, m.Green, m.Blue);
}

// Label text via FloatToStrF in fixed format with precision 5 and one decimal.
QString Fixed(double value)
{
    return QString::fromStdString(platform::FloatToStrF(value, platform::ffFixed, 5, 1));
}

}  // namespace

// Places every control at fixed pixel positions and wires the picture callbacks, buttons and event
// filters to the handlers below.
TPaletteMarkerEditor::TPaletteMarkerEditor(QWidget* owner)
    : QWidget(owner), WorkBitmap(std::make_unique<platform::TBitmap>())
{
    cbModeSurface = new QComboBox(this);
    cbModeSurface->setObjectName("cbModeSurface");
    cbModeSurface->setToolTip("Select palette");
    cbModeSurface->setGeometry(8, 8, 190, 20);
    lbZmax = NewLabel(this, "Zmax", 8, 28, 90);
    lbZmax->setObjectName("lbZmax");
    imMarking = NewPicture(this, "imMarking", 19, 44, 10, 202);
    imPaletteBar = NewPicture(this, "imPaletteBar", 30, 45, 20, 200);
    imMarkers = NewPicture(this, "imMarkers", 50, 45, 10, 200);
    imPalette = NewPicture(this, "imPalette", 70, 45, 128, 200);
    imPalette->setToolTip("Field for changing a palette");
    lbZmin = NewLabel(this, "Zmin", 8, 248, 62);
    lbZmin->setObjectName("lbZmin");
    NewLabel(this, "0", 70, 248, 20);
    NewLabel(this, "255", 178, 248, 24);
    imSample = NewPicture(this, "imSample", 8, 272, 20, 20);
    imSample->setToolTip("The color of current marker");
    NewLabel(this, "R", 36, 274, 10);
    edR = NewEdit(this, "edR", "Red constituent of current marker", 46, 272, 34);
    NewLabel(this, "G", 84, 274, 10);
    edG = NewEdit(this, "edG", "Green constituent of current marker", 94, 272, 34);
    NewLabel(this, "B", 132, 274, 10);
    edB = NewEdit(this, "edB", "Blue constituent of current marker", 142, 272, 34);
    NewLabel(this, "Height:", 8, 302, 44);
    edHeight = NewEdit(this, "edHeight", "Height of current marker", 56, 300, 80);
    btNew = new QPushButton("&New marker", this);
    btNew->setObjectName("btNew");
    btNew->setToolTip("Create new marker");
    btNew->setGeometry(8, 328, 105, 25);
    btDelete = new QPushButton("&Delete marker", this);
    btDelete->setObjectName("btDelete");
    btDelete->setToolTip("Delete current marker");
    btDelete->setGeometry(118, 328, 105, 25);
    BBPaletteCut5p = new QPushButton("Cut 5%", this);
    BBPaletteCut5p->setObjectName("BBPaletteCut5p");
    BBPaletteCut5p->setGeometry(8, 358, 105, 25);
    // DrawPaletteCurves copies WorkBitmap onto imPalette at 0,0 as its background, so the two must
    // have the same size.
    WorkBitmap->SetSize(imPalette->width(), imPalette->height());
    imMarking->Background()->Canvas()->Brush.Color = platform::clBtnFace;

    // activated fires only on a user choice, so setting the combo box from code does not refill
    // the page.
    connect(cbModeSurface, QOverload<int>::of(&QComboBox::activated), this, [this] { PaletteInit(); });
    imPalette->OnMouseDown = [this](QObject*, platform::TMouseButton b, platform::TShiftState, int x, int y) {
        imPaletteMouseDown(b, x, y);
    };
    imPalette->OnMouseMove = [this](QObject*, platform::TShiftState s, int x, int y) { imPaletteMouseMove(s, x, y); };
    imPalette->OnMouseUp = [this](QObject*, platform::TMouseButton b, platform::TShiftState, int x, int y) {
        imPaletteMouseUp(b, x, y);
    };
    imMarkers->OnMouseDown = [this](QObject*, platform::TMouseButton b, platform::TShiftState, int x, int y) {
        imMarkersMouseDown(b, x, y);
    };
    imMarkers->OnMouseMove = [this](QObject*, platform::TShiftState s, int x, int y) { imMarkersMouseMove(s, x, y); };
    imMarkers->OnMouseUp = [this](QObject*, platform::TMouseButton b, platform::TShiftState, int x, int y) {
        imMarkersMouseUp(b, x, y);
    };
    imSample->OnDblClick = [this](QObject*) { imSampleDblClick(); };
    connect(btNew, &QPushButton::clicked, this, [this] { btNewClick(); });
    connect(btDelete, &QPushButton::clicked, this, [this] { btDeleteClick(); });
    connect(BBPaletteCut5p, &QPushButton::clicked, this, [this] { BBPaletteCut5pClick(); });
    // Focus-out and Enter on the edits commit their values; a resize of any picture refits all
    // backgrounds.
    for (QLineEdit* edit : {edR, edG, edB, edHeight})
        edit->installEventFilter(this);
    for (TZtImage* picture : {imMarking, imPaletteBar, imMarkers, imPalette, imSample})
        picture->installEventFilter(this);
}

TPaletteMarkerEditor::~TPaletteMarkerEditor() = default;

// Clearing the drag flags keeps a drag begun on the previous step from continuing on this one; the
// page is not refilled here.
void TPaletteMarkerEditor::SetStep(TObjectSPM* step)
{
    step_ = step;
    CurveDragging = MarkerDragging = false;
}

// Null when there is no step or data, when the slot lies outside 0 to ChannelCount - 1 or is not
// present, or when the channel is swapped out or lacks markers or a palette.
TSPMData* TPaletteMarkerEditor::Channel() const
{
    if (!step_ || !step_->SurfaceData || PaletteChannel < 0 || PaletteChannel >= ChannelCount)
        return nullptr;
    TSurfaceData* data = step_->SurfaceData.get();
    TSPMData* ch = data->Present.Contains(PaletteChannel) ? data->Channel(PaletteChannel) : nullptr;
    if (!ch || ch->SwappedOut || !ch->Markers || !ch->HasPalette)
        return nullptr;
    return ch;
}

bool TPaletteMarkerEditor::eventFilter(QObject* watched, QEvent* event)
{
    // FitPictures itself returns early when no size changed, so repeated resize events are cheap.
    if (event->type() == QEvent::Resize && qobject_cast<TZtImage*>(watched))
        FitPictures();
    auto* edit = qobject_cast<QLineEdit*>(watched);
    // Losing focus commits the edit: the height edit has its own handler, while the three
    // component edits share edRExit with the edit passed as sender.
    if (edit && event->type() == QEvent::FocusOut) {
        if (edit == edHeight)
            edHeightExit();
        else
            edRExit(edit);
    } else if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Enter is consumed so that the edit does not see it; moving the focus on triggers the
        // focus-out commit above.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edRKeyDown(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------
// Geometry and helpers

double TPaletteMarkerEditor::RowOf(double position) const
{
    const TSPMData* ch = Channel();
    // Without a channel, PaletteRow is given 0 colours.
    return processing::PaletteRow(position, ch ? ch->ColourCount : 0, imPalette->height());
}

std::int32_t TPaletteMarkerEditor::PositionOf(int y) const
{
    const TSPMData* ch = Channel();
    return processing::PalettePosition(y, ch ? ch->ColourCount : 0, imPalette->height());
}

int TPaletteMarkerEditor::ColumnOf(int component) const
{
    // Integer scaling: with a width of 128, component 255 lands on column 255*128/256 = 127.
    return component * imPalette->width() / 256;
}

int TPaletteMarkerEditor::ComponentAt(int x) const
{
    // The inverse of ColumnOf, rounded down: column 127 of a 128-wide picture gives 254. max(1,
    // width) avoids dividing by zero on a zero-width picture.
    return x * 256 / std::max(1, imPalette->width());
}

void TPaletteMarkerEditor::FitPictures()
{
    bool resized = false;
    for (TZtImage* picture : {imMarking, imPaletteBar, imMarkers, imPalette, imSample}) {
        platform::TBitmap* background = picture->Background();
        // Only pictures whose bitmap no longer matches the widget are resized.
        if (background->Width() != picture->width() || background->Height() != picture->height()) {
            background->SetSize(picture->width(), picture->height());
            resized = true;
        }
    }
    if (!resized)
        return;
    // WorkBitmap is resized before BuildHistogram draws into it, and the histogram is drawn before
    // the curves that copy it. The ruler needs no channel, so it is drawn before the channel
    // check.
    WorkBitmap->SetSize(imPalette->width(), imPalette->height());
    DrawRuler();
    // The hold comes before Channel() so that a swapped-out set is read back first.
    const THold hold(step_);
    if (!Channel())
        return;
    BuildHistogram();
    DrawPaletteCurves();
    DrawPaletteBar();
    DrawMarkers();
}

int TPaletteMarkerEditor::MarkerCount() const
{
    const TSPMData* ch = Channel();
    return ch && ch->Markers ? ch->Markers->GetCount() : 0;
}

void TPaletteMarkerEditor::ClampCurrent()
{
    // Keeps CurrentMarker within 0 to count - 1; with no markers, max(0, -1) makes it 0.
    CurrentMarker = std::clamp(CurrentMarker, 0, std::max(0, MarkerCount() - 1));
}

void TPaletteMarkerEditor::ShowComponents()
{
    TSPMData* ch = Channel();
    if (!ch)
        return;
    const TMarker m = MarkerOf(*ch, CurrentMarker);
    edR->setText(QString::number(m.Red));
    edG->setText(QString::number(m.Green));
    edB->setText(QString::number(m.Blue));
}

void TPaletteMarkerEditor::UpdateAround(int marker)
{
    // Passing -1 re-interpolates the whole palette (-1, -1); otherwise the span between the two
    // neighbours is redone, for example 2 to 4 for marker 3.
    if (TSPMData* ch = Channel())
        ch->UpdatePaletteRange(marker < 0 ? -1 : marker - 1, marker < 0 ? -1 : marker + 1);
}

void TPaletteMarkerEditor::RedrawViews(bool needCurrentView)
{
    // With needCurrentView false the 2-D view is always redrawn; with true, only while the step
    // has a current view. The 3-D view repaints in both cases.
    if (!step_)
        return;
    if (!needCurrentView || step_->CurrentView) {
        // The view's picture names palette entries: while it draws this very palette (no
        // shading, no rebuilt palette), new colours need only a new composition.
        auto* view = PaletteChannel >= 0 && PaletteChannel < ChannelCount
                         ? dynamic_cast<TView2DForm*>(step_->Views[std::size_t(PaletteChannel)])
                         : nullptr;
        const TSPMData* ch = Channel();
        if (view && ch && !view->Shading() && view->ChannelData == ch && view->ImagePalette &&
            view->ImagePalette == ch->Palette)
            view->Compose();
        else
            step_->RedrawChannelView(PaletteChannel);
    }
    if (step_->View3D)
        step_->View3D->Repaint();
}

void TPaletteMarkerEditor::PaletteColour(std::int32_t position, std::int32_t& r, std::int32_t& g,
                                         std::int32_t& b) const
{
    // Black when there is no channel, no palette table or an empty table.
    r = g = b = 0;
    const TSPMData* ch = Channel();
    if (!ch || !ch->PaletteTable || ch->PaletteTable->palPalEntry.empty())
        return;
    const auto& entries = ch->PaletteTable->palPalEntry;
    // The position is clamped in signed 64-bit arithmetic, so negative positions map to entry 0
    // and, with 256 entries, position 300 maps to entry 255.
    const auto& e = entries[std::size_t(std::clamp<std::int64_t>(position, 0, std::int64_t(entries.size()) - 1))];
    r = e.peRed;
    g = e.peGreen;
    b = e.peBlue;
}

// ---------------------------------------------------------------------------------------
// Filling and pictures

void TPaletteMarkerEditor::PaletteInit()
{
    const THold hold(step_);
    const QVariant slot = cbModeSurface->currentData();
    // An item without data gives slot -1, for which Channel() is null and the page stays
    // unchanged.
    PaletteChannel = slot.isValid() ? slot.toInt() : -1;
    TSPMData* ch = Channel();
    if (!ch)
        return;
    // Starts at the second marker; ClampCurrent drops this to 0 when there is only one marker.
    CurrentMarker = 1;
    ClampCurrent();
    ShowComponents();
    // The bar's bitmap needs the channel palette for the palette-index pens of DrawPaletteBar.
    imPaletteBar->Background()->SetPalette(ch->Palette);
    BuildHistogram();
    DrawPaletteCurves();
    DrawPaletteBar();
    DrawMarkers();
    // The limits are shown in scaled units, the raw Min and Max times ZScale.
    lbZmax->setText(Fixed(ch->Header.Max * double(ch->Header.ZScale)));
    lbZmin->setText(Fixed(ch->Header.Min * double(ch->Header.ZScale)));
}

void TPaletteMarkerEditor::BuildHistogram()
{
    TSPMData* ch = Channel();
    if (!ch)
        return;
    // The subtraction is done in double. For example, Min 0 and Max 1000 give 20 raw units per
    // bin.
    BinWidth = (double(ch->Header.Max) - ch->Header.Min) / Bins;
    // The matrix is read only between Lock and Unlock; a null Data counts zero samples.
    ch->Lock();
    processing::CountHeights(ch->Data, ch->Data ? ch->SampleCount() : 0, ch->Header.Min, BinWidth, Bins,
                             BinCounts.data());
    ch->Unlock();
    // The largest count is taken over the first Bins slots only, excluding slot Bins.
    BinCounts[Bins + 1] = *std::max_element(BinCounts.begin(), BinCounts.begin() + Bins);

    platform::TBitmap& picture = *WorkBitmap;
    const int w = picture.Width(), h = picture.Height();
    platform::TCanvas* c = picture.Canvas();
    c->Pen = platform::TPen{platform::clBlack};
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clWhite;
    // The picture is cleared even when nothing is counted; the early return below then avoids
    // dividing by a zero maximum.
    c->Rectangle(0, 0, w, h);
    const double largest = BinCounts[Bins + 1];
    if (largest <= 0)
        return;
    // The curve starts at the bottom-left corner. Bin j sits at row h - j*h/Bins, and its count is
    // scaled so the largest bin reaches the full width. With h = 200, bin 10 is at row 160.
    std::vector<platform::TPoint> line{{0, h}};
    for (int j = 0; j < Bins; ++j)
        line.push_back({int(BinCounts[std::size_t(j)] * (w / largest)), int(h - j * (double(h) / Bins))});
    c->Polyline(line);
}

void TPaletteMarkerEditor::DrawPaletteCurves()
{
    TSPMData* ch = Channel();
    if (!ch)
        return;
    // Each component's curve is drawn through its markers in index order, with small circles as
    // handles, over a fresh copy of the histogram. The sample square and the component edits are
    // then updated for the current marker.
    imPalette->BeginUpdate();
    imPalette->Background()->Canvas()->Draw(0, 0, WorkBitmap.get());
    platform::TCanvas* c = imPalette->Background()->Canvas();
    const int h = imPalette->height();
    const int n = MarkerCount();
    for (int component = 0; component < 3; ++component) {
        c->Pen = platform::TPen{ComponentPens[component]};
        c->Brush.Style = platform::bsClear;
        std::vector<platform::TPoint> points;
        for (int i = 0; i < n; ++i) {
            TMarker m = MarkerOf(*ch, i);
            points.push_back({ColumnOf(m.Component(component)), int(RowOf(m.Position))});
        }
        if (points.empty())
            continue;
        // Vertical lines join the first point to the bottom edge and the last point to the top
        // edge, so each curve spans the whole height.
        c->MoveTo(points.front().x, h);
        c->LineTo(points.front().x, points.front().y);
        c->Polyline(points);
        c->MoveTo(points.back().x, 0);
        c->LineTo(points.back().x, points.back().y);
        for (const platform::TPoint& p : points)
            c->Ellipse(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    }
    // The brush is restored to solid because the other drawing code expects it.
    c->Brush.Style = platform::bsSolid;
    imPalette->EndUpdate();
    // The current marker's colour and components.
    const TMarker current = MarkerOf(*ch, CurrentMarker);
    platform::TCanvas* sample = imSample->Background()->Canvas();
    sample->Pen = platform::TPen{platform::clBlack};
    sample->Brush.Style = platform::bsSolid;
    sample->Brush.Color = platform::RGB(current.Red, current.Green, current.Blue);
    sample->Rectangle(0, 0, imSample->width(), imSample->height());
    ShowComponents();
}

void TPaletteMarkerEditor::DrawPaletteBar()
{
    TSPMData* ch = Channel();
    if (!ch)
        return;
    platform::TBitmap* picture = imPaletteBar->Background();
    picture->SetPalette(ch->Palette);
    platform::TCanvas* c = picture->Canvas();
    const int w = picture->Width(), h = picture->Height();
    // Row y from the bottom shows entry int(y*k). With 256 colours and h = 200, k is 1.28, so row
    // 100 shows entry 128.
    const double k = double(ch->ColourCount) / h;
    imPaletteBar->BeginUpdate();
    for (int y = 0; y < h; ++y) {
        c->Pen = platform::TPen{platform::PALETTEINDEX(int(y * k))};
        c->MoveTo(0, h - y);
        c->LineTo(w, h - y);
    }
    c->Pen = platform::TPen{platform::clBlack};
    // A clear brush keeps the border rectangle from covering the stripes.
    c->Brush.Style = platform::bsClear;
    c->Rectangle(0, 0, w, h);
    c->Brush.Style = platform::bsSolid;
    imPaletteBar->EndUpdate();
}

void TPaletteMarkerEditor::DrawMarkers()
{
    TSPMData* ch = Channel();
    if (!ch)
        return;
    platform::TCanvas* c = imMarkers->Background()->Canvas();
    const int w = imMarkers->width(), h = imMarkers->height();
    const int n = MarkerCount();
    imMarkers->BeginUpdate();
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clBtnFace;
    c->FillRect({0, 0, w, h});
    c->Pen = platform::TPen{platform::clBlack};
    for (int i = 0; i < n; ++i) {
        const double y = RowOf(MarkerOf(*ch, i).Position);
        // Triangles point left with the tip on the marker's row. The first marker's base runs 5
        // pixels above the tip, the last marker's 5 pixels below, and inner markers' 3 each way.
        // The current marker is filled red.
        const int above = i == 0 ? 5 : i == n - 1 ? 0 : 3;
        const int below = i == 0 ? 0 : i == n - 1 ? 5 : 3;
        const platform::TPoint triangle[] = {{0, int(y)}, {w - 1, int(y - above)}, {w - 1, int(y + below)}};
        c->Brush.Color = i == CurrentMarker ? platform::clRed : platform::clWhite;
        c->Polygon(triangle);
    }
    imMarkers->EndUpdate();
    const TMarker current = MarkerOf(*ch, CurrentMarker);
    // Height is (Position*RawPerColour + Min)*ZScale. For example, position 128, 4 raw units per
    // colour, Min 0 and ZScale 0.5 give 256.0.
    edHeight->setText(Fixed((current.Position * ch->RawPerColour + ch->Header.Min) * ch->Header.ZScale));
}

void TPaletteMarkerEditor::DrawRuler()
{
    platform::TBitmap* picture = imMarking->Background();
    platform::TCanvas* c = picture->Canvas();
    const int w = picture->Width(), h = picture->Height();
    imMarking->BeginUpdate();
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clBtnFace;
    c->FillRect({0, 0, w, h});
    c->Pen = platform::TPen{platform::clBlack};
    c->MoveTo(w - 1, 0);
    c->LineTo(w - 1, h);
    // A tick 5 pixels long every 20 rows along the right edge; the ruler depends only on
    // imMarking's size.
    for (int y = 0; y < h; y += 20) {
        c->MoveTo(w - 1, y);
        c->LineTo(w - 6, y);
    }
    imMarking->EndUpdate();
}

// ---------------------------------------------------------------------------------------
// Curve handles

void TPaletteMarkerEditor::imPaletteMouseDown(platform::TMouseButton, int x, int y)
{
    const THold hold(step_);
    TSPMData* ch = Channel();
    // Reset first, so a press that misses every curve cancels an earlier component.
    DragComponent = -1;
    if (!ch)
        return;
    // Hit test by colour: only a pixel drawn in exactly one of the pen colours selects that
    // component.
    const platform::TColor pixel = imPalette->Background()->Canvas()->Pixels(x, y);
    int component = -1;
    for (int c = 0; c < 3; ++c)
        if (pixel == ComponentPens[c])
            component = c;
    if (component < 0)
        return;
    DragComponent = component;
    const TPALETTE& list = component == 0 ? ch->Markers->Red : component == 1 ? ch->Markers->Green
                                                                                 : ch->Markers->Blue;
    const std::int32_t q = PositionOf(y);
    std::int32_t position = 0, value = 0;
    auto near = [&](std::int32_t p, std::int32_t v) {
        // Euclidean distance in pixels from the click to the handle at column v*width/256
        // (floating point, unlike ColumnOf) and row RowOf(p); within 4 pixels counts as a hit.
        return std::hypot(x - v * imPalette->width() / 256.0, y - RowOf(p)) <= 4;
    };
    int grabbed = -1;
    const int above = list.FindAbove(q, position, value);
    if (above >= 0 && near(position, value))
        grabbed = above;
    // Tested second, so when both candidates are near, this result wins.
    const int below = list.FindSegment(q, position, value);
    if (below >= 0 && near(position, value))
        grabbed = below;
    if (grabbed >= 0) {
        DragMarker = grabbed;
        CurveDragging = true;
        CurrentMarker = grabbed;
        ShowComponents();
    }
    // Redrawn even on a miss, so the triangle highlight follows CurrentMarker.
    DrawMarkers();
}

void TPaletteMarkerEditor::imPaletteMouseMove(platform::TShiftState shift, int x, int)
{
    // Acts only while a curve drag is active and the left button is held.
    if (!CurveDragging || !shift.Contains(platform::ssLeft) || DragComponent < 0)
        return;
    const THold hold(step_);
    TSPMData* ch = Channel();
    // Guards against DragMarker lying past the last marker.
    if (!ch || DragMarker >= MarkerCount())
        return;
    // Clamping keeps the component within range. With a 128-wide picture the largest reachable
    // value is ComponentAt(127) = 254.
    x = std::clamp(x, 0, imPalette->width() - 1);
    TMarker m = MarkerOf(*ch, DragMarker);
    m.Component(DragComponent) = ComponentAt(x);
    SetMarker(*ch, DragMarker, m);
    UpdateAround(DragMarker);
    // Only the page is redrawn while moving; the views are redrawn once on release.
    DrawPaletteCurves();
    DrawPaletteBar();
}

void TPaletteMarkerEditor::imPaletteMouseUp(platform::TMouseButton, int, int)
{
    if (CurveDragging) {
        const THold hold(step_);
        // One view redraw per completed curve drag.
        RedrawViews(false);
    }
    CurveDragging = false;
}

// ---------------------------------------------------------------------------------------
// Marker triangles

void TPaletteMarkerEditor::imMarkersMouseDown(platform::TMouseButton, int, int y)
{
    const THold hold(step_);
    TSPMData* ch = Channel();
    if (!ch)
        return;
    const std::int32_t q = PositionOf(y);
    const int below = ch->Markers->FindSegment(q);
    const int above = ch->Markers->FindAbove(q);
    // A press within 5 pixels of a marker's row selects it, checking FindSegment's marker before
    // FindAbove's; anywhere else adds a marker.
    if (below >= 0 && std::fabs(RowOf(MarkerOf(*ch, below).Position) - y) < 5) {
        CurrentMarker = below;
    } else if (above >= 0 && std::fabs(RowOf(MarkerOf(*ch, above).Position) - y) < 5) {
        CurrentMarker = above;
    } else {
        // A new marker with the colour the palette already shows there.
        std::int32_t r, g, b;
        PaletteColour(q, r, g, b);
        // Add returns the new marker's index, which becomes current; because the marker takes the
        // colour already shown, the palette looks unchanged.
        CurrentMarker = ch->Markers->Add(q, r, g, b);
    }
    DrawMarkers();
    DrawPaletteCurves();
    // Set even after an add, so the same press goes on to drag the new marker.
    MarkerDragging = true;
}

void TPaletteMarkerEditor::imMarkersMouseMove(platform::TShiftState shift, int, int y)
{
    if (!MarkerDragging || !shift.Contains(platform::ssLeft))
        return;
    const THold hold(step_);
    TSPMData* ch = Channel();
    if (!ch)
        return;
    // Ensures the index used for the marker and its neighbours is valid.
    ClampCurrent();
    const int n = MarkerCount();
    y = std::clamp(y, 0, imMarkers->height());
    std::int32_t q = PositionOf(y);
    // Markers never pass each other.
    if (CurrentMarker > 0)
        q = std::max(q, MarkerOf(*ch, CurrentMarker - 1).Position);
    if (CurrentMarker < n - 1)
        q = std::min(q, MarkerOf(*ch, CurrentMarker + 1).Position);
    TMarker m = MarkerOf(*ch, CurrentMarker);
    m.Position = q;
    SetMarker(*ch, CurrentMarker, m);
    UpdateAround(CurrentMarker);
    DrawPaletteCurves();
    DrawPaletteBar();
    DrawMarkers();
}

void TPaletteMarkerEditor::imMarkersMouseUp(platform::TMouseButton button, int, int)
{
    const THold hold(step_);
    TSPMData* ch = Channel();
    const int n = MarkerCount();
    // A right click deletes the current marker, never one of the last two.
    if (ch && button == platform::mbRight && MarkerDragging && CurrentMarker > 0 && CurrentMarker < n && n > 2) {
        ch->Markers->Delete(CurrentMarker);
        // After Delete, CurrentMarker indexes the following marker, so its neighbours bound the
        // gap that is re-interpolated.
        UpdateAround(CurrentMarker);
        CurrentMarker = 1;
        ClampCurrent();
        DrawPaletteCurves();
        DrawPaletteBar();
        DrawMarkers();
    }
    // Any marker press, moved or not, ends with a view redraw.
    if (MarkerDragging)
        RedrawViews(false);
    MarkerDragging = false;
}

// ---------------------------------------------------------------------------------------
// Edits and buttons

void TPaletteMarkerEditor::edRExit(QLineEdit* sender)
{
    // QLineEdit::setText clears the modified flag, so values written by ShowComponents are never
    // committed back.
    if (!sender || !sender->isModified())
        return;
    const THold hold(step_);
    TSPMData* ch = Channel();
    if (!ch)
        return;
    auto component = [](QLineEdit* edit, std::int32_t& value) {
        bool ok = false;
        value = edit->text().trimmed().toInt(&ok);
        return ok && value >= 0 && value <= 255;
    };
    std::int32_t r = 0, g = 0, b = 0, own = 0;
    // The sender is checked first, then all three edits; each must be an integer from 0 to 255. On
    // failure the flag stays set, so the next focus-out checks again.
    if (!component(sender, own) || !component(edR, r) || !component(edG, g) || !component(edB, b)) {
        ShowValueLimitError(0, 255);
        // The focus is set back after the focus change in progress has finished.
        QTimer::singleShot(0, sender, [sender] { sender->setFocus(); });
        return;
    }
    sender->setModified(false);
    ClampCurrent();
    // All three components are taken from the edits, not only the sender's.
    TMarker m = MarkerOf(*ch, CurrentMarker);
    m.Red = r;
    m.Green = g;
    m.Blue = b;
    SetMarker(*ch, CurrentMarker, m);
    UpdateAround(CurrentMarker);
    DrawPaletteCurves();
    DrawPaletteBar();
    RedrawViews(true);
}

void TPaletteMarkerEditor::edHeightExit()
{
    if (!edHeight->isModified())
        return;
    const THold hold(step_);
    TSPMData* ch = Channel();
    if (!ch)
        return;
    const double zs = ch->Header.ZScale;
    const double lo = ch->Header.Min, hi = ch->Header.Max;
    double h = NAN;
    try {
        // A text that cannot be parsed leaves h as NaN, which fails the range test below because
        // NaN comparisons are false.
        h = platform::StrToFloat(edHeight->text().toStdString()) / zs;
    } catch (const platform::EConvertError&) {
    }
    // h is in raw units and must lie between Min and Max; RawPerColour must be positive before it
    // divides.
    if (!(h >= lo && h <= hi) || !(ch->RawPerColour > 0)) {
        char text[96];
        std::snprintf(text, sizeof text, "Value limit %.1f - %.1f", lo * zs, hi * zs);
        platform::ShowMessage(text, "Error input", platform::MessageIcon::Error);
        QTimer::singleShot(0, edHeight, [this] { edHeight->setFocus(); });
        return;
    }
    edHeight->setModified(false);
    ClampCurrent();
    TMarker m = MarkerOf(*ch, CurrentMarker);
    // Truncated. For example, Min 0, RawPerColour 4 and an entered 256 with ZScale 0.5 give h =
    // 512 and position 128.
    m.Position = std::int32_t((h - lo) / ch->RawPerColour);
    SetMarker(*ch, CurrentMarker, m);
    UpdateAround(CurrentMarker);
    DrawPaletteCurves();
    DrawPaletteBar();
    DrawMarkers();
    RedrawViews(true);
}

void TPaletteMarkerEditor::edRKeyDown(int key)
{
    // Moving the focus on triggers the edit's focus-out commit.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        focusNextChild();
}

void TPaletteMarkerEditor::btNewClick()
{
    const THold hold(step_);
    TSPMData* ch = Channel();
    const int n = MarkerCount();
    // At least two markers are needed to find a neighbour pair.
    if (!ch || n < 2)
        return;
    ClampCurrent();
    int a = CurrentMarker, b = a + 1;
    // The new marker goes between the current marker and the next; when the current marker is
    // last, it goes between the previous and the last. For example, positions 40 and 90 give 65.
    if (a >= n - 1) {
        a = CurrentMarker - 1;
        b = CurrentMarker;
    }
    const std::int32_t q = (MarkerOf(*ch, a).Position + MarkerOf(*ch, b).Position) / 2;
    std::int32_t r, g, bl;
    // Taking the palette's existing colour leaves the palette's appearance unchanged, so neither
    // the palette nor the views are redrawn.
    PaletteColour(q, r, g, bl);
    CurrentMarker = ch->Markers->Add(q, r, g, bl);
    DrawPaletteCurves();
    DrawMarkers();
}

void TPaletteMarkerEditor::btDeleteClick()
{
    const THold hold(step_);
    TSPMData* ch = Channel();
    const int n = MarkerCount();
    // Never deletes the first or the last marker, nor one of only two.
    if (!ch || CurrentMarker <= 0 || CurrentMarker >= n - 1 || n <= 2)
        return;
    ch->Markers->Delete(CurrentMarker);
    UpdateAround(CurrentMarker);
    ClampCurrent();
    DrawPaletteCurves();
    DrawPaletteBar();
    DrawMarkers();
    RedrawViews(true);
}

void TPaletteMarkerEditor::BBPaletteCut5pClick()
{
    const THold hold(step_);
    TSPMData* ch = Channel();
    const int n = MarkerCount();
    if (!ch || n == 0)
        return;
    std::vector<std::int32_t> positions;
    for (int i = 0; i < n; ++i)
        positions.push_back(MarkerOf(*ch, i).Position);
    // Uses the histogram from the last BuildHistogram: the first Bins counts, the largest count in
    // slot Bins + 1, and BinWidth.
    const std::vector<std::uint32_t> bins(BinCounts.begin(), BinCounts.begin() + Bins);
    // When CutMarkers returns false, the markers are left untouched.
    if (!processing::CutMarkers(bins, BinCounts[Bins + 1], BinWidth, ch->RawPerColour, positions))
        return;
    // Positions are written back index for index, and the whole palette is then re-interpolated.
    for (int i = 0; i < n; ++i) {
        TMarker m = MarkerOf(*ch, i);
        m.Position = positions[std::size_t(i)];
        SetMarker(*ch, i, m);
    }
    UpdateAround(-1);
    DrawPaletteCurves();
    DrawPaletteBar();
    DrawMarkers();
    RedrawViews(false);
}

void TPaletteMarkerEditor::imSampleDblClick()
{
    const THold hold(step_);
    TSPMData* ch = Channel();
    if (!ch)
        return;
    ClampCurrent();
    const int current = CurrentMarker;
    TMarker m = MarkerOf(*ch, current);
    // The dialog starts from the marker's colour; only an accepted choice changes the marker.
    platform::ColorDialogRequest request{platform::RGB(m.Red, m.Green, m.Blue), true};
    if (platform::ColorDialogs().Run(request)) {
        m.Red = platform::GetRValue(request.Color);
        m.Green = platform::GetGValue(request.Color);
        m.Blue = platform::GetBValue(request.Color);
        SetMarker(*ch, current, m);
        UpdateAround(current);
        RedrawViews(true);
    }
    // PaletteInit runs whether or not a colour was chosen and resets CurrentMarker, so the saved
    // index is restored and the page is drawn again to show it.
    PaletteInit();
    CurrentMarker = current;
    ClampCurrent();
    DrawPaletteCurves();
    DrawMarkers();
}
