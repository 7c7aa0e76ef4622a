#include "Chart.h"

#include <QBrush>
#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QScrollBar>
#include <QValueAxis>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/core/Files.h"

namespace charts {

namespace {

Qt::Alignment Alignment(TAxisKind kind)
{
    switch (kind) {
    case TAxisKind::Left:
        return Qt::AlignLeft;
    case TAxisKind::Right:
        return Qt::AlignRight;
    case TAxisKind::Bottom:
        return Qt::AlignBottom;
    case TAxisKind::Top:
        return Qt::AlignTop;
    }
    return Qt::AlignLeft;
}

// Groups the digits of a non-negative integer text in threes with ','.
std::string GroupThousands(const std::string& digits)
{
    std::string grouped;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

// The texts of a value axis' labels at its ticks, as the chart library writes them: its label
// format, or without one as many decimals as the step between the ticks needs, plus one.
QStringList LabelTexts(const QValueAxis& axis)
{
    QStringList texts;
    const int ticks = axis.tickCount();
    const double step = ticks > 1 ? (axis.max() - axis.min()) / (ticks - 1) : 0;
    const int decimals = step > 0 ? std::max(int(-std::floor(std::log10(step))), 0) + 1 : 1;
    const QByteArray format = axis.labelFormat().toLatin1();
    for (int i = 0; i < ticks; ++i) {
        const double value = axis.min() + i * step;
        texts << (format.isEmpty() ? QString::number(value, 'f', decimals)
                                   : QString::asprintf(format.constData(), value));
    }
    return texts;
}

//! What a chart panel's chart is given at its creation that its size depends on.
void SetUpChart(QChart* c)
{
    c->setAnimationOptions(QChart::NoAnimation);
    c->setBackgroundRoundness(0);
    // The chart's colour fills the whole panel.
    c->layout()->setContentsMargins(0, 0, 0, 0);
    c->setDropShadowEnabled(false);
    c->legend()->setAlignment(Qt::AlignRight);
}

constexpr TAxisKind AxisKinds[] = {TAxisKind::Left, TAxisKind::Right, TAxisKind::Bottom,
                                   TAxisKind::Top};

} // namespace

// ---------------------------------------------------------------------------------------
// TChart::TMeasure

// A chart never shown, in a scene of its own, laid out from a key alone: the chart library's
// least size and the whole size that the chart shown will have once its pending changes are
// drawn, measured without touching it. The sizes of the last key are kept.
class TChart::TMeasure {
public:
    TMeasure()
    {
        scene_.addItem(chart_);
        SetUpChart(chart_);
        for (TAxisKind kind : AxisKinds) {
            auto* axis = new QValueAxis;
            chart_->addAxis(axis, Alignment(kind));
            axes_[static_cast<std::size_t>(kind)] = axis;
        }
    }

    //! The chart library's own least size of the chart.
    QSize Least(const TLeastKey& key)
    {
        Take(key);
        if (!least_)
            least_ = chart_->effectiveSizeHint(Qt::MinimumSize).toSize();
        return *least_;
    }

    //! The least size at which every title, value label and legend entry is drawn whole.
    QSize Whole(const TLeastKey& key)
    {
        Take(key);
        if (!whole_)
            whole_ = MeasureWhole();
        return *whole_;
    }

private:
    void Take(const TLeastKey& key)
    {
        if (key_ == key)
            return;
        key_ = key;
        least_.reset();
        whole_.reset();
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            QValueAxis* axis = axes_[i];
            const TLeastKey::TAxis& k = key.Axes[i];
            axis->setVisible(k.Visible);
            axis->setRange(k.Minimum, k.Maximum);
            axis->setTickCount(k.Ticks);
            axis->setLabelsVisible(k.Labelled);
            axis->setLabelFormat(k.Format);
            axis->setLabelsFont(k.Labels);
            axis->setTitleFont(k.Titles);
            axis->setTitleText(k.Title);
            axis->setTitleVisible(!k.Title.isEmpty());
        }
        chart_->setTitle(key.Title);
        chart_->setTitleFont(key.TitleFont);
        chart_->setMargins(key.Margins);
        chart_->legend()->setVisible(key.LegendVisible);
        chart_->legend()->setFont(key.LegendFont);
        // One series for each entry of the legend.
        while (series_.size() < static_cast<std::size_t>(key.Legend.size())) {
            series_.push_back(new QLineSeries);
            chart_->addSeries(series_.back());
        }
        while (series_.size() > static_cast<std::size_t>(key.Legend.size())) {
            chart_->removeSeries(series_.back());
            delete series_.back();
            series_.pop_back();
        }
        for (std::size_t i = 0; i < series_.size(); ++i)
            series_[i]->setName(key.Legend[static_cast<qsizetype>(i)]);
        chart_->layout()->invalidate();
    }

