// The profile window's segment on the 2-D view: typed into the coordinates pane or dragged
// on the view through the grip.
#include "tools/Profile.h"

#include <QCheckBox>

#include "views/View2D.h"
#include "data/ObjectSPM.h"
#include "tools/ToolWidgets.h"

using processing::TSegment;

// =====================================================================================
// The segment on the 2-D view

TView2DForm* TProfileForm::View() const
{
    // Looks up the 2-D view of Channel in step_ through ChannelViewOf; the result may be null.
    return ChannelViewOf(step_, Channel);
}

bool TProfileForm::PaneVisible() const
{
    return !CoordinatesPanel->isHidden();
}

// Shows the pane and opens the channel's view when none is found. It takes the grip before
// drawing, so the overlay goes onto a view this window holds.
void TProfileForm::btCoordinatesClick()
{
    CoordinatesPanel->show();
    if (!View() && step_)
        step_->ShowChannelView(Channel);
    // Whoever holds the view lets it go before this window takes it.
    HookView(true);
    DrawSegmentOnView();
}

void TProfileForm::btOKClick()
{
    DrawSegmentOnView(); // erases the overlay while the pane is still visible
    CoordinatesPanel->hide();
    HookView(false);
    if (step_)
        step_->ProfileSegment = {X1, Y1, X2, Y2};
}

void TProfileForm::CBShowMarkersOn2DClick()
{
    // The overlay is drawn once under the old setting and once under the new one, the same pairing
    // MoveMarker uses to erase and redraw.
    DrawSegmentOnView();
    ShowMarkersOn2D = CBShowMarkersOn2D->isChecked();
    DrawSegmentOnView();
}

void TProfileForm::x1EditKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers)
{
    EnterMovesFocusOn(sender, key);
}

void TProfileForm::x1EditKeyPress(QObject*, char& key)
{
    // Only digits, backspace (8), Enter (13) and Escape (27) reach the box; any other key is
    // replaced by 0.
    if (!((key >= '0' && key <= '9') || key == 8 || key == 13 || key == 27))
        key = 0;
}

void TProfileForm::CoordinateExit(TToolEdit* box, processing::TEndCoordinate which)
{
    // LeftCoordinate checks the box's text against the segment and ProfileWidth and ProfileHeight.
    // Without a value nothing changes. Otherwise the one coordinate is set inside Grip.Redraw, and
    // Update follows.
    const auto v = LeftCoordinate(box, which, Segment(), ProfileWidth, ProfileHeight,
                                  TNotANumber::ConversionError);
    if (!v)
        return;
    using E = processing::TEndCoordinate;
    Grip.Redraw([&] {
        (which == E::X1 ? X1 : which == E::Y1 ? Y1 : which == E::X2 ? X2 : Y2) = *v;
        Update();
    });
}

void TProfileForm::HookView(bool on)
{
    if (on)
        Grip.Take();
    else
        Grip.Release();
}

void TProfileForm::SetSegment(const TSegment& s)
{
    X1 = s.X1;
    Y1 = s.Y1;
    X2 = s.X2;
    Y2 = s.Y2;
}

void TProfileForm::DrawSegmentOnView()
{
    Grip.Draw();
}

// Draws the segment with a handle at each end. With ShowMarkersOn2D set, it adds a 6-pixel square
// at each marker's grid point in sampling order, and a second square is skipped when both markers
// coincide.
void TProfileForm::PaintSegment(TViewOverlay& overlay, const processing::TGridMapping& mapping)
{
    const processing::TGridPoint p1 = mapping.PixelOf(X1, Y1);
    const processing::TGridPoint p2 = mapping.PixelOf(X2, Y2);
    overlay.Line(p1, p2);
    overlay.Handle(p1);
    overlay.Handle(p2);
    if (!ShowMarkersOn2D)
        return;
    const TSegment sampling = processing::SamplingOrder(Segment());
    const auto square = [&](int marker) {
        const processing::TGridPoint g = processing::MarkerGridPoint(marker, PointCount, sampling);
        const processing::TGridPoint p = mapping.PixelOf(g.Column, g.Row);
        overlay.Canvas()->Rectangle(p.Column - 3, p.Row - 3, p.Column + 3, p.Row + 3);
    };
    if (processing::MarkerSquareShown(Marker1, PointCount))
        square(Marker1);
    if (processing::MarkerSquareShown(Marker2, PointCount) && Marker2 != Marker1)
        square(Marker2);
}

