// The profile window's picture: the graphs sampled and drawn, the markers, the status line
// and the mouse on the picture.
#include "tools/Profile.h"

#include <QCheckBox>
#include <algorithm>
#include <cmath>

#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "processing/Profile.h"
#include "processing/ProfileReport.h"
#include "tools/Bookmark.h"

namespace {

std::string ChannelSlotName(const TSPMData* channel)
{
    if (!channel || channel->Channel < 0 || channel->Channel >= ChannelCount)
        return "";
    return FieldText(ChannelNames[channel->Channel], sizeof ChannelNames[channel->Channel]);
}

std::string ZUnitOf(const TSPMData* channel)
{
    return channel ? FieldText(channel->Header.ZUnit, sizeof channel->Header.ZUnit) : "";
}

std::string XYUnitOf(const TSPMData* channel)
{
    return channel ? FieldText(channel->Header.XYUnit, sizeof channel->Header.XYUnit) : "";
}

double ZScaleOf(const TSPMData* channel)
{
    return channel ? channel->Header.ZScale : 0;
}

//! Puts the pen and brush of a canvas in a known state.
void SetPen(platform::TCanvas* c, platform::TColor colour, platform::TPenMode mode = platform::pmCopy)
{
    c->Pen.Color = colour;
    c->Pen.Mode = mode;
    c->Pen.Width = 1;
    c->Pen.Style = platform::psSolid;
}

void SetFont(platform::TCanvas* c, int points, bool bold, platform::TColor colour)
{
    c->Font.Name = "Arial";
    c->Font.SetSize(points);
    c->Font.Style = bold ? platform::fsBold : 0;
    c->Font.Color = colour;
}

} // namespace

// Does nothing until WorkBitmap exists. Otherwise it resizes the Image's background to the widget,
// fills it white with a black frame inside one update, then has Redraw rebuild the work bitmap at
// the new size.
void TProfileForm::FormResize()
{
    if (!WorkBitmap)
        return;
    platform::TBitmap* background = Image->Background();
    background->SetSize(Image->width(), Image->height());
    platform::TCanvas* c = background->Canvas();
    Image->BeginUpdate();
    SetPen(c, platform::clBlack);
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clWhite;
    c->Rectangle(0, 0, background->Width(), background->Height());
    Image->EndUpdate();
    Redraw();
}

// =====================================================================================
// Sampling and drawing

int TProfileForm::GraphHeight() const
{
    // The graphs get the picture minus the status strip at the bottom. The result is clamped at 0,
    // so a picture shorter than StatusHeight gives an empty graph area rather than a negative
    // height.
    return std::max(Image->height() - StatusHeight, 0);
}

int TProfileForm::PixelRowOf(double u) const
{
    // Value 0 sits on the axis row (GraphHeight() - MarginBottom), and rows rise by ZPixelsPerUnit
    // per unit, so the caller must have set ZPixelsPerUnit for the graph in hand. Example:
    // GraphHeight 300, MarginBottom 20, ZPixelsPerUnit 2, u 50 gives 300 - 20 - 100 = 180.
    return processing::PixelCoordinate(GraphHeight() - MarginBottom - u * ZPixelsPerUnit);
}