    QSize MeasureWhole();

    QGraphicsScene scene_;
    QChart* chart_ = new QChart; // owned by the scene
    std::array<QValueAxis*, 4> axes_{};
    std::vector<QLineSeries*> series_;
    std::optional<TLeastKey> key_;
    std::optional<QSize> least_;
    std::optional<QSize> whole_;
};

// ---------------------------------------------------------------------------------------
// TChartAxis

TChartAxis::TChartAxis(TChart& chart, TAxisKind kind)
    : chart_(chart), kind_(kind), axis_(new QValueAxis)
{
    axis_->setRange(0, 1);
    axis_->setGridLineVisible(true);
    axis_->setMinorGridLineVisible(false);
    axis_->setTitleVisible(false);
}

QString TChartAxis::Title() const
{
    return axis_->titleText();
}

void TChartAxis::SetTitle(const QString& title)
{
    axis_->setTitleText(title);
    axis_->setTitleVisible(!title.isEmpty());
    chart_.Changed();
}

bool TChartAxis::GridVisible() const
{
    return axis_->isGridLineVisible();
}

void TChartAxis::SetGridVisible(bool visible)
{
    axis_->setGridLineVisible(visible);
}

void TChartAxis::SetVisible(bool visible)
{
    visible_ = visible;
    chart_.Changed();
}

bool TChartAxis::Inverted() const
{
    return axis_->isReverse();
}

void TChartAxis::SetInverted(bool inverted)
{
    axis_->setReverse(inverted);
}

void TChartAxis::SetAutomatic(bool automatic)
{
    automatic_ = automatic;
    chart_.Changed();
}

void TChartAxis::SetMinMax(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    automatic_ = false;
    maximum = std::max(minimum, maximum);
    // An axis of no length cannot be drawn: it is drawn one unit long.
    axis_->setRange(minimum, maximum > minimum ? maximum : minimum + 1);
    minimum_ = minimum;
    maximum_ = maximum;
    // Overlays follow the range (a range set while the chart draws is followed there).
    if (!chart_.refreshing_)
        chart_.Changed();
}

double TChartAxis::Minimum() const
{
    chart_.Refresh();
    return minimum_;
}

double TChartAxis::Maximum() const
{
    chart_.Refresh();
    return maximum_;
}

TChartAxis::TLine TChartAxis::Line() const
{
    const QRectF area = chart_.PlotAreaF();
    return LineOver(area);
}

TChartAxis::TLine TChartAxis::LineOver(const QRectF& area) const
{
    TLine line;
    line.From = Horizontal() ? area.left() : area.top();
    line.Length = Horizontal() ? area.width() : area.height();
    // The range as drawn: an axis set to no length is drawn one unit long.
    line.Minimum = axis_->min();
    line.Span = axis_->max() - line.Minimum;
    // Values grow to the right and upwards unless the axis is inverted.
    line.Flipped = Horizontal() == Inverted();
    return line;
}

double TChartAxis::Position(const TLine& line, double value)
{
    const double t = line.Span != 0 ? (value - line.Minimum) / line.Span : 0;
    return line.From + (line.Flipped ? 1 - t : t) * line.Length;
}

double TChartAxis::CalcPosPoint(int pixel) const
{
    const TLine line = Line();
    if (line.Length <= 0)
        return line.Minimum;
    const double t = (pixel - line.From) / line.Length;
    return line.Minimum + (line.Flipped ? 1 - t : t) * line.Span;
}

int TChartAxis::CalcPosValue(double value) const
{
    const double pixel = std::round(Position(Line(), value));
    if (!(pixel > INT_MIN && pixel < INT_MAX))
        return pixel > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(pixel);
}

QString TChartAxis::LabelValue(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NAN" : value > 0 ? "INF" : "-INF";
    char text[400];
    std::snprintf(text, sizeof text, "%.3f", std::fabs(value));
    std::string digits(text);
    const std::size_t point = digits.find('.');
    std::string fraction = digits.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string result = GroupThousands(digits.substr(0, point));
    if (!fraction.empty())
        result += '.' + fraction;
    if (value < 0 && result != "0")
        result = '-' + result;
    return QString::fromStdString(result);
}

// ---------------------------------------------------------------------------------------
// TChart

TChart::TChart(QWidget* parent) : QChartView(new QChart, parent)
{
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    QChart* c = chart();
    SetUpChart(c);
    c->setBackgroundBrush(color_);
    c->setPlotAreaBackgroundBrush(backColor_);
    c->setPlotAreaBackgroundVisible(true);
    for (TAxisKind kind : AxisKinds) {
        auto& axis = axes_[static_cast<std::size_t>(kind)];
        axis.reset(new TChartAxis(*this, kind));
        c->addAxis(axis->axis_, Alignment(kind));
        axis->SetMinMax(0, 1);
        axis->automatic_ = true;
    }
    connect(c, &QChart::plotAreaChanged, this, &TChart::PlotAreaChanged);
    // Any change of the chart's own items makes the kept picture old.
    connect(scene(), &QGraphicsScene::changed, this, [this] { keptValid_ = false; });
    Changed();
}

TChart::~TChart()
{
    // The chart's own items go after this object's members: they must not call back.
    disconnect(chart(), nullptr, this, nullptr);
}

TChartSeries& TChart::AddSeries(TSeriesKind kind, const QString& title)
{
    auto entry = std::make_unique<TSeriesEntry>(kind, title);
    entry->Drawn = new QLineSeries;
    chart()->addSeries(entry->Drawn);
    TSeriesEntry* e = entry.get();
    e->Model.OnChange = [this, e] {
        e->Dirty = true;
        Changed();
    };
    series_.push_back(std::move(entry));
    e->Model.OnChange();
    return e->Model;
}

QString TChart::Title() const
{
    return chart()->title();
}

void TChart::SetTitle(const QString& title)
{
    chart()->setTitle(title);
    Changed();
}

bool TChart::LegendVisible() const
{
    return chart()->legend()->isVisible();
}

void TChart::SetLegendVisible(bool visible)
{
    chart()->legend()->setVisible(visible);
    Changed();
}

void TChart::SetColor(const QColor& color)
{
    color_ = color;
    chart()->setBackgroundBrush(color);
}

void TChart::SetBackColor(const QColor& color)
{
    backColor_ = color;
    PlotAreaChanged(chart()->plotArea());
}

void TChart::SetBackImage(const QImage& image)
{
    backImage_ = image;
    scaledBackImage_ = QImage();
    if (backItem_)
        backItem_->setPixmap(QPixmap());
    PlotAreaChanged(chart()->plotArea());
}

void TChart::PlotAreaChanged(const QRectF& area)
{
    keptValid_ = false;
    chart()->setPlotAreaBackgroundBrush(backColor_);
    for (auto& entry : series_)
        if (entry->Model.Overlay() && !entry->Dirty)
            SyncOverlay(*entry);
    const QSize size = area.size().toSize();
    if (backImage_.isNull() || size.isEmpty()) {
        if (backItem_)
            backItem_->hide();
        return;
    }
    if (!backItem_) {
        backItem_ = new QGraphicsPixmapItem(chart());
        // Above the plot area's colour (z 0), below the shades, grid, axes and series.
        backItem_->setZValue(0.5);
        backItem_->setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
        backItem_->setAcceptedMouseButtons(Qt::NoButton);
    }
    if (scaledBackImage_.size() != size || backItem_->pixmap().isNull()) {
        scaledBackImage_ = backImage_.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        backItem_->setPixmap(QPixmap::fromImage(scaledBackImage_));
    }
    backItem_->setPos(area.topLeft());
    backItem_->show();
}

void TChart::Changed()
{
    dirty_ = true;
    // The least size may change with it: a layout that was told it asks again.
    if (leastTold_) {
        leastTold_ = false;
        updateGeometry();
    }
    if (refreshQueued_)
        return;
    refreshQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshQueued_ = false;
            Refresh();
        },
        Qt::QueuedConnection);
}

