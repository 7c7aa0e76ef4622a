// The axes of the 2-D view: label steps and the drawing steps of the scales.
#include "processing/View2DMath.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Text.h"

double AxisLabelStep(double extent, double pixels)
{
    if (!(extent > 0) || !std::isfinite(extent) || !(pixels > 0) || !std::isfinite(pixels))
        return 0;
    const double px = pixels / extent;
    // The labels stop at the first m that reaches half the extent or whose labels lie
    // more than 20 pixels apart; both tests only grow with m.
    auto stops = [&](double m) { return !(m < extent * 0.5 && m * px <= 20); };
    const double apart = std::isfinite(px) ? std::floor(20 / px) + 1 : 1;
    const double half = std::max(1.0, std::ceil(extent * 0.5));
    double m = std::max(1.0, std::min(apart, half));
    if (m < 4503599627370496.0) { // whole numbers below 2^52 step by one exactly
        for (int k = 0; k < 4 && m > 1 && stops(m - 1); ++k)
            m -= 1;
        for (int k = 0; k < 4 && !stops(m); ++k)
            m += 1;
    }
    return m;
}

int ZDecimals(double physicalRange)
{
    return physicalRange < 20 ? 1 : 0;
}

namespace {

using platform::FixedNumber;
using platform::FormatText;

int Len(const std::string& s)
{
    return static_cast<int>(s.size());
}

//! An axis position made a pixel coordinate (truncated toward zero, kept in int range).
int Pixel(double v)
{
    if (!(v > -1e9))
        return -1000000000;
    if (v > 1e9)
        return 1000000000;
    return static_cast<int>(std::trunc(v));
}

//! The pixels a text's box covers: Left and Top in it, Right and Bottom past it.
struct TBox {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
};

TBox BoxOf(const TAxisItem& text, const TTextBox& size)
{
    return {text.X1, text.Y1, text.X1 + size.Width, text.Y1 + size.Height};
}

bool Meet(const TBox& a, const TBox& b)
{
    return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

//! Moves an axis caption off each of its axis' labels that its box meets: up to just above
//! the label, or left of it by a blank's width more. Every move takes it further the same
//! way, so it ends clear of them all.
void StandClear(TAxisItem& caption, const std::vector<TAxisItem>& items,
                const std::vector<std::size_t>& labels, bool up, const TAxisTextMeasure& measure)
{
    constexpr int kBlank = 3; // between a caption and the label on its line
    const TTextBox size = measure(caption);
    std::vector<TBox> boxes;
    for (std::size_t i : labels)
        boxes.push_back(BoxOf(items[i], measure(items[i])));
    for (bool moved = true; moved;) {
        moved = false;
        for (const TBox& label : boxes) {
            if (!Meet(BoxOf(caption, size), label))
                continue;
            if (up)
                caption.Y1 = label.Top - size.Height;
            else
                caption.X1 = label.Left - size.Width - kBlank;
            moved = true;
        }
    }
}

} // namespace

std::vector<TAxisItem> LayoutAxes(const TAxesInput& in, const TAxisTextMeasure& measure)
{
    std::vector<TAxisItem> out;
    auto line = [&](int x1, int y1, int x2, int y2) {
        out.push_back({false, x1, y1, x2, y2, {}, 7, false});
    };
    auto text = [&](int x, int y, std::string s, int size = 7, bool bold = false) {
        out.push_back({true, x, y, 0, 0, std::move(s), size, bold});
    };
    constexpr int fontSize = 7; // the font's size in points, used as a pixel offset
    const int left = in.ImageLeft, top = in.ImageTop, right = in.ImageRight,
              bottom = in.ImageBottom;

    // Z scale right of the bar.
    const int zx = in.BarRight + 5;
    const double range = double(std::int64_t(in.Max) - std::int64_t(in.Min));
    const int decimals = ZDecimals(range * in.ZScale);
    line(zx, top, zx, bottom);
    // Ticks every 20 pixels up from the image's bottom that lie 10 pixels or more below its
    // top, which has a tick of its own.
    const double span = bottom - top;
    for (int y = bottom; y >= top + 10; y -= 20) {
        line(zx, y, zx + 5, y);
        const double value =
            span > 0 ? (range / span * (bottom - y) + in.Min) * in.ZScale : in.Min * in.ZScale;
        text(zx + 10, y - fontSize, FixedNumber(value, decimals));
    }
    line(zx, top, zx + 5, top);
    text(zx + 10, top - fontSize, FixedNumber(double(in.Max) * in.ZScale, decimals));

    // The X axis above the image and the Y axis left of it, in micrometres: ticks at every
    // label step from 0, and the axis's end labelled when only the tick at 0 fits.
    // `tick(offset, label, atEnd)` draws one tick at its pixel offset along the axis, or at
    // the axis's end.
    auto ticks = [&](double extent, int pixels, const auto& tick) {
        const double m = AxisLabelStep(extent, pixels);
        if (!(m > 0))
            return;
        const double per = pixels / extent;
        constexpr int maxTicks = 100000; // a guard only: the label step bounds the count
        int count = 0;
        for (int k = 0; k < maxTicks; ++k, ++count) {
            const double v = k * m;
            if (!(v < extent))
                break;
            tick(v * per, FixedNumber(v, 0), false);
        }
        if (count == 1)
            tick(0, FixedNumber(extent, 1), true);
    };
    std::vector<std::size_t> xLabels, yLabels;
    const double wx = double(in.Width) * in.XStep * 0.001;
    line(left, top - 5, right, top - 5);
    ticks(wx, right - left, [&](double at, std::string label, bool end) {
        const int x = end ? right : Pixel(left + at);
        line(x, top - 10, x, top - 5);
        const int x0 = end ? right - 2 * Len(label) : Pixel(left + at - 2 * Len(label));
        xLabels.push_back(out.size());
        text(x0, top - 20, std::move(label));
    });
    // Values grow downwards from the top row.
    const double hy = double(in.Height) * in.YStep * 0.001;
    line(left - 5, top, left - 5, bottom);
    ticks(hy, bottom - top, [&](double at, std::string label, bool end) {
        const int y = end ? bottom : Pixel(top + at);
        line(left - 10, y, left - 5, y);
        const int x0 = left - 4 * Len(label) - 15;
        yLabels.push_back(out.size());
        text(x0, end ? bottom - fontSize : Pixel(top + at - fontSize), std::move(label));
    });

    // The matrix size and the captions; the halvings are integer divisions.
    std::string size = FormatText("Matrix size - %d x %d", in.Width, in.Height);
    const int sx = (right - left) / 2 + left - 2 * Len(size);
    text(sx, bottom + 10, std::move(size), 8);
    TAxisItem xCaption{true, (right - left) / 2 + left - 10, top - 30, 0, 0, "X, \xB5m", 8, true};
    TAxisItem yCaption{true, left - 50, (bottom - top) / 2 + top - 4, 0, 0, "Y, \xB5m", 8, true};
    if (measure) {
        StandClear(xCaption, out, xLabels, true, measure);
        StandClear(yCaption, out, yLabels, false, measure);
    }
    out.push_back(std::move(xCaption));
    out.push_back(std::move(yCaption));
    text(in.BarRight, top - 25, "Z, " + in.ZUnit, 8, true);
    return out;
}

TAxesRoom AxesRoom(const std::vector<TAxisItem>& items, int width, int height,
                   const TAxisTextMeasure& measure)
{
    TAxesRoom room;
    for (const TAxisItem& item : items) {
        if (!item.IsText)
            continue;
        const TBox box = BoxOf(item, measure(item));
        room.Left = std::max(room.Left, -box.Left);
        room.Top = std::max(room.Top, -box.Top);
        room.Right = std::max(room.Right, box.Right + 1 - width);
        room.Bottom = std::max(room.Bottom, box.Bottom + 1 - height);
    }
    return room;
}
