/*
 * Formats text into a rectangle on a TCanvas by first reducing it to the characters shown (Shown),
 * then splitting it into lines (LinesOf), and finally placing each line by the alignment flags. It
 * also maps TAlignment and TTextLayout to those flags and draws nested one-pixel 3D frames. Text
 * written through TextOut can be recorded as TDrawnText entries on a widget, either at once or
 * kept in per-part vectors that SetDrawnTexts later makes the widget's whole record.
 */
#include "DrawUtils.h"

#include <vector>

#include "platform/gui/Text1251.h"

namespace platform {

namespace {

// The text as it is shown: accelerator marks taken out, tabs expanded.
std::string Shown(const std::string& text, unsigned flags)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "&File" gives "File" and "a&&b" gives "a&b"; a lone '&' at the very end is dropped.
        if (c == '&' && !(flags & DT_NOPREFIX)) {
            if (i + 1 < text.size() && text[i + 1] == '&')
                out += text[++i];
            continue;
        }
        if (c == '\t' && (flags & DT_EXPANDTABS)) {
            // Pads to the next multiple of eight of the output so far: at length 3 five spaces are
            // added, at length 8 a full eight.
            out.append(8 - out.size() % 8, ' ');
            continue;
        }
        out += c;
    }
    return out;
}

// The lines of a text: split at line breaks, then between words that overflow `width`.
std::vector<std::string> LinesOf(TCanvas* canvas, const std::string& text, unsigned flags,
                                 int width)
{
    std::vector<std::string> lines;
    if (flags & DT_SINGLELINE) {
        lines.push_back(text);
        return lines;
    }
    std::size_t start = 0;
    for (;;) {
        // With no further '\n', substr takes the rest, so an empty text still yields one empty
        // line.
        const auto end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        // Drops the '\r' of a "\r\n" break.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!(flags & DT_WORDBREAK)) {
            lines.push_back(line);
        } else {
            // Words go on the line while it fits; a word wider than the rectangle stands alone.
            std::string current;
            std::size_t i = 0;
            while (i < line.size()) {
                const std::size_t space = line.find(' ', i);
                const std::string word =
                    line.substr(i, space == std::string::npos ? space : space - i);
                const std::string tried = current.empty() ? word : current + " " + word;
                // The first word of a line is taken even when it alone is wider than width, so the
                // loop always advances.
                if (!current.empty() && canvas->TextWidth(tried) > width) {
                    lines.push_back(current);
                    current = word;
                } else {
                    current = tried;
                }
                if (space == std::string::npos)
                    break;
                i = space + 1;
            }
            // Pushed even when empty, so a blank line still takes a line's height below.
            lines.push_back(current);
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

} // namespace

unsigned AlignmentFlag(TAlignment Align)
{
    switch (Align) {
    case taRightJustify:
        return DT_RIGHT;
    case taCenter:
        return DT_CENTER;
    default:
        return DT_LEFT;
    }
}

unsigned LayoutFlag(TTextLayout Layout)
{
    switch (Layout) {
    case tlCenter:
        return DT_VCENTER;
    case tlBottom:
        return DT_BOTTOM;
    default:
        return 0;
    }
}

void DrawText(TCanvas* Canvas, const TRect& R, const std::string& Text, unsigned Flags)
{
    // A null canvas draws nothing.
    if (!Canvas)
        return;
    const std::vector<std::string> lines = LinesOf(Canvas, Shown(Text, Flags), Flags, R.Width());
    int y = R.Top;
    for (const std::string& line : lines) {
        const TSize size = Canvas->TextExtent(line);
        int x = R.Left;
        // Centring example: R width 100, line width 40 gives x = Left + 30; an odd remainder is
        // truncated.
        if (Flags & DT_CENTER)
            x = R.Left + (R.Width() - size.cx) / 2;
        else if (Flags & DT_RIGHT)
            x = R.Right - size.cx;
        // Vertical placement applies only to a single line; several lines always start at R.Top.
        if (Flags & DT_SINGLELINE) {
            if (Flags & DT_VCENTER)
                y = R.Top + (R.Height() - size.cy) / 2;
            else if (Flags & DT_BOTTOM)
                y = R.Bottom - size.cy;
        }
        Canvas->TextOut(x, y, line);
        // Each line advances y by its own measured height.
        y += size.cy;
    }
}

void Frame3D(TCanvas* Canvas, TRect& Rect, TColor TopColor, TColor BottomColor, int Width)
{
    Canvas->Pen.Width = 1;
    // Right and bottom are pulled in by one so the edges are drawn on the last pixel inside; they
    // are restored after the loop.
    --Rect.Bottom;
    --Rect.Right;
    for (; Width > 0; --Width) {
        const TPoint top[] = {
            {Rect.Left, Rect.Bottom}, {Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}};
        Canvas->Pen.Color = TopColor;
        Canvas->Polyline(top);
        const TPoint bottom[] = {
            {Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom}, {Rect.Left - 1, Rect.Bottom}};
        Canvas->Pen.Color = BottomColor;
        Canvas->Polyline(bottom);
        // Each pass shrinks the rectangle by one pixel per side: Width 2 on (0,0,10,10) draws
        // frames at 0..9 and 1..8 and leaves (2,2,8,8); Width 0 or less draws nothing.
        ++Rect.Left;
        ++Rect.Top;
        --Rect.Right;
        --Rect.Bottom;
    }
    ++Rect.Bottom;
    ++Rect.Right;
}

TDrawnText CanvasText(const TCanvas* Canvas, int X, int Y, const std::string& Text, QPoint At)
{
    // The text is converted from Windows-1251, and the escapement is divided by ten to give the
    // turn in degrees.
    return {FromCp1251(Text), Canvas->QtFont(), QPoint(X, Y) + At, Canvas->Font.Escapement / 10.0};
}

void RecordedTextOut(TCanvas* Canvas, QWidget* Picture, int X, int Y, const std::string& Text, QPoint At)
{
    // Drawn first and then recorded; a null Picture only draws.
    Canvas->TextOut(X, Y, Text);
    AddDrawnText(Picture, CanvasText(Canvas, X, Y, Text, At));
}

void KeptTextOut(TCanvas* Canvas, std::vector<TDrawnText>& Texts, int X, int Y, const std::string& Text)
{
    Canvas->TextOut(X, Y, Text);
    Texts.push_back(CanvasText(Canvas, X, Y, Text));
}

void SetDrawnTexts(QWidget* Picture, std::initializer_list<const std::vector<TDrawnText>*> Parts)
{
    // Starts over the widget's whole rectangle; every part pointer is dereferenced, so each must
    // be non-null, and texts are added in part order.
    BeginDrawnTexts(Picture);
    for (const std::vector<TDrawnText>* part : Parts)
        for (const TDrawnText& text : *part)
            AddDrawnText(Picture, text);
}

} // namespace platform