void TChart::Refresh()
{
    if (!dirty_)
        return;
    dirty_ = false;
    refreshing_ = true;
    for (auto& entry : series_)
        if (entry->Dirty)
            SyncSeries(*entry);
    SyncAxes();
    // The overlays follow the ranges just set.
    for (auto& entry : series_)
        if (entry->Model.Overlay())
            SyncOverlay(*entry);
    KeepWhole();
    refreshing_ = false;
}

void TChart::SyncSeries(TSeriesEntry& entry)
{
    entry.Dirty = false;
    const TChartSeries& model = entry.Model;
    QLineSeries* drawn = entry.Drawn;
    QList<QPointF> points;
    points.reserve(model.Count());
    QHash<int, QHash<QXYSeries::PointConfiguration, QVariant>> colours;
    for (int i = 0; i < model.Count(); ++i) {
        const TChartPoint& p = model.Point(i);
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            continue;
        if (p.Color.isValid() && p.Color != model.Color())
            colours[static_cast<int>(points.size())][QXYSeries::PointConfiguration::Color] =
                p.Color;
        points.append(QPointF(p.X, p.Y));
    }
    drawn->setVisible(!model.Overlay());
    if (model.Overlay()) {
        // Drawn by the chart itself: the series of the chart library stays empty.
        for (QLegendMarker* marker : chart()->legend()->markers(drawn))
            marker->setVisible(false);
        if (drawn->count() > 0)
            drawn->clear();
        SyncOverlay(entry);
        return;
    }
    keptValid_ = false;
    if (!entry.OverlayBounds.isEmpty()) {
        viewport()->update(entry.OverlayBounds.toAlignedRect());
        entry.OverlayLines.clear();
        entry.OverlayBounds = QRectF();
    }
    drawn->setName(model.Title());
    QPen pen(model.Color());
    pen.setWidth(model.LineWidth());
    drawn->setPen(pen);
    drawn->setPointsVisible(model.PointsVisible());
    drawn->setPointLabelsFormat("@yPoint");
    drawn->setPointLabelsVisible(model.MarksVisible());
    drawn->setPointLabelsClipping(false);
    if (!drawn->pointsConfiguration().isEmpty() || !colours.isEmpty())
        drawn->setPointsConfiguration(colours);
    drawn->replace(points);

    QValueAxis* horizontal = Axis(model.HorizontalAxis()).axis_;
    QValueAxis* vertical = Axis(model.VerticalAxis()).axis_;
    for (QAbstractAxis* axis : drawn->attachedAxes())
        if (axis != horizontal && axis != vertical)
            drawn->detachAxis(axis);
    const QList<QAbstractAxis*> attached = drawn->attachedAxes();
    if (!attached.contains(horizontal))
        drawn->attachAxis(horizontal);
    if (!attached.contains(vertical))
        drawn->attachAxis(vertical);
    for (QLegendMarker* marker : chart()->legend()->markers(drawn))
        marker->setVisible(model.ShowInLegend());
}

