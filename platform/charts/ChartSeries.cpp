/*
 * Keeps a series' points and drawing settings as a plain model: each setter stores its value and
 * then calls Changed, which runs OnChange so that the owning chart hears of it. XBefore gives the
 * one order that both SetSorted and AddXY keep for a sorted series, and Range scans the points for
 * the finite extent that XRange and YRange report.
 */
#include "ChartSeries.h"

#include <algorithm>
#include <cmath>

namespace charts {

namespace {

// The order of a sorted series: ascending X, points whose X is not a number last.
bool XBefore(double a, double b)
{
    // A NaN X is never before anything, and a finite X is before a NaN one, so NaNs compare equal
    // and a stable sort keeps their order at the end: XBefore(1, NaN) is true, XBefore(NaN, 1)
    // false.
    return !std::isnan(a) && (std::isnan(b) || a < b);
}

} // namespace

TChartSeries::TChartSeries(TSeriesKind kind, const QString& title) : kind_(kind), title_(title) {}

void TChartSeries::Changed()
{
    // Without a handler, for example before a chart owns the series, the change is only stored.
    if (OnChange)
        OnChange();
}

void TChartSeries::SetTitle(const QString& title)
{
    title_ = title;
    Changed();
}

void TChartSeries::SetShowInLegend(bool show)
{
    showInLegend_ = show;
    Changed();
}

void TChartSeries::SetColor(const QColor& color)
{
    color_ = color;
    Changed();
}

void TChartSeries::SetLineWidth(int width)
{
    // A width of 0 becomes 1, and 12 becomes 10.
    lineWidth_ = std::clamp(width, 1, 10);
    Changed();
}

void TChartSeries::SetMarksVisible(bool visible)
{
    marksVisible_ = visible;
    Changed();
}

void TChartSeries::SetPointsVisible(bool visible)
{
    pointsVisible_ = visible;
    Changed();
}

void TChartSeries::SetOverlay(bool overlay)
{
    overlay_ = overlay;
    Changed();
}

void TChartSeries::SetSorted(bool sorted)
{
    sorted_ = sorted;
    if (sorted_)
        std::stable_sort(
            points_.begin(), points_.end(),
            [](const TChartPoint& a, const TChartPoint& b) { return XBefore(a.X, b.X); });
    Changed();
}

void TChartSeries::SetVerticalAxis(TAxisKind axis)
{
    // A horizontal kind is ignored, yet Changed still runs.
    if (!IsHorizontal(axis))
        vertical_ = axis;
    Changed();
}

void TChartSeries::SetHorizontalAxis(TAxisKind axis)
{
    if (IsHorizontal(axis))
        horizontal_ = axis;
    Changed();
}

int TChartSeries::AddXY(double x, double y, const QString& label, const QColor& color)
{
    auto at = points_.end();
    if (sorted_)
        at = std::upper_bound(
            points_.begin(), points_.end(), x,
            [](double value, const TChartPoint& p) { return XBefore(value, p.X); });
    at = points_.insert(at, TChartPoint{x, y, label, color});
    Changed();
    return static_cast<int>(at - points_.begin());
}

void TChartSeries::Clear()
{
    points_.clear();
    Changed();
}

const TChartPoint& TChartSeries::Point(int index) const
{
    static const TChartPoint none;
    if (index < 0 || index >= Count())
        return none;
    return points_[static_cast<std::size_t>(index)];
}

void TChartSeries::SetX(int index, double x)
{
    if (index < 0 || index >= Count())
        return;
    points_[static_cast<std::size_t>(index)].X = x;
    Changed();
}

void TChartSeries::SetY(int index, double y)
{
    if (index < 0 || index >= Count())
        return;
    points_[static_cast<std::size_t>(index)].Y = y;
    Changed();
}

bool TChartSeries::Range(bool x, double& minimum, double& maximum) const
{
    bool any = false;
    for (const TChartPoint& p : points_) {
        // A point counts only when both coordinates are finite, so a NaN Y also keeps its X out of
        // the X range.
        if (!std::isfinite(p.X) || !std::isfinite(p.Y))
            continue;
        const double v = x ? p.X : p.Y;
        // The first counted value sets both ends; with none, the outputs are left untouched.
        if (!any || v < minimum)
            minimum = v;
        if (!any || v > maximum)
            maximum = v;
        any = true;
    }
    return any;
}

bool TChartSeries::XRange(double& minimum, double& maximum) const
{
    return Range(true, minimum, maximum);
}

bool TChartSeries::YRange(double& minimum, double& maximum) const
{
    return Range(false, minimum, maximum);
}

} // namespace charts