// Reads up to BufferLength samples along Segment() from graph g's channel, with the channel locked
// only around the read. It then sets PointCount, the graph's Min and Max, and a line fitted to the
// samples. CurrentChannel and CurrentBuffer are left pointing at graph g.
void TProfileForm::Sample(int g)
{
    const std::size_t k = std::size_t(g);
    CurrentChannel = Graphs[k].Channel;
    CurrentBuffer = Graphs[k].Buffer.data();
    int n = 0;
    if (CurrentChannel && BufferLength > 0) {
        CurrentChannel->Lock();
        const processing::TMatrixView matrix{CurrentChannel->GetData(), CurrentChannel->Header.Width,
                                             CurrentChannel->Header.Height, CurrentChannel->Header.Min};
        n = processing::SampleProfile(matrix, Segment(), CurrentBuffer, BufferLength);
        CurrentChannel->Unlock();
    }
    if (n < 1) {
        // Nothing to read: one zero sample rather than a read past the buffer.
        n = 1;
        if (!Graphs[k].Buffer.empty())
            Graphs[k].Buffer[0] = 0;
    }
    // Both graphs share PointCount, so the graph sampled last decides how many points are drawn
    // for either.
    PointCount = n;
    const processing::TProfileRange range = processing::ProfileRange(CurrentBuffer, n);
    Graphs[k].Min = range.Min;
    Graphs[k].Max = range.Max;
    const processing::TProfileLine line = processing::FitProfileLine(CurrentBuffer, n);
    Graphs[k].Slope = line.Slope;
    Graphs[k].Intercept = line.Intercept;
    Graphs[k].TiltedSamples.clear();
}

// Returns 0 for any index outside the buffer. With the graph's Normalize box checked, the graph's
// Min is taken off, so the lowest sample lands on the axis: Min 120 and sample 150 give 30.
double TProfileForm::GraphValue(int g, int i) const
{
    const std::size_t k = std::size_t(g);
    if (i < 0 || std::size_t(i) >= Graphs[k].Buffer.size())
        return 0;
    const bool normalised = (g ? cbNormalize2 : cbNormalize1)->isChecked();
    return normalised ? Graphs[k].Buffer[std::size_t(i)] - Graphs[k].Min : Graphs[k].Buffer[std::size_t(i)];
}

// This is the value range the vertical scale must cover: Max - Min when normalised, otherwise 0 to
// Max. A zero span becomes 1, so the division into ZPixelsPerUnit never divides by zero; for
// example, a flat normalised graph has span 0, which becomes 1.
float TProfileForm::GraphSpan(int g) const
{
    const std::size_t k = std::size_t(g);
    const bool normalised = (g ? cbNormalize2 : cbNormalize1)->isChecked();
    const float span = static_cast<float>(normalised ? Graphs[k].Max - Graphs[k].Min : Graphs[k].Max);
    return span == 0 ? 1.f : span;
}

// Rebuilds WorkBitmap in order. ScaleRoom first sets the side margins, then come the white ground,
// the X axis with its ticks, and each enabled graph; PaintPicture finally copies it out with the
// overlays. PixelsPerPoint spreads the samples over the width between the margins: w 500,
// MarginLeft 50 and 101 points give 400 / 100 = 4 pixels per point.
void TProfileForm::Redraw()
{
    if (!WorkBitmap)
        return;
    MarginLeft = ScaleRoom();
    // The axis takes its X and Y steps from graph 0's channel, or from graph 1's when graph 0 has
    // none.
    CurrentChannel = Graphs[0].Channel ? Graphs[0].Channel : Graphs[1].Channel;
    const int w = Image->width();
    const int h = GraphHeight();
    WorkBitmap->SetSize(w, h);
    const int n = PointCount;
    PixelsPerPoint = n > 1 ? double(w - 2 * MarginLeft) / (n - 1) : 0;

    platform::TCanvas* c = WorkBitmap->Canvas();
    SetPen(c, platform::clBlack);
    c->Brush.Style = platform::bsSolid;
    c->Brush.Color = platform::clWhite;
    c->Rectangle(0, 0, w, h);

    SetPen(c, platform::clGray);
    c->MoveTo(MarginLeft, h - MarginBottom);
    c->LineTo(w - MarginLeft, h - MarginBottom);
    SetFont(c, 8, true, platform::clBlack);
    c->TextOut(w - MarginLeft / 2, h - MarginBottom + 3, "X");

    // The distance axis in micrometres.
    const double xStep = CurrentChannel ? CurrentChannel->Header.XStep : 0;
    const double yStep = CurrentChannel ? CurrentChannel->Header.YStep : 0;
    // The segment's column and row differences are scaled by XStep and YStep and divided over n -
    // 1 gaps. Example: ends (0,0) and (30,40), steps 1 and 51 points give hypot 50 / 50 = 1 per
    // point. The 0.001 on the next line turns the total into the axis's micrometres.
    LengthPerPoint = n > 1 ? std::hypot((double(X2) - X1) * xStep, (double(Y2) - Y1) * yStep) / (n - 1) : 0;
    const double length = (n - 1) * LengthPerPoint * 0.001;
    const double perMicrometre = length > 0 ? (w - 2 * MarginLeft) / length : 0;
    const double tick = processing::ProfileTickStep(length, w - 2 * MarginLeft);
    SetFont(c, 7, false, platform::clBlack);
    if (tick > 0) {
        int drawn = 0;
        // The 10000-tick cap stops the loop from running on when the tick step is tiny next to the
        // length.
        for (double v = 0; v < length && drawn < 10000; v += tick, ++drawn) {
            const int x = processing::PixelCoordinate(MarginLeft + v * perMicrometre);
            c->MoveTo(x, h - MarginBottom);
            c->LineTo(x, h - MarginBottom - 5);
            const std::string label = platform::FormatText("%4.1f", v);
            // The label moves left by 2 pixels per character, so it sits roughly centred under its
            // tick.
            c->TextOut(x - 2 * int(label.size()), h - 16, label);
        }
    }
    // Graph 0 is drawn before graph 1, so graph 1 lies on top where the two cross.
    for (int g = 0; g < 2; ++g)
        if (Graphs[std::size_t(g)].Enabled)
            DrawGraph(g);
    PaintPicture();
}

