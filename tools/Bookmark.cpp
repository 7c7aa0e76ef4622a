/*
 * Bookmarks on a profile graph: each TMark is a yellow box with an x and a z label, tied by a red
 * line to one point of a graph, and TBookmarks keeps one graph's marks and adds, draws, drags,
 * deletes and relabels them on one canvas. A mark keeps its point index and its box offset from
 * the pin; the pin is recomputed from the owner's margins, scale and graph values on every draw,
 * so the box follows its point when the graph changes. Dragging needs HitTest first to choose a
 * mark, then DragTo with each new mouse position.
 */
#include "tools/Bookmark.h"

#include <algorithm>

#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Text.h"
#include "processing/Profile.h"
#include "tools/Profile.h"

// ---------------------------------------------------------------------------------
// TMark

TMark::TMark(TProfileForm* owner, int graph, int pointIndex, int dx, int dy, int width,
             int height, const std::string& xLabel, const std::string& zLabel)
    : XLabel(xLabel), ZLabel(zLabel), BoxWidth(static_cast<std::int16_t>(width)),
      BoxHeight(static_cast<std::int16_t>(height)), PointIndex(pointIndex), Owner(owner)
{
    // The pin is placed before MoveBy, which keeps the box inside the picture relative to the pin;
    // dx and dy move the box from its initial offset.
    PlacePin(graph);
    MoveBy(static_cast<std::int16_t>(dx), static_cast<std::int16_t>(dy));
}

void TMark::PlacePin(int graph)
{
    const int h = Owner->WorkBitmap->Height();
    // The plot height runs from the bottom margin up to 40 pixels below the top: with a height of
    // 300 and MarginBottom 20 it is 240, and a value at half the graph's span lands at y = 280 -
    // 120 = 160.
    const int area = h - Owner->MarginBottom - 40;
    PinX = static_cast<std::int16_t>(
        processing::PixelCoordinate(Owner->MarginLeft + PointIndex * Owner->PixelsPerPoint));
    PinY = static_cast<std::int16_t>(processing::PixelCoordinate(
        h - Owner->MarginBottom - Owner->GraphValue(graph, PointIndex) * area / Owner->GraphSpan(graph)));
}

void TMark::MoveBy(std::int16_t dx, std::int16_t dy)
{
    const platform::TBitmap* picture = Owner->WorkBitmap.get();
    const processing::TBoxOffset moved =
        processing::MoveBoxInside({OffsetX, OffsetY}, dx, dy, PinX, PinY, BoxWidth, BoxHeight,
                                  picture->Width(), picture->Height());
    // The new offset is clamped to the 16-bit range of the offset fields.
    OffsetX = static_cast<std::int16_t>(std::clamp(moved.X, -32768, 32767));
    OffsetY = static_cast<std::int16_t>(std::clamp(moved.Y, -32768, 32767));
}

void TMark::Draw(platform::TCanvas* canvas, int graph)
{
    // Recomputed on each draw, since the graph's values or scale may have changed since the mark
    // was placed.
    PlacePin(graph);
    // The offset runs from the pin to the box's bottom-left corner.
    BoxLeft = static_cast<std::int16_t>(PinX + OffsetX);
    BoxBottom = static_cast<std::int16_t>(PinY + OffsetY);
    BoxRight = static_cast<std::int16_t>(BoxLeft + BoxWidth);
    BoxTop = static_cast<std::int16_t>(BoxBottom - BoxHeight);

    canvas->Brush.Style = platform::bsSolid;
    canvas->Brush.Color = platform::clYellow;
    canvas->Pen.Color = platform::clRed;
    canvas->Pen.Mode = platform::pmCopy;
    canvas->MoveTo(PinX, PinY);
    canvas->LineTo(BoxLeft, BoxBottom - 1);
    canvas->Pen.Color = Owner->Graphs[std::size_t(graph)].Color;
    canvas->Rectangle(BoxLeft, BoxTop, BoxRight, BoxBottom);
    canvas->TextOut(BoxLeft + 2, BoxTop + 1, XLabel);
    // ZLabel starts one font height from XLabel: with Font.Height -13, XLabel is at the top plus 1
    // and ZLabel at the top plus 14.
    canvas->TextOut(BoxLeft + 2, BoxTop - canvas->Font.Height + 1, ZLabel);
    // The brush is left white for the drawing that follows.
    canvas->Brush.Color = platform::clWhite;
}

