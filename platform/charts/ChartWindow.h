#pragma once
// Windows of charts on a screen of any size. A chart keeps its whole size (every text whole)
// as its least size, so a window of several charts may ask for more than the screen holds:
// its charts then lie in a scrolling area, and the window opens at the size it asks for,
// but never larger than the room it opens in (a workspace's, or the screen's as
// platform::LargestWindowSize in platform/gui/ScreenFit.h gives it).

#include <QMargins>
#include <QSize>

class QScrollArea;
class QWidget;

namespace charts {

//! A frameless scrolling area around `content` (which it takes): the content fills the area
//! and scrolls where the area is smaller than the content's least size. The area asks for
//! the content's least size and can itself be made small.
QScrollArea* ScrollingArea(QWidget* content, QWidget* parent);

//! The size of a window that wants `wanted`: grown to what its layout asks for (so that
//! every chart is whole where there is room), then bounded by `room`.
QSize OpeningSize(const QWidget& window, QSize wanted, QSize room);

} // namespace charts
