#include "platform/gui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace platform {

namespace {

//! The room a top-level window's frame takes around its client area: its own frame once the
//! window system has framed it, else a title bar above and a border on each side.
QMargins FrameMargins(const QWidget& window)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    if (frame != client)
        return {client.left() - frame.left(), client.top() - frame.top(),
                frame.right() - client.right(), frame.bottom() - client.bottom()};
    const QStyle* style = window.style();
    const int border =
        std::max(0, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window));
    const int title = std::max(0, style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
    return {border, title + border, border, border};
}

bool IsFittedWindow(const QWidget& widget)
{
    if (!widget.isWindow())
        return false;
    switch (widget.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        return true;
    }
}

} // namespace

QRect AvailableScreenArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize LargestWindowSize(const QWidget& window)
{
    const QRect area = AvailableScreenArea(window);
    if (!window.isWindow())
        return area.size();
    const QMargins frame = FrameMargins(window);
    return {std::max(1, area.width() - frame.left() - frame.right()),
            std::max(1, area.height() - frame.top() - frame.bottom())};
}

void FitIntoAvailableScreen(QWidget& window)
{
    const QRect area = AvailableScreenArea(window);
    if (area.isEmpty())
        return;
    const QSize largest = LargestWindowSize(window);
    const QSize size = window.size();
    if (size.width() > largest.width() || size.height() > largest.height())
        window.resize(std::max(window.minimumWidth(), std::min(size.width(), largest.width())),
                      std::max(window.minimumHeight(), std::min(size.height(), largest.height())));
    if (!window.isWindow())
        return;
    // The frame's top-left corner where the whole frame lies inside the area, as near to the
    // window's own place as that allows; the top-left corner of the area wins when it cannot.
    const QMargins frame = FrameMargins(window);
    const QRect outer = window.geometry().marginsAdded(frame);
    const int x = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int y = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    if (x != outer.left() || y != outer.top())
        window.move(x, y);
}

TScreenFit::TScreenFit()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TScreenFit::~TScreenFit()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TScreenFit::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (IsFittedWindow(*widget))
            FitIntoAvailableScreen(*widget);
    }
    return false;
}

} // namespace platform
