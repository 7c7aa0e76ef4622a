#include "ChartWindow.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>

#include "platform/charts/Chart.h"

namespace charts {

namespace {

class TScrollingArea final : public QScrollArea {
public:
    explicit TScrollingArea(QWidget* parent) : QScrollArea(parent) {}
    // A change inside the content (a label's new text) asks the area to lay itself out
    // again, which redraws both scroll bars: asked only when the content's least size has
    // changed, since nothing else of the content moves the bars.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest && widget()) {
            const QSize least = widget()->minimumSizeHint().expandedTo(widget()->minimumSize());
            if (least == least_)
                return true;
            least_ = least;
        }
        return QScrollArea::event(event);
    }
    // The whole content is what the area asks for; the scroll area's own hint caps it at a
    // few dozen lines of text.
    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        return content ? content->minimumSizeHint().expandedTo(content->minimumSize())
                       : QScrollArea::sizeHint();
    }

private:
    QSize least_;
};

} // namespace

QScrollArea* ScrollingArea(QWidget* content, QWidget* parent)
{
    auto* area = new TScrollingArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

void RefreshCharts(QWidget& window)
{
    for (TChart* chart : window.findChildren<TChart*>())
        chart->Refresh();
}

QSize OpeningSize(const QWidget& window, QSize wanted, QSize room)
{
    return wanted.expandedTo(window.sizeHint()).expandedTo(window.minimumSize()).boundedTo(room);
}

QSize ScreenRoom(const QWidget& window)
{
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QMargins frame;
    if (window.testAttribute(Qt::WA_WState_Created) && window.isVisible()) {
        const QRect outer = window.frameGeometry();
        const QRect inner = window.geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    } else {
        const QStyle* style = window.style();
        const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, &window);
        const int title = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        frame = QMargins(border, border + title, border, border);
    }
    const QSize available = screen->availableGeometry().size();
    return QSize(available.width() - frame.left() - frame.right(),
                 available.height() - frame.top() - frame.bottom());
}

} // namespace charts
