#include "platform/gui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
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

//! Moves a top-level window's frame to `to` without making that its given place: a dialog
//! whose place nobody gave is centred again by Qt when it is shown again.
void MoveFrame(QWidget& window, QPoint to)
{
    const bool given = window.testAttribute(Qt::WA_Moved);
    window.move(to);
    window.setAttribute(Qt::WA_Moved, given);
}

//! Widens a window narrower than its title needs, as far as the screen allows: a laid-out
//! window keeps the width in its layout (a message box sizes itself anew from its layout
//! whenever that changes), a fixed width becomes the wider one, and a window not given a
//! place grows on both sides, so that a dialog stays centred over its parent.
void WidenToTitle(QWidget& window)
{
    const int wanted = std::min(TitleBarWidth(window), LargestWindowSize(window).width());
    const int width = window.width();
    if (width >= wanted)
        return;
    if (QLayout* layout = window.layout()) {
        const QMargins margins = layout->contentsMargins();
        auto* strut = new QSpacerItem(wanted - margins.left() - margins.right(), 0,
                                      QSizePolicy::Fixed, QSizePolicy::Minimum);
        if (auto* grid = qobject_cast<QGridLayout*>(layout))
            grid->addItem(strut, 0, 0, 1, std::max(1, grid->columnCount()));
        else
            layout->addItem(strut);
        QCoreApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    }
    const bool fixed = window.minimumWidth() == window.maximumWidth();
    window.setMaximumWidth(std::max(window.maximumWidth(), wanted));
    if (fixed)
        window.setMinimumWidth(std::max(window.minimumWidth(), wanted));
    const int grown = std::max(window.width(), wanted) - width;
    if (!window.testAttribute(Qt::WA_Moved))
        MoveFrame(window, window.pos() - QPoint(grown / 2, 0));
    window.resize(width + grown, window.height());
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
    if (area.isEmpty())
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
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
        MoveFrame(window, {x, y});
}

int TitleBarWidth(const QWidget& window)
{
    const QString title = window.windowTitle();
    if (title.isEmpty() || window.windowFlags().testFlag(Qt::FramelessWindowHint))
        return 0;
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    const QStyle* style = window.style();
    const int button =
        std::max(0, style->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, &window));
    const int border =
        std::max(0, style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window));
    return QFontMetrics(font).horizontalAdvance(title) + 6 * button + 2 * border;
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
    // A widget's window-system window is shown after the widget's own show handling (where a
    // message box takes its size and a dialog its place) and before it appears on the screen.
    if (event->type() != QEvent::Show || !watched->isWindowType())
        return false;
    auto* handle = static_cast<QWindow*>(watched);
    QWidget* window = QWidget::find(handle->winId());
    if (window && window->windowHandle() == handle && IsFittedWindow(*window)) {
        WidenToTitle(*window);
        FitIntoAvailableScreen(*window);
    }
    return false;
}

} // namespace platform