void TChart::SyncOverlay(TSeriesEntry& entry)
{
    // The plot area in pixels of the view, as it is now (the chart is being laid out or
    // refreshed: no layout is asked for here).
    const QRectF area = viewportTransform().mapRect(chart()->mapRectToScene(chart()->plotArea()));
    const TChartSeries& model = entry.Model;
    const TChartAxis::TLine h = Axis(model.HorizontalAxis()).LineOver(area);
    const TChartAxis::TLine v = Axis(model.VerticalAxis()).LineOver(area);
    std::vector<QLineF> lines;
    QRectF bounds;
    bool have = false;
    QPointF last;
    const double margin = model.LineWidth() + 1;
    for (int i = 0; i < model.Count(); ++i) {
        const TChartPoint& p = model.Point(i);
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            have = false;
            continue;
        }
        const QPointF at(TChartAxis::Position(h, p.X), TChartAxis::Position(v, p.Y));
        if (have) {
            lines.emplace_back(last, at);
            bounds |= QRectF(last, at).normalized().adjusted(-margin, -margin, margin, margin);
        }
        last = at;
        have = true;
    }
    bounds = bounds.intersected(area);
    if (lines == entry.OverlayLines && bounds == entry.OverlayBounds)
        return;
    QRegion changed = entry.OverlayBounds.toAlignedRect();
    changed += bounds.toAlignedRect();
    entry.OverlayLines = std::move(lines);
    entry.OverlayBounds = bounds;
    // Every pixel of the view is drawn from the kept picture: nothing to clear first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    overlayRegion_ += changed;
    viewport()->update(changed);
}

