#pragma once
// No window opens larger than the screen's available area (the screen less its panels and
// docks): a top-level window is shrunk to it and moved into it when it is shown. A window
// whose least size is larger than the area keeps its least size; such a window scrolls or
// shrinks its parts itself. Nor does a window open narrower than its title needs in the
// title bar. MDI children are left as they are: the workspace scrolls to them.

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

//! The available area of the screen that `window` is on (the primary screen's when it is on
//! none yet); an empty rectangle without a screen.
QRect AvailableScreenArea(const QWidget& window);

//! The largest size `window` may have: the available area less its frame (the frame it has,
//! or a title bar and a border when it has none yet); for a child window the available size;
//! unbounded without a screen.
QSize LargestWindowSize(const QWidget& window);

//! Shrinks `window` to at most `LargestWindowSize` (never below its least size) and, for a
//! top-level window, moves it so that it lies inside the available area as far as it can.
void FitIntoAvailableScreen(QWidget& window);

//! The width a window needs for its whole title in a window manager's title bar: the title
//! in the bold title-bar font, centred between three title-bar buttons on either side (an
//! icon and minimise, maximise and close), within the border. 0 for an empty title or a
//! window without a frame.
int TitleBarWidth(const QWidget& window);

//! While it lives, every top-level window the application shows (dialogs, the main window,
//! the plug-ins' windows; not menus or tips) is fitted as the window system is about to show
//! it, after its own show handling (a message box takes its size, a dialog its place over its
//! parent): widened to `TitleBarWidth` about its centre (from its left edge when it was
//! given a place), then fitted into the available area. Its place counts as given afterwards
//! only if it did before, so that Qt centres a dialog shown again.
class TScreenFit : public QObject {
public:
    TScreenFit();
    ~TScreenFit() override;
    TScreenFit(const TScreenFit&) = delete;
    TScreenFit& operator=(const TScreenFit&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace platform
