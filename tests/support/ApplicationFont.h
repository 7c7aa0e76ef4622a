#pragma once
// The application's font set for a while: scaled from the desktop's, or a font small enough
// that every text fits at the windows' designed places, and back afterwards. Windows made
// while it lives take it.

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <string>

namespace testsupport {

//! The desktop font's sizes, as factors, at which the windows' texts are checked.
inline constexpr double FontScales[] = {1.0, 1.25, 1.5, 1.75, 2.0};

class ScopedApplicationFont {
public:
    explicit ScopedApplicationFont(const QFont& font) : old_(QApplication::font()) { QApplication::setFont(font); }
    ~ScopedApplicationFont() { QApplication::setFont(old_); }
    ScopedApplicationFont(const ScopedApplicationFont&) = delete;
    ScopedApplicationFont& operator=(const ScopedApplicationFont&) = delete;

    //! The desktop's font at `scale` times its size.
    static QFont Scaled(double scale)
    {
        QFont font = QApplication::font();
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else
            font.setPixelSize(int(font.pixelSize() * scale + 0.5));
        return font;
    }
    //! The desktop's own font (whatever font the application has now) at `scale` times its size.
    static QFont Desktop(double scale = 1.0)
    {
        QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * scale);
        else
            font.setPixelSize(int(font.pixelSize() * scale + 0.5));
        return font;
    }
    //! A font at which the designed places hold every text, for tests of the windows' exact
    //! places and sizes: the application's family at 9 pixels (the desktop's family is wider
    //! than the design's), or smaller where its lines are taller than DesignLineHeight there.
    static QFont Design()
    {
        QFont font = QApplication::font();
        int pixels = 9;
        font.setPixelSize(pixels);
        while (pixels > 5 && QFontMetrics(font).height() > DesignLineHeight)
            font.setPixelSize(--pixels);
        return font;
    }
    //! The tallest line that the designed rows hold (DejaVu Sans's at 9 pixels).
    static constexpr int DesignLineHeight = 10;

    //! A scale's name in the name of a test run at it.
    static std::string ScaleName(double scale)
    {
        if (scale == 1.0)
            return "DesktopFont";
        if (scale == 1.25)
            return "FontAQuarterLarger";
        if (scale == 1.5)
            return "FontHalfAgainAsLarge";
        if (scale == 1.75)
            return "FontThreeQuartersLarger";
        if (scale == 2.0)
            return "FontTwiceAsLarge";
        return "FontAt" + std::to_string(int(scale * 100)) + "Percent";
    }

private:
    QFont old_;
};

}  // namespace testsupport