// Makes graph g current (CurrentChannel, CurrentBuffer, CurrentTop, Base) and sets its Offset,
// then returns the title and the labels for the bottom, middle and top of its scale. The channel
// must not be null. Example, normalised with Min 100, Max 300 and ZScale 0.5: Offset is -100 and
// Base is 100, giving labels 0, ((300+100)/2 - 100) * 0.5 = 50, and 100. Unnormalised, Offset is
// the channel's Header.Min and Base is 0.
TProfileForm::TScaleTexts TProfileForm::TakeGraph(int g)
{
    const std::size_t k = std::size_t(g);
    TSPMData* channel = Graphs[k].Channel;
    CurrentChannel = channel;
    CurrentBuffer = Graphs[k].Buffer.data();
    CurrentTop = Graphs[k].Max;
    const bool normalised = (g ? cbNormalize2 : cbNormalize1)->isChecked();
    if (normalised) {
        Graphs[k].Offset = static_cast<float>(-Graphs[k].Min);
        Base = Graphs[k].Min;
    } else {
        Graphs[k].Offset = static_cast<float>(channel->Header.Min);
        Base = 0;
    }
    const double zScale = channel->Header.ZScale;
    return {"Z, " + ZUnitOf(channel),
            processing::HeightLabels((Base + Graphs[k].Offset) * zScale,
                                     ((CurrentTop + Base) * 0.5 + Graphs[k].Offset) * zScale,
                                     (Graphs[k].Max + Graphs[k].Offset) * zScale)};
}

// Graph 1's scale moves to the right edge only while both graphs are shown; shown alone, it uses
// the left.
bool TProfileForm::ScaleAtRight(int g) const
{
    return g == 1 && Graphs[0].Enabled && Graphs[1].Enabled;
}