bool TChart::HasOverlays() const
{
    return std::any_of(series_.begin(), series_.end(),
                       [](const auto& e) { return e->Model.Overlay(); });
}

void TChart::paintEvent(QPaintEvent* event)
{
    if (!HasOverlays()) {
        QChartView::paintEvent(event);
        return;
    }
    const qreal ratio = viewport()->devicePixelRatioF();
    const QSize size = viewport()->size() * ratio;
    if (!(event->region() - overlayRegion_).isEmpty())
        keptValid_ = false;
    overlayRegion_ = QRegion();
    if (!keptValid_ || kept_.size() != size) {
        kept_ = QImage(size, QImage::Format_RGB32);
        kept_.setDevicePixelRatio(ratio);
        kept_.fill(color_);
        QPainter painter(&kept_);
        render(&painter, QRectF(QPointF(0, 0), viewport()->size()), viewport()->rect());
        keptValid_ = true;
    }
    // The kept picture rectangle by rectangle (plain copies), then the overlays: straight
    // lines along the axes as filled rectangles, others as lines, inside the plot area.
    QPainter painter(viewport());
    // The kept pixels replace what is there: a plain copy, in bands of a few rows (the
    // raster engine hands copies of many rows to worker threads, whose waking costs more
    // than copying a crosshair's strip here).
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    constexpr int kBand = 48;
    for (const QRect& r : event->region())
        for (int top = r.top(); top <= r.bottom(); top += kBand) {
            const QRect band(r.left(), top, r.width(), std::min(kBand, r.bottom() + 1 - top));
            painter.drawImage(band.topLeft(), kept_,
                              QRect((QPointF(band.topLeft()) * ratio).toPoint(),
                                    QSizeF(band.size() * ratio).toSize()));
        }
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF area = viewportTransform().mapRect(chart()->mapRectToScene(chart()->plotArea()));
    painter.setClipRect(area);
    for (const auto& entry : series_) {
        const TChartSeries& model = entry->Model;
        if (!model.Overlay())
            continue;
        const int width = model.LineWidth();
        QPen pen(model.Color());
        pen.setWidth(width);
        painter.setPen(pen);
        for (const QLineF& line : entry->OverlayLines) {
            const QPointF a = line.p1();
            const QPointF b = line.p2();
            if (a.x() == b.x() || a.y() == b.y()) {
                const QRectF span = QRectF(a, b).normalized();
                const double x = std::round(span.left() - (a.x() == b.x() ? width / 2.0 : 0));
                const double y = std::round(span.top() - (a.y() == b.y() ? width / 2.0 : 0));
                const double w = a.x() == b.x() ? width : std::round(span.width());
                const double hgt = a.y() == b.y() ? width : std::round(span.height());
                painter.fillRect(QRectF(x, y, w, hgt).intersected(area), model.Color());
            } else {
                painter.drawLine(line);
            }
        }
    }
}

QSize TChart::minimumSizeHint() const
{
    leastTold_ = true;
    const TLeastKey key = LeastKey();
    TMeasure& measure = Measure();
    QSize least = measure.Least(key).expandedTo(QChartView::minimumSizeHint());
    if (keepWhole_)
        least = least.expandedTo(measure.Whole(key).grownBy(contentsMargins()));
    return least;
}

TChart::TMeasure& TChart::Measure() const
{
    if (!measure_)
        measure_ = std::make_unique<TMeasure>();
    return *measure_;
}

