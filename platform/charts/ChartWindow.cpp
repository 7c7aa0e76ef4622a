#include "ChartWindow.h"

#include <QEvent>
#include <QScrollArea>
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

QSize OpeningSize(const QWidget& window, QSize wanted, QSize room)
{
    // The window's layout keeps what each part asked for when it last looked; the charts in
    // a scrolling area may have been given their series and ranges since, which their area
    // learns only once the event loop runs: each area asks anew for its content's size now.
    for (QScrollArea* area : window.findChildren<QScrollArea*>())
        area->updateGeometry();
    return wanted.expandedTo(window.sizeHint()).expandedTo(window.minimumSize()).boundedTo(room);
}

} // namespace charts