int TProfileForm::ScaleRoom()
{
    // The design's room each side of the graphs, grown so that no title or label of a height
    // scale reaches the picture's frame: left of the first scale they start at the places
    // the design gives them, right of the second they end inside the picture; a pixel of
    // the background lies between each and the frame.
    constexpr int kDesignRoom = 40;
    constexpr int kFrame = 2;
    int room = kDesignRoom;
    platform::TCanvas* c = WorkBitmap->Canvas();
    for (int g = 0; g < 2; ++g) {
        const TProfileGraph& graph = Graphs[std::size_t(g)];
        if (!graph.Enabled || !graph.Channel)
            continue;
        // TakeGraph also sets each graph's Offset and the Current* fields here, before any graph
        // is drawn.
        const TScaleTexts texts = TakeGraph(g);
        const bool right = ScaleAtRight(g);
        SetFont(c, 8, true, graph.Color);
        // The room must match where DrawGraph places the title. On the right, the title starts 10
        // pixels left of the axis, so it needs its measured width minus 10. On the left, it needs
        // the estimated 6 pixels per character plus 5.
        room = std::max(room, kFrame + (right ? c->TextWidth(texts.Title) - 10
                                              : 5 + 6 * int(texts.Title.size())));
        SetFont(c, 7, false, graph.Color);
        for (const std::string& label : texts.Labels)
            room = std::max(room, kFrame + 5 + (right ? c->TextWidth(label)
                                                      : 4 * int(label.size())));
    }
    return room;
}

// Draws graph g's scale, title, three labels, ticks, optional mid line and polyline into
// WorkBitmap. ZPixelsPerUnit divides the usable height (h - MarginBottom - 40) by the span: h 300
// and MarginBottom 20 give 240 pixels, so a span of 120 gives 2 pixels per unit.
void TProfileForm::DrawGraph(int g)
{
    const std::size_t k = std::size_t(g);
    TSPMData* channel = Graphs[k].Channel;
    if (!channel || !WorkBitmap)
        return;
    const TScaleTexts texts = TakeGraph(g);
    const bool normalised = (g ? cbNormalize2 : cbNormalize1)->isChecked();
    const int w = WorkBitmap->Width();
    const int h = WorkBitmap->Height();
    const int bottom = h - MarginBottom;
    ZPixelsPerUnit = (h - MarginBottom - 40) / double(GraphSpan(g));
    const bool right = ScaleAtRight(g);
    const int xa = right ? w - MarginLeft : MarginLeft;
    const platform::TColor colour = Graphs[k].Color;

    platform::TCanvas* c = WorkBitmap->Canvas();
    SetPen(c, colour);
    // The top of the data range lands at row 40 (the axis row minus the usable height), so the
    // axis starts just above it.
    c->MoveTo(xa, 35);
    c->LineTo(xa, bottom);
    SetFont(c, 8, true, colour);
    const std::string& title = texts.Title;
    c->TextOut(right ? xa - 10 : xa - 5 - 6 * int(title.size()), MarginBottom / 2, title);

    SetFont(c, 7, false, colour);
    const auto& labels = texts.Labels;
    const double span = GraphSpan(g);
    // Each label is raised a few pixels so its text sits above the height it marks.
    const int rows[3] = {bottom - 6, PixelRowOf(span * 0.5) - 8, PixelRowOf(span) - 10};
    for (int i = 0; i < 3; ++i) {
        const std::string& text = labels[std::size_t(i)];
        c->TextOut(right ? xa + 5 : xa - 5 - 4 * int(text.size()), rows[i], text);
    }
    // Eleven ticks mark tenths of the usable height, from the axis row up to the top of the range.
    for (int i = 0; i <= 10; ++i) {
        const int y = processing::PixelCoordinate(bottom - i * (h - MarginBottom - 40) * 0.1);
        c->MoveTo(xa, y);
        c->LineTo(xa + 5, y);
    }
    if ((g ? cbShowMidLine2 : cbShowMidLine1)->isChecked()) {
        // at0 shifts the fitted line the same way GraphValue shifts the samples. When normalised,
        // the Offset of -Min is added, so line and polyline sit on the same rows.
        const double at0 = Graphs[k].Intercept + (normalised ? Graphs[k].Offset : 0);
        c->MoveTo(MarginLeft, PixelRowOf(at0));
        c->LineTo(w - MarginLeft, processing::PixelCoordinate(bottom - PointCount * Graphs[k].Slope * ZPixelsPerUnit -
                                                              at0 * ZPixelsPerUnit));
    }
    std::vector<platform::TPoint> points;
    points.reserve(std::size_t(std::max(PointCount, 0)));
    for (int i = 0; i < PointCount; ++i)
        points.push_back({processing::PixelCoordinate(MarginLeft + i * PixelsPerPoint),
                          PixelRowOf(GraphValue(g, i))});
    if (points.size() == 1)
        points.push_back({points[0].x + 1, points[0].y}); // one sample still shows
    c->Polyline(points);
}

