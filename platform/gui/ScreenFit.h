#pragma once
// No window opens larger than the screen's available area (the screen less its panels and
// docks): a top-level window is shrunk to it and moved into it when it is shown. A window
// whose least size is larger than the area keeps its least size; such a window scrolls or
// shrinks its parts itself. MDI children are left as they are: the workspace scrolls to them.

#include <QObject>
#include <QRect>
#include <QSize>

class QWidget;

namespace platform {

//! The available area of the screen that `window` is on (the primary screen's when it is on
//! none yet); an empty rectangle without a screen.
QRect AvailableScreenArea(const QWidget& window);

//! The largest size `window` may have: the available area less its frame (the frame it has,
//! or a title bar and a border when it has none yet); for a child window the available size.
QSize LargestWindowSize(const QWidget& window);

//! Shrinks `window` to at most `LargestWindowSize` (never below its least size) and, for a
//! top-level window, moves it so that it lies inside the available area as far as it can.
void FitIntoAvailableScreen(QWidget& window);

//! While it lives, every top-level window the application shows (dialogs, the main window,
//! the plug-ins' windows; not menus or tips) is fitted into the available area as it is shown.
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
