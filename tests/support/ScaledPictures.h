#pragma once
// Pictures at a scale factor: the tests of saved and copied pictures run once more with
// QT_SCALE_FACTOR set (the CTest entries "…AtScale1.5"), and compare a picture with what
// the window shows, both brought to one size. Texts drawn into pictures are measured by
// the ink Qt gives them in a picture of its own.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QtGlobal>
#include <cstdlib>

namespace testsupport {

//! The scale factor the test program was started with (1 without QT_SCALE_FACTOR).
inline double StartScaleFactor()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

//! The mean difference, 0 to 255, of the colour components of two pictures, both brought
//! down to a quarter of the size of `picture` (so that the pixels a scaling rounds
//! differently count little): a picture of the whole view comes out near 0, a part of it
//! enlarged far from it.
inline double MeanDifference(const QImage& picture, const QImage& shown)
{
    if (picture.isNull() || shown.isNull())
        return 255;
    const QSize size((picture.width() + 3) / 4, (picture.height() + 3) / 4);
    const QImage a = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    const QImage b = shown.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                   std::abs(qBlue(p[x]) - qBlue(q[x]));
    }
    return sum / (3.0 * a.width() * a.height());
}

//! What the widget shows, as Qt renders it, in device pixels.
inline QImage Rendered(QWidget& widget)
{
    return widget.grab().toImage();
}

//! The box of the pixels Qt inks for `text` in `font` in a picture (not on the screen,
//! whatever its scale factor): what a text drawn whole into a picture covers.
inline QRect InkOf(const QFont& font, const QString& text)
{
    const int size = font.pixelSize();
    QImage image(40 + 4 * size * int(text.size()), 4 * size, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 2 * font.pixelSize()), text);
    }
    QRect ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

}  // namespace testsupport