// Needs both WorkBitmap and Canvas. It copies the finished graphs onto the window's canvas first,
// so the XOR markers, the bookmarks and the status line are drawn fresh over a clean copy each
// time.
void TProfileForm::PaintPicture()
{
    if (!WorkBitmap || !Canvas)
        return;
    Image->BeginUpdate();
    SetPen(Canvas, platform::clBlack);
    Canvas->Draw(0, 0, WorkBitmap.get());
    for (int g = 0; g < 2; ++g)
        if (Graphs[std::size_t(g)].Enabled)
            Graphs[std::size_t(g)].Bookmarks->DrawAll();
    DrawMarkers();
    DrawStatusLine();
    Image->EndUpdate();
}

// Fills each graph's swatch image, where one exists, with the graph's colour inside a black frame
// and shows it.
void TProfileForm::PaintSwatches()
{
    for (std::size_t g = 0; g < 2; ++g) {
        TZtImage* s = Graphs[g].Swatch;
        if (!s)
            continue;
        platform::TBitmap* picture = s->Background();
        picture->SetSize(s->width(), s->height());
        platform::TCanvas* c = picture->Canvas();
        SetPen(c, platform::clBlack);
        c->Brush.Style = platform::bsSolid;
        c->Brush.Color = Graphs[g].Color;
        c->Rectangle(0, 0, picture->Width(), picture->Height());
        s->Display();
    }
}

namespace {

//! The marker as an XOR figure: a circle on the axis and a line up to the graph.
void MarkerFigure(platform::TCanvas* c, platform::TColor colour, int x, int axisY, int valueY)
{
    // With the XOR pen, drawing the same figure twice restores the pixels below it; MoveMarker
    // relies on this to erase the old marker. The brush is cleared so the circle stays hollow, and
    // both pen mode and brush are put back afterwards.
    SetPen(c, colour, platform::pmXor);
    const platform::TBrushStyle brush = c->Brush.Style;
    c->Brush.Style = platform::bsClear;
    c->Ellipse(x - 4, axisY - 4, x + 4, axisY + 4);
    c->MoveTo(x, axisY - 4);
    c->LineTo(x, valueY);
    c->Pen.Mode = platform::pmCopy;
    c->Brush.Style = brush;
}

} // namespace

// Returns without drawing when there is no canvas, when marker 2 is asked for without TwoMarkers,
// or when the active graph is hidden. ZPixelsPerUnit is recomputed for the active graph, because
// DrawGraph leaves it at the value for the graph drawn last. A second call on the same marker
// erases it.
void TProfileForm::DrawMarker(int which)
{
    const std::size_t a = std::size_t(ActiveGraph);
    if (!Canvas || (which == 2 && !TwoMarkers) || !(Graphs[0].Enabled || Graphs[1].Enabled) ||
        !Graphs[a].Enabled)
        return;
    const int marker = which == 1 ? Marker1 : Marker2;
    const int h = GraphHeight();
    ZPixelsPerUnit = (h - MarginBottom - 40) / double(GraphSpan(ActiveGraph));
    const int x = processing::PixelCoordinate(MarginLeft + marker * PixelsPerPoint);
    MarkerFigure(Canvas, which == 1 ? 0xFF00FF : 0xFFFF00, x, h - MarginBottom,
                 PixelRowOf(GraphValue(ActiveGraph, marker)));
}