TChart::TLeastKey TChart::LeastKey() const
{
    TLeastKey key;
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        const TChartAxis& axis = *axes_[i];
        const QValueAxis& drawn = *axis.axis_;
        // The range as it will be drawn: automatic ranges follow the series; an axis of no
        // length is drawn one unit long.
        auto [minimum, maximum] = axis.Automatic() ? AutomaticRange(axis.Kind())
                                                   : std::pair(drawn.min(), drawn.max());
        if (!(maximum > minimum))
            maximum = minimum + 1;
        key.Axes[i] = {axis.Visible() && AxisInUse(axis.Kind()),
                       minimum,
                       maximum,
                       drawn.tickCount(),
                       drawn.labelsVisible(),
                       drawn.isTitleVisible() ? drawn.titleText() : QString(),
                       drawn.labelFormat(),
                       drawn.labelsFont(),
                       drawn.titleFont()};
    }
    const QChart* c = chart();
    key.Title = c->title();
    key.TitleFont = c->titleFont();
    key.Margins = c->margins();
    key.LegendVisible = c->legend()->isVisible();
    key.LegendFont = c->legend()->font();
    // The legend lists the series that ask for it; an overlay, drawn by the view, never.
    if (key.LegendVisible)
        for (const auto& entry : series_)
            if (!entry->Model.Overlay() && entry->Model.ShowInLegend())
                key.Legend << entry->Model.Title();
    return key;
}

void TChart::resizeEvent(QResizeEvent* event)
{
    // Pending changes are drawn first: here the view takes its chart's least size as its own,
    // and that size follows the axes in use and their ranges.
    Refresh();
    keptValid_ = false;
    QChartView::resizeEvent(event);
    // The chart was laid out at its new size before the view took the new scene area, so
    // the overlays were placed through the old one: placed again.
    for (auto& entry : series_)
        if (entry->Model.Overlay() && !entry->Dirty)
            SyncOverlay(*entry);
    // The view takes the chart library's least size, at which texts are cut: the whole
    // size stays the least.
    if (!whole_.isEmpty())
        setMinimumSize(minimumSize().expandedTo(whole_));
}

QSize TChart::TMeasure::MeasureWhole()
{
    QChart* c = chart_;
    QGraphicsLayout* layout = c->layout();
    const auto plotAt = [c, layout](const QSizeF& size) {
        c->resize(size);
        layout->activate();
        return c->plotArea();
    };
    // The room the axes, their titles, the chart's title and the legend take on each side
    // of the plot when nothing presses them: laid out once at a size far beyond any screen.
    const QSizeF large(100000, 100000);
    const QRectF free = plotAt(large);
    const QMarginsF around(free.left(), free.top(), large.width() - free.right(),
                           large.height() - free.bottom());

    // The plot's least size: each axis' title along it with half a line's room at either
    // end, and its labels side by side (a horizontal axis gives each label an equal share of
    // its length, a vertical one of its height) with a little room between them.
    double width = 0;
    double height = 0;
    for (TAxisKind kind : AxisKinds) {
        const QValueAxis& drawn = *axes_[static_cast<std::size_t>(kind)];
        if (!drawn.isVisible())
            continue;
        const bool horizontal = IsHorizontal(kind);
        const QFontMetricsF labels(drawn.labelsFont());
        const QFontMetricsF titles(drawn.titleFont());
        double need = 0;
        if (drawn.isTitleVisible() && !drawn.titleText().isEmpty())
            need = titles.horizontalAdvance(drawn.titleText()) + titles.height();
        if (drawn.labelsVisible()) {
            const QStringList texts = LabelTexts(drawn);
            double widest = 0;
            for (const QString& text : texts)
                widest = std::max(widest, labels.horizontalAdvance(text));
            const double each =
                horizontal ? widest + 0.4 * labels.height() : 1.2 * labels.height();
            need = std::max(need, texts.size() * each);
        }
        double& along = horizontal ? width : height;
        along = std::max(along, need);
    }
    double chartWidth = 0;
    if (!c->title().isEmpty()) {
        const QFontMetricsF title(c->titleFont());
        chartWidth = title.horizontalAdvance(c->title()) + title.height();
    }
    double chartHeight = 0;
    if (c->legend()->isVisible())
        chartHeight = c->legend()->effectiveSizeHint(Qt::PreferredSize).height() + around.top() +
                      around.bottom();

    // The layout presses the axes before the plot is at its least: the least size at which
    // it leaves both the plot and every side its room, found for the width at a free height
    // and then for the height at that width.
    const auto fits = [&](const QSizeF& size, bool horizontal) {
        const QRectF plot = plotAt(size);
        if (horizontal)
            return plot.width() >= width && plot.left() >= around.left() - 0.5 &&
                   size.width() - plot.right() >= around.right() - 0.5;
        return plot.height() >= height && plot.top() >= around.top() - 0.5 &&
               size.height() - plot.bottom() >= around.bottom() - 0.5;
    };
    const auto least = [&](double from, bool horizontal, double other) {
        const auto at = [&](double v) {
            return horizontal ? QSizeF(v, other) : QSizeF(other, v);
        };
        int low = int(std::ceil(from));
        int high = low;
        while (!fits(at(high), horizontal) && high < large.width())
            high *= 2;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (fits(at(middle), horizontal))
                high = middle;
            else
                low = middle + 1;
        }
        return high;
    };
    const int w = least(std::max(width + around.left() + around.right(), chartWidth), true,
                        large.height());
    const int h = least(std::max(height + around.top() + around.bottom(), chartHeight), false, w);
    return QSize(w, h);
}

