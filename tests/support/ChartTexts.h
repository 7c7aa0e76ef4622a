#pragma once
// What a user reads on the charts of a window, checked with Qt alone: every text
// the chart library draws (titles, axis titles, value labels, legend entries) stands whole
// inside its chart, and every value label of a drawn axis is the whole text of its value
// (the axis' own label format over its ticks) with room for it at the labels' font. The
// window itself lies on the screen's available area.

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QScreen>
#include <QTextDocument>
#include <QValueAxis>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace testsupport {

namespace chartdetail {

inline std::string Name(const QWidget& w)
{
    return (w.objectName().isEmpty() ? QString(w.metaObject()->className()) : w.objectName())
        .toStdString();
}

//! The texts of a value axis' labels over its fixed ticks: its format, or without one the
//! chart library's own (one decimal more than the step between the ticks needs).
inline QStringList ValueLabels(const QValueAxis& axis)
{
    QStringList texts;
    const int n = axis.tickCount();
    const double step = n > 1 ? (axis.max() - axis.min()) / (n - 1) : 0;
    const int decimals = step > 0 ? std::max(int(-std::floor(std::log10(step))), 0) + 1 : 1;
    for (int i = 0; i < n; ++i) {
        const double v = axis.min() + step * i;
        texts << (axis.labelFormat().isEmpty()
                      ? QString::number(v, 'f', decimals)
                      : QString::asprintf(axis.labelFormat().toLatin1().constData(), v));
    }
    return texts;
}

} // namespace chartdetail

//! The faults of the charts of the window, one line each: a text drawn cut ("..."), a text
//! drawn outside its chart, an axis whose labels are drawn other than its values' whole
//! texts, or whose labels lack the room their font needs between the plot and the chart's
//! edge.
inline std::vector<std::string> ChartTextFaults(const QWidget& window)
{
    std::vector<std::string> faults;
    for (const QChartView* view : window.findChildren<QChartView*>()) {
        if (!view->isVisibleTo(&window))
            continue;
        const std::string name = chartdetail::Name(*view);
        const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
        QStringList drawn;
        for (const QGraphicsItem* item : view->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->document()->isEmpty())
                continue;
            const QString plain = text->toPlainText();
            drawn << plain;
            if (plain.contains("..."))
                faults.push_back(name + ": \"" + plain.toStdString() + "\" is cut");
            const QRectF at = text->sceneBoundingRect();
            // A text item's box holds its document's margin: the glyphs lie inside it.
            const double margin = text->document()->documentMargin();
            if (!visible.adjusted(-margin, -margin, margin, margin).contains(at))
                faults.push_back(name + ": \"" + plain.toStdString() + "\" leaves the chart");
        }
        const QRectF plot = view->chart()->plotArea();
        for (const QAbstractAxis* a : view->chart()->axes()) {
            const auto* axis = qobject_cast<const QValueAxis*>(a);
            if (!axis || !axis->isVisible() || !axis->labelsVisible())
                continue;
            const QFontMetricsF metrics(axis->labelsFont());
            const bool vertical = axis->orientation() == Qt::Vertical;
            // The room from the plot's edge to the chart's, less the axis' title.
            double room = 0;
            if (vertical)
                room = axis->alignment() == Qt::AlignLeft ? plot.left() - view->chart()->rect().left()
                                                          : view->chart()->rect().right() - plot.right();
            else
                room = axis->alignment() == Qt::AlignBottom ? view->chart()->rect().bottom() - plot.bottom()
                                                            : plot.top() - view->chart()->rect().top();
            if (axis->isTitleVisible() && !axis->titleText().isEmpty())
                room -= QFontMetricsF(axis->titleFont()).height();
            if (!vertical && axis->alignment() == Qt::AlignTop && !view->chart()->title().isEmpty())
                room -= QFontMetricsF(view->chart()->titleFont()).height();
            for (const QString& label : chartdetail::ValueLabels(*axis)) {
                if (!drawn.contains(label))
                    faults.push_back(name + ": the label \"" + label.toStdString() + "\" is not drawn whole");
                const double need = vertical ? metrics.horizontalAdvance(label) : metrics.height();
                if (need > room)
                    faults.push_back(name + ": the label \"" + label.toStdString() + "\" needs " +
                                     std::to_string(need) + " of " + std::to_string(room));
            }
        }
    }
    return faults;
}

//! The texts of the window's charts (titles, axis titles, value labels, legend entries) that
//! the window does not show whole at its size: outside what it shows of their chart (a
//! scrolling area's part out of sight). One line each.
inline std::vector<std::string> ChartTextsOutOfSight(const QWidget& window)
{
    std::vector<std::string> faults;
    for (const QChartView* view : window.findChildren<QChartView*>()) {
        if (!view->isVisibleTo(&window))
            continue;
        // What the view's parents up to the window show of it (a scrolling area's viewport).
        QRect shown = view->rect();
        for (const QWidget* parent = view->parentWidget(); parent; parent = parent->parentWidget()) {
            shown &= QRect(view->mapFrom(parent, QPoint(0, 0)), parent->size());
            if (parent == &window)
                break;
        }
        for (const QGraphicsItem* item : view->scene()->items()) {
            const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
            if (!text || !text->isVisible() || text->document()->isEmpty())
                continue;
            // The glyphs lie inside the item's box less its document's margin.
            const double margin = text->document()->documentMargin();
            const QRectF glyphs = text->sceneBoundingRect().adjusted(margin, margin, -margin, -margin);
            const QRect at = view->mapFromScene(glyphs).boundingRect();
            if (!shown.contains(at))
                faults.push_back(chartdetail::Name(*view) + ": \"" + text->toPlainText().toStdString() +
                                 "\" is out of sight");
        }
    }
    return faults;
}

//! Where the window's frame leaves the available area of its screen, or "" when it lies on it.
inline std::string OffTheScreen(const QWidget& window)
{
    const QScreen* screen = window.screen();
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (area.contains(frame))
        return {};
    return chartdetail::Name(window) + " (" + std::to_string(frame.x()) + "," + std::to_string(frame.y()) + " " +
           std::to_string(frame.width()) + "×" + std::to_string(frame.height()) + ") leaves the screen's " +
           std::to_string(area.width()) + "×" + std::to_string(area.height());
}

} // namespace testsupport