// Because both markers are XOR figures, calling this again with nothing changed removes them.
void TProfileForm::DrawMarkers()
{
    DrawMarker(1);
    DrawMarker(2);
}

// Builds the status from active graph a and the other graph o. With two markers, X is their
// distance times LengthPerPoint, and Z is the absolute sample difference truncated toward zero and
// then scaled. With one marker, X is its position, and Z is its sample plus Offset, scaled.
// Example: markers 10 and 4 with LengthPerPoint 2.5 give X = 15.
std::string TProfileForm::StatusLineText()
{
    const std::size_t a = std::size_t(ActiveGraph);
    const std::size_t o = 1 - a;
    CurrentChannel = Graphs[a].Channel;
    const auto sampleAt = [&](std::size_t g, int i) -> double {
        return i >= 0 && std::size_t(i) < Graphs[g].Buffer.size() ? Graphs[g].Buffer[std::size_t(i)] : 0.0;
    };
    const auto zOf = [&](std::size_t g) {
        const double scale = ZScaleOf(Graphs[g].Channel);
        if (TwoMarkers)
            return std::fabs(std::trunc(sampleAt(g, Marker1) - sampleAt(g, Marker2))) * scale;
        return (sampleAt(g, Marker1) + Graphs[g].Offset) * scale;
    };
    processing::TProfileStatus s;
    s.Segment = Segment();
    s.AnyGraph = Graphs[0].Enabled || Graphs[1].Enabled;
    s.ChannelName = ChannelSlotName(CurrentChannel);
    s.XYUnit = XYUnitOf(CurrentChannel);
    s.ZUnit = ZUnitOf(CurrentChannel);
    s.X = (TwoMarkers ? std::abs(Marker1 - Marker2) : Marker1) * LengthPerPoint;
    s.Z = zOf(a);
    s.OtherShown = Graphs[o].Enabled;
    s.OtherZ = zOf(o);
    s.OtherZUnit = ZUnitOf(Graphs[o].Channel);
    s.MidLine1 = Graphs[0].Enabled && cbShowMidLine1->isChecked();
    // The mid-line values are the fitted line at sample 0 plus Offset, scaled, whether or not the
    // graph is normalised.
    s.MidLine1Z = (Graphs[0].Intercept + Graphs[0].Offset) * ZScaleOf(Graphs[0].Channel);
    s.MidLine1Unit = ZUnitOf(Graphs[0].Channel);
    s.MidLine2 = Graphs[1].Enabled && cbShowMidLine2->isChecked();
    s.MidLine2Z = (Graphs[1].Intercept + Graphs[1].Offset) * ZScaleOf(Graphs[1].Channel);
    s.MidLine2Unit = ZUnitOf(Graphs[1].Channel);
    return processing::ProfileStatusText(s);
}

// Clears the strip under the graphs, starting one row above StatusHeight, and writes the text 3
// pixels in from the left.
void TProfileForm::DrawStatusLine()
{
    if (!Canvas)
        return;
    const std::string text = StatusLineText();
    const int w = Image->width();
    const int h = Image->height();
    Image->BeginUpdate();
    SetPen(Canvas, platform::clBlack);
    Canvas->Brush.Style = platform::bsSolid;
    Canvas->Brush.Color = platform::clWhite;
    Canvas->Rectangle(0, h - StatusHeight - 1, w, h);
    Canvas->TextOut(3, h - StatusHeight + 3, text);
    Image->EndUpdate();
}

// =====================================================================================
// The mouse on the picture

