#pragma once
// Windows of charts on a screen of any size. A chart keeps its whole size (every text whole)
// as its least size, so a window of several charts may ask for more than the screen holds:
// its charts then lie in a scrolling area, and the window opens at the size it asks for,
// but never larger than the room it opens in.

#include <QMargins>
#include <QSize>

class QScrollArea;
class QWidget;

namespace charts {

//! A frameless scrolling area around `content` (which it takes): the content fills the area
//! and scrolls where the area is smaller than the content's least size. The area asks for
//! the content's least size and can itself be made small.
QScrollArea* ScrollingArea(QWidget* content, QWidget* parent);

//! Brings every chart of the window up to date, so that its layouts know the charts' least
//! sizes before the window is sized.
void RefreshCharts(QWidget& window);

//! The size of a window that wants `wanted`: grown to what its layout asks for (so that
//! every chart is whole where there is room), then bounded by `room`.
QSize OpeningSize(const QWidget& window, QSize wanted, QSize room);

//! The room the screen's available area leaves a top-level window's contents: the area less
//! the frame the window has, or, before it is first shown, the frame its style suggests.
QSize ScreenRoom(const QWidget& window);

} // namespace charts
