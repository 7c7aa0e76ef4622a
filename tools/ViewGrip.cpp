/*
 * Lets a tool's figure live on a borrowed 2-D view. Take binds the view's hooks to this grip's
 * handlers, which map pixels to grid points and feed the tool's drag state. Each drag step is
 * erased and redrawn through the tool's inverting Draw. A repaint puts the figure back, and
 * another window taking the view erases it, releases the hooks and runs the tool's LetGo.
 */
#include "tools/ViewGrip.h"

#include "views/View2D.h"

void TViewGrip::Take()
{
    TView2DForm* view = View();
    if (!view)
        return;
    // The present holder hears of the change before the hooks are rebound, so it can let its own
    // go first.
    view->NotifyToolChange(window_);
    TViewToolHandlers h;
    h.MouseDown = [this](QObject*, platform::TMouseButton, platform::TShiftState, int x, int y) {
        MouseDown(x, y);
    };
    h.MouseMove = [this](QObject*, platform::TShiftState shift, int x, int y) {
        MouseMove(shift, x, y);
    };
    h.MouseUp = [this](QObject*, platform::TMouseButton, platform::TShiftState, int, int) {
        MouseUp();
    };
    h.Repainted = [this](TView2DForm*) { Repainted(); };
    h.ToolChanged = [this](QWidget* window) { ToolChanged(window); };
    BindViewHooks(view, owner_, std::move(h));
}

void TViewGrip::Release()
{
    ReleaseViewHooks(View(), owner_);
}

void TViewGrip::Draw()
{
    TView2DForm* view = View();
    if (!view || !Shown())
        return;
    const processing::TGridMapping mapping = MappingOf(view);
    TViewOverlay overlay(view);
    figure_.Draw(overlay, mapping);
}

void TViewGrip::Redraw(const std::function<void()>& change)
{
    // With the inverting pen the first Draw erases the old figure and the second draws the changed
    // one; running `change` first would leave the old figure behind.
    Draw();
    change();
    Draw();
}

void TViewGrip::MouseDown(int x, int y)
{
    TView2DForm* view = View();
    if (!view || !Shown())
        return;
    const processing::TGridMapping mapping = MappingOf(view);
    const processing::TGridPoint p = mapping.PointUnder(x, y);
    const auto [width, height] = figure_.Grid();
    drag_.Press(p.Column, p.Row, mapping, figure_.Ends(), width, height);
}

void TViewGrip::MouseMove(platform::TShiftState shift, int x, int y)
{
    if (!shift.Contains(platform::ssLeft) || drag_.Idle())
        return;
    TView2DForm* view = View();
    if (!view)
        return;
    const processing::TGridPoint p = MappingOf(view).PointUnder(x, y);
    const auto [width, height] = figure_.Grid();
    // One move can yield several segments, and each gets its own erase, change and draw.
    for (const processing::TSegment& s : drag_.Move(p.Column, p.Row, figure_.Ends(), width, height))
        Redraw([&] { figure_.Moved(s); });
}

void TViewGrip::MouseUp()
{
    drag_.Release();
}

void TViewGrip::Repainted()
{
    Draw();
}

void TViewGrip::ToolChanged(QWidget* window)
{
    // The tool's own announcement from Take comes back here and is ignored.
    if (window == window_ || !Shown())
        return;
    // Erased while the hooks are still held, since the figure is still on the view.
    Draw();
    Release();
    if (figure_.LetGo)
        figure_.LetGo();
}