void TChart::SetKeepsTextsWhole(bool keep)
{
    keepWhole_ = keep;
    if (!keep && !whole_.isEmpty()) {
        whole_ = QSize();
        setMinimumSize(0, 0);
        updateGeometry();
    }
    Changed();
}

void TChart::KeepWhole()
{
    if (!keepWhole_)
        return;
    const QSize whole = Measure().Whole(LeastKey()).grownBy(contentsMargins());
    if (whole == whole_)
        return;
    whole_ = whole;
    setMinimumSize(whole_);
    updateGeometry();
}

bool TChart::AxisInUse(TAxisKind kind) const
{
    if (series_.empty())
        return kind == TAxisKind::Left || kind == TAxisKind::Bottom;
    return std::any_of(series_.begin(), series_.end(), [kind](const auto& e) {
        return e->Model.VerticalAxis() == kind || e->Model.HorizontalAxis() == kind;
    });
}

void TChart::SyncAxes()
{
    for (auto& axis : axes_) {
        axis->axis_->setVisible(axis->Visible() && AxisInUse(axis->Kind()));
        if (axis->Automatic()) {
            const auto [minimum, maximum] = AutomaticRange(axis->Kind());
            axis->SetMinMax(minimum, maximum);
            axis->automatic_ = true;
        }
    }
}

std::pair<double, double> TChart::AutomaticRange(TAxisKind kind) const
{
    const bool horizontal = IsHorizontal(kind);
    bool any = false;
    double minimum = 0;
    double maximum = 1;
    for (const auto& entry : series_) {
        const TChartSeries& s = entry->Model;
        if (s.VerticalAxis() != kind && s.HorizontalAxis() != kind)
            continue;
        double low = 0;
        double high = 0;
        if (!(horizontal ? s.XRange(low, high) : s.YRange(low, high)))
            continue;
        minimum = any ? std::min(minimum, low) : low;
        maximum = any ? std::max(maximum, high) : high;
        any = true;
    }
    if (any && minimum == maximum) {
        minimum -= 1;
        maximum += 1;
    }
    return {minimum, maximum};
}

void TChart::Settle()
{
    Refresh();
    // A chart that has not been shown has not yet been given its size.
    const QSizeF size(this->size());
    if (chart()->size() != size) {
        chart()->resize(size);
        scene()->setSceneRect(QRectF(QPointF(0, 0), size));
    }
    if (QGraphicsLayout* layout = chart()->layout())
        layout->activate();
}

QRectF TChart::PlotAreaF()
{
    Settle();
    const QRectF area = chart()->plotArea();
    return viewportTransform().mapRect(chart()->mapRectToScene(area));
}

bool SaveImageAsBmp(const QImage& image, const QString& path)
{
    // Encoded in memory and put in the place of the old picture only when whole (in a folder
    // where no file may be created, written over the old picture); the replacement takes
    // only regular files and never waits on a FIFO.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "BMP"))
        return false;
    return platform::ReplaceFileContent(QFile::encodeName(path).toStdString(), bytes.constData(), bytes.size(),
                                        platform::TInPlace::WhereFolderRefuses);
}

QRect TChart::PlotArea()
{
    return PlotAreaF().toAlignedRect();
}

bool TChart::SaveToBitmapFile(const QString& path)
{
    Settle();
    const QImage image = grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !image.isNull() && SaveImageAsBmp(image, path);
}

void TChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseMove(event->modifiers(), p.x(), p.y());
    QChartView::mouseMoveEvent(event);
}

void TChart::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    emit MouseDown(event->button(), event->modifiers(), p.x(), p.y());
    QChartView::mousePressEvent(event);
}

} // namespace charts