bool TMark::Contains(int x, int y) const
{
    // Strict comparisons: a point on the box's border is outside.
    return BoxLeft < x && x < BoxRight && BoxTop < y && y < BoxBottom;
}

// ---------------------------------------------------------------------------------
// TBookmarks

TBookmarks::TBookmarks(int graph, TProfileForm* owner, platform::TCanvas* canvas)
    : Graph(graph), Canvas(canvas), Owner(owner)
{
}

TBookmarks::~TBookmarks() = default;

std::string TBookmarks::ZLabelOf(int i) const
{
    const std::size_t g = std::size_t(Graph);
    // An index outside the graph's buffer gives an empty label.
    if (i < 0 || std::size_t(i) >= Owner->Graphs[g].Buffer.size())
        return "";
    const TSPMData* channel = Owner->Graphs[g].Channel;
    // With no channel the z value is 0 and there is no unit.
    const double zScale = channel ? channel->Header.ZScale : 0;
    const std::string unit =
        channel ? FieldText(channel->Header.ZUnit, sizeof channel->Header.ZUnit) : "";
    // Buffer value 100, offset 20 and Z scale 0.5 give "z=60.0" followed by the unit.
    return platform::FormatText("z=%.1f%s",
                                (double(Owner->Graphs[g].Buffer[std::size_t(i)]) + Owner->Graphs[g].Offset) * zScale,
                                unit.c_str());
}

int TBookmarks::Add(int pointIndex)
{
    const std::string unit =
        Owner->DataSet ? FieldText(Owner->DataSet->GetXYUnit(), sizeof TChannelHeader{}.XYUnit) : "";
    const std::string xLabel =
        platform::FormatText("x=%.1f%s", pointIndex * Owner->LengthPerPoint, unit.c_str());
    const std::string zLabel = ZLabelOf(pointIndex);
    const std::size_t longer = std::max(xLabel.size(), zLabel.size());
    // 7 pixels per character of the longer label; with Font.Height -13 the height is 31 pixels,
    // room for the two rows.
    const int width = 7 * int(longer);
    const int height = 5 - 2 * Canvas->Font.Height;
    // Offset (10, -10) starts the box's bottom-left corner 10 pixels right of and above the pin,
    // before MoveBy keeps it inside.
    marks_.push_back(std::make_unique<TMark>(Owner, Graph, pointIndex, 10, -10, width, height,
                                             xLabel, zLabel));
    return Count() - 1;
}

void TBookmarks::DrawMark(int index)
{
    if (index >= 0 && index < Count())
        Items(index)->Draw(Canvas, Graph);
}

void TBookmarks::DrawAll()
{
    for (const auto& mark : marks_)
        mark->Draw(Canvas, Graph);
}

bool TBookmarks::HitTest(platform::TMouseButton, int x, int y)
{
    // The first mark in list order that contains the point wins, and the mouse button is not used;
    // the point is kept as the start of DragTo's moves.
    for (int i = 0; i < Count(); ++i)
        if (Items(i)->Contains(x, y)) {
            HitIndex = i;
            LastX = x;
            LastY = y;
            return true;
        }
    return false;
}

void TBookmarks::DragTo(int x, int y)
{
    // Without a mark chosen by HitTest nothing moves.
    if (HitIndex < 0 || HitIndex >= Count())
        return;
    Items(HitIndex)->MoveBy(static_cast<std::int16_t>(std::clamp(x - LastX, -32768, 32767)),
                            static_cast<std::int16_t>(std::clamp(y - LastY, -32768, 32767)));
    LastX = x;
    LastY = y;
}

bool TBookmarks::DeleteAt(int x, int y)
{
    // Searching from the end deletes the mark drawn last, which lies on top.
    for (int i = Count() - 1; i >= 0; --i)
        if (Items(i)->Contains(x, y)) {
            marks_.erase(marks_.begin() + i);
            if (HitIndex >= Count())
                HitIndex = -1;
            return true;
        }
    return false;
}

void TBookmarks::ClearAll()
{
    marks_.clear();
    HitIndex = -1;
}

void TBookmarks::Relabel()
{
    // Only the z labels change; the x labels and box sizes stay as they were when added.
    for (const auto& mark : marks_) {
        mark->ZLabel = ZLabelOf(mark->PointIndex);
        mark->Draw(Canvas, Graph);
    }
}
