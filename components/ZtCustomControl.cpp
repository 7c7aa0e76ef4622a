/*
 * A control that keeps its own offscreen bitmap, sized lazily to the widget by FitScreen, on which
 * Paint composes the picture. paintEvent erases it if asked, runs Paint and then draws ShownImage.
 * PaintNow paints and then repaints at once with flushing_ set, so the paint message only copies
 * the pixels. painting_ keeps Paint from running inside itself. Mouse events are turned into the
 * class library's types and run through Dispatch, so a handler's exception is shown and the event
 * loop goes on. clicked_ turns a left press and a later release inside into Click.
 */
#include "ZtCustomControl.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <exception>
#include <utility>

#include "platform/core/Messages.h"

using namespace platform;

namespace {

// Runs what an event of the window sets off; what it throws is shown, and the program
// goes on.
template <typename F> void Dispatch(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ShowError(e.what());
    }
}

} // namespace

TZtCustomControl::TZtCustomControl(QWidget* owner)
    : QWidget(owner), screen_(std::make_unique<TBitmap>())
{
    setAttribute(Qt::WA_OpaquePaintEvent); // the control paints every pixel itself
    // Mouse tracking makes move events, and OnMouseMove, arrive with no button held.
    setMouseTracking(true);
}

TZtCustomControl::~TZtCustomControl() = default;

void TZtCustomControl::SetColor(TColor value)
{
    if (value == color_)
        return;
    color_ = value;
    update();
}

void TZtCustomControl::SetEraseBackground(bool value)
{
    eraseBackground_ = value;
    // Switching it off leaves the picture as it is until the next paint.
    if (value)
        repaint();
}

void TZtCustomControl::SetVersion(const std::string&) {}

int TZtCustomControl::WMEraseBkgnd()
{
    if (eraseBackground_) {
        TCanvas* c = Canvas();
        const TBrush saved = c->Brush;
        c->Brush.Color = color_;
        c->Brush.Style = bsSolid;
        // Canvas() has fitted the bitmap already, so this fills the whole client area.
        c->FillRect(Rect(0, 0, screen_->Width(), screen_->Height()));
        c->Brush = saved;
    }
    return 1;
}

void TZtCustomControl::Display()
{
    PaintNow();
}

void TZtCustomControl::Paint()
{
    if (OnPaint)
        OnPaint(this);
}

void TZtCustomControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TZtCustomControl::Click()
{
    if (OnClick)
        OnClick(this);
}

void TZtCustomControl::FitScreen() const
{
    if (screen_->Width() != width() || screen_->Height() != height()) {
        TCanvas* c = screen_->Canvas();
        const TBrush saved = c->Brush;
        c->Brush.Color = color_;
        c->Brush.Style = bsSolid;
        // The brush is set to Color around SetSize so that the area SetSize adds takes Color.
        screen_->SetSize(width(), height());
        c->Brush = saved;
    }
    // The flag is cleared before ScreenWanted, whose own use of Canvas() calls FitScreen again;
    // without this, that call would start over endlessly.
    if (std::exchange(screenReleased_, false))
        ScreenWanted();
}

void TZtCustomControl::RunPaint()
{
    // Painting is not re-entrant: a change reported while painting paints nothing more.
    if (painting_)
        return;
    painting_ = true;
    try {
        Paint();
    } catch (...) {
        // painting_ is cleared before rethrowing, so a failed paint does not block every later
        // paint; Dispatch shows the error.
        painting_ = false;
        throw;
    }
    painting_ = false;
}

void TZtCustomControl::PaintNow()
{
    if (painting_)
        return;
    RunPaint();
    if (isVisible()) {
        // During this repaint, paintEvent only copies the finished pixels and does not paint a
        // second time.
        flushing_ = true;
        repaint();
        flushing_ = false;
    }
}

QImage TZtCustomControl::ShownImage() const
{
    FitScreen();
    return screen_->Image();
}

void TZtCustomControl::ReleaseScreen()
{
    // A zero size gives the pixels back; the flag makes the next FitScreen rebuild them and call
    // ScreenWanted.
    screen_->SetSize(0, 0);
    screenReleased_ = true;
}

void TZtCustomControl::paintEvent(QPaintEvent*)
{
    if (!flushing_ && !painting_)
        Dispatch([this] {
            WMEraseBkgnd();
            RunPaint();
        });
    // The picture is drawn even when the paint threw.
    QPainter p(this);
    p.drawImage(0, 0, ShownImage());
}

void TZtCustomControl::mousePressEvent(QMouseEvent* event)
{
    TMouseButton button;
    // Buttons with no class-library counterpart are ignored.
    if (!MouseButtonOf(event->button(), button))
        return;
    if (button == mbLeft)
        clicked_ = true;
    const QPoint p = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    Dispatch([&] { MouseDown(button, shift, p.x(), p.y()); });
}

void TZtCustomControl::mouseDoubleClickEvent(QMouseEvent* event)
{
    TMouseButton button;
    if (!MouseButtonOf(event->button(), button))
        return;
    TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    // ssDouble is added to the set so MouseDown can tell the second press of a double click.
    shift << ssDouble;
    const QPoint p = event->position().toPoint();
    // The second press of a double click: the double click first, then the press.
    Dispatch([&] {
        if (button == mbLeft && OnDblClick)
            OnDblClick(this);
        MouseDown(button, shift, p.x(), p.y());
    });
}

void TZtCustomControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    Dispatch([&] {
        if (OnMouseMove)
            OnMouseMove(this, shift, p.x(), p.y());
    });
}

void TZtCustomControl::mouseReleaseEvent(QMouseEvent* event)
{
    TMouseButton button;
    if (!MouseButtonOf(event->button(), button))
        return;
    const QPoint p = event->position().toPoint();
    const TShiftState shift = ShiftStateOf(event->modifiers(), event->buttons());
    // A left click ends inside the control: the click first, then the release.
    const bool click = button == mbLeft && clicked_ && rect().contains(p);
    if (button == mbLeft)
        clicked_ = false;
    // Each call has its own Dispatch, so a throwing OnClick still lets OnMouseUp run.
    Dispatch([&] {
        if (click)
            Click();
    });
    Dispatch([&] {
        if (OnMouseUp)
            OnMouseUp(this, button, shift, p.x(), p.y());
    });
}
