/*
 * Lends a 2-D view to one tool at a time. Hooks are bound with an owner tag, so only their binder
 * clears them. TViewOverlay sets an inverting pen for the span of one figure and shows the picture
 * at its end. The coordinate-box helpers check typed corners against the grid and restore refused
 * text.
 */
#include "tools/ViewTool.h"

#include <utility>

#include "views/View2D.h"
#include "data/ObjectSPM.h"
#include "platform/core/Messages.h"
#include "platform/gui/Numbers.h"
#include "tools/ToolWidgets.h"

namespace {

//! The tool-change hook with the identity of the tool that bound it.
struct TOwnedToolChange {
    // Compared for identity only, never dereferenced.
    const void* Owner;
    std::function<void(QWidget*)> Handler;
    void operator()(QWidget* window) const
    {
        if (Handler)
            Handler(window);
    }
};

}  // namespace

void BindViewHooks(TView2DForm* view, const void* owner, TViewToolHandlers handlers)
{
    if (!view)
        return;
    view->Image->OnMouseDown = std::move(handlers.MouseDown);
    view->Image->OnMouseMove = std::move(handlers.MouseMove);
    view->Image->OnMouseUp = std::move(handlers.MouseUp);
    view->OnOverlayPaint = std::move(handlers.Repainted);
    // Wrapping the handler tags the hook with its owner, which HoldsViewHooks reads back through
    // std::function::target.
    view->OnToolChange = TOwnedToolChange{owner, std::move(handlers.ToolChanged)};
}

bool HoldsViewHooks(const TView2DForm* view, const void* owner)
{
    if (!view)
        return false;
    // target is null for an empty hook or one of another type, so a cleared or foreign hook counts
    // as not held.
    const auto* hook = view->OnToolChange.target<TOwnedToolChange>();
    return hook && hook->Owner == owner;
}

void ReleaseViewHooks(TView2DForm* view, const void* owner)
{
    // A tool that has lost the view must not clear the hooks its successor bound.
    if (!HoldsViewHooks(view, owner))
        return;
    view->Image->OnMouseDown = nullptr;
    view->Image->OnMouseMove = nullptr;
    view->Image->OnMouseUp = nullptr;
    view->OnOverlayPaint = nullptr;
    view->OnToolChange = nullptr;
}

processing::TGridMapping MappingOf(const TView2DForm* view)
{
    if (!view)
        return {};
    return {view->ImageLeft, view->ImageTop, view->PixelsPerPointX, view->PixelsPerPointY};
}

TView2DForm* ChannelViewOf(const TObjectSPM* step, int channel)
{
    // The range check comes before indexing; dynamic_cast gives null when the slot holds no 2-D
    // view.
    if (!step || channel < 0 || channel >= ChannelCount)
        return nullptr;
    return dynamic_cast<TView2DForm*>(step->Views[std::size_t(channel)]);
}

TViewOverlay::TViewOverlay(TView2DForm* view)
    : view_(view), canvas_(view->ImageCanvas()), brushStyle_(canvas_->Brush.Style)
{
    // The picture waits until EndUpdate in the destructor, so a whole figure appears at once.
    view_->Image->BeginUpdate();
    // pmNot inverts pixels, so drawing the same figure twice restores the picture.
    canvas_->Pen.Mode = platform::pmNot;
    canvas_->Pen.Style = platform::psSolid;
    canvas_->Pen.Width = 1;
    canvas_->Brush.Style = platform::bsSolid;
}

TViewOverlay::~TViewOverlay()
{
    canvas_->Pen.Mode = platform::pmCopy;
    canvas_->Brush.Style = brushStyle_;
    view_->Image->EndUpdate();
    // Without automatic refresh the overlay would not show, so it is displayed once here.
    if (!view_->Image->AutoRefresh())
        view_->Image->Display();
}

void TViewOverlay::Line(processing::TGridPoint from, processing::TGridPoint to)
{
    canvas_->MoveTo(from.Column, from.Row);
    canvas_->LineTo(to.Column, to.Row);
}

void TViewOverlay::Handle(processing::TGridPoint p)
{
    // The bounding box spans 4 pixels each way; the point (10, 20) gives (6, 16)–(14, 24).
    canvas_->Ellipse(p.Column - 4, p.Row - 4, p.Column + 4, p.Row + 4);
}

std::optional<std::int32_t> LeftCoordinate(TToolEdit* box, processing::TEndCoordinate which,
                                           const processing::TSegment& ends, int width,
                                           int height, TNotANumber notANumber)
{
    if (!box->Modified())
        return std::nullopt;
    using E = processing::TEndCoordinate;
    const bool isX = which == E::X1 || which == E::X2;
    // Kept to put the box text back on refusal.
    const std::int32_t current = which == E::X1   ? ends.X1
                                 : which == E::Y1 ? ends.Y1
                                 : which == E::X2 ? ends.X2
                                                  : ends.Y2;
    // Width 100 gives "Value limit 0 - 99" for an x coordinate; the box gets the old value and
    // keeps the focus so the user corrects it.
    const auto refuse = [&](const std::string* conversionError) {
        if (conversionError)
            platform::ShowError(*conversionError);
        else
            ShowValueLimitError(0, (isX ? width : height) - 1);
        box->SetText(std::to_string(current));
        box->setFocus();
        return std::nullopt;
    };
    std::int32_t v = 0;
    try {
        v = platform::StrToInt(box->Text());
    } catch (const platform::EConvertError& e) {
        const std::string message = e.what();
        // With ValueLimit, a text that is no number gets the limit message instead of the
        // conversion error.
        return refuse(notANumber == TNotANumber::ConversionError ? &message : nullptr);
    }
    if (!processing::CoordinateAccepted(which, v, ends, width, height))
        return refuse(nullptr);
    return v;
}

void OnCoordinateBoxesLeft(TToolEdit* x1, TToolEdit* y1, TToolEdit* x2, TToolEdit* y2,
                           const std::function<void(TToolEdit*, processing::TEndCoordinate)>& left)
{
    using E = processing::TEndCoordinate;
    const std::pair<TToolEdit*, E> boxes[] = {{x1, E::X1}, {y1, E::Y1}, {x2, E::X2}, {y2, E::Y2}};
    // `left` is captured by copy, so each handler keeps it after this call returns.
    for (const auto& [box, which] : boxes)
        box->OnExit = [box, which, left](QObject*) { left(box, which); };
}