void TProfileForm::FormMouseDown(QObject*, platform::TMouseButton button, platform::TShiftState,
                                 int x, int y)
{
    // Bookmarks are tested first. A hit makes its graph active and starts a bookmark drag, and the
    // markers are not tested.
    for (int g = 0; g < 2; ++g)
        if (Graphs[std::size_t(g)].Bookmarks->HitTest(button, x, y)) {
            if (ActiveGraph != g)
                Activate(g);
            DraggingBookmark = true;
            return;
        }
    // p is the sample index under x, truncated, and d is the pixel distance from the axis row. A
    // marker is hit when p*p + d*d stays within 16 in these mixed units. Example: PixelsPerPoint
    // 4, MarginLeft 50 and x 90 give p 10, so Marker1 at 10 with d 3 gives 9, a hit. Marker 1 wins
    // when both are in reach.
    const double p = PixelsPerPoint > 0 ? std::trunc((x - MarginLeft) / PixelsPerPoint) : 0;
    const double d = y - (GraphHeight() - MarginBottom);
    if ((p - Marker1) * (p - Marker1) + d * d <= 16)
        DraggingMarker1 = true;
    else if (TwoMarkers && (p - Marker2) * (p - Marker2) + d * d <= 16)
        DraggingMarker2 = true;
}

// The old marker and the segment overlay are drawn first to erase them, and must go before the
// value changes, or the old figure would stay. The new value is clamped to 0..PointCount-1, then
// both are drawn again.
void TProfileForm::MoveMarker(int which, int q)
{
    Image->BeginUpdate();
    DrawMarker(which);
    DrawSegmentOnView();
    (which == 1 ? Marker1 : Marker2) = std::clamp(q, 0, std::max(PointCount - 1, 0));
    DrawSegmentOnView();
    DrawMarker(which);
    DrawStatusLine();
    Image->EndUpdate();
}

void TProfileForm::FormMouseMove(QObject*, platform::TShiftState shift, int x, int y)
{
    // A bookmark drag repaints the whole picture rather than erasing piece by piece.
    if (DraggingBookmark) {
        Graphs[std::size_t(ActiveGraph)].Bookmarks->DragTo(x, y);
        PaintPicture();
        return;
    }
    // Markers move only while the left button is held during a marker drag.
    if (!shift.Contains(platform::ssLeft) || !(DraggingMarker1 || DraggingMarker2))
        return;
    // The nearest point; a half goes down.
    int q = 0;
    if (PixelsPerPoint > 0) {
        const double p = (x - MarginLeft) / PixelsPerPoint;
        // One is added only when the fractional part of p is above a half.
        q = processing::PixelCoordinate(p) + (p - std::trunc(p) > 0.5 ? 1 : 0);
    }
    if (DraggingMarker1)
        MoveMarker(1, q);
    if (DraggingMarker2)
        MoveMarker(2, q);
}

void TProfileForm::FormMouseUp(QObject*, platform::TMouseButton button, platform::TShiftState, int x,
                               int y)
{
    // A right release during a bookmark drag deletes the bookmark there and repaints on success.
    // Any other right release switches to the other graph if it is shown.
    if (button == platform::mbRight) {
        if (DraggingBookmark) {
            if (Graphs[std::size_t(ActiveGraph)].Bookmarks->DeleteAt(x, y))
                PaintPicture();
        } else if (Graphs[std::size_t(1 - ActiveGraph)].Enabled) {
            Activate(1 - ActiveGraph);
        }
    }
    // LastMarker keeps the dragged marker's final place; marker 2 overrides when both were
    // dragged. Every button release then ends all drags.
    if (DraggingMarker1)
        LastMarker = Marker1;
    if (DraggingMarker2)
        LastMarker = Marker2;
    DraggingMarker1 = DraggingMarker2 = DraggingBookmark = false;
}

void TProfileForm::SavePicture(const std::string& path)
{
    SaveProfilePicture(this, path);
}

// Saves the Image's background bitmap, the one FormResize fills, and reports a failed write.
void SaveProfilePicture(TProfileForm* window, const std::string& fileName)
{
    if (!window->Image->Background()->SaveToFile(fileName))
        platform::ShowError("Error write file");
}
