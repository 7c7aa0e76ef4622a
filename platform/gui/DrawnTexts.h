#pragma once
// Where a picture drew its texts. A widget that shows a picture it draws itself (a bitmap
// drawn with a canvas, an OpenGL surface, a painter's texts) keeps a record of each text it
// put into the picture: the text, its font, the top-left corner of its line before any turn,
// and the turn. The record lives on the widget, in Qt types only, so that a check of the
// window (the tests' text-fit checker) reads it across module boundaries and measures each
// text itself with the font's metrics, and the drawing code never has to say whether a text
// fits.
//
// The drawing code starts each full drawing with BeginDrawnTexts and adds every text it
// draws; on the GUI thread only. A canvas text (TCanvas::TextOut(x, y, text)) is recorded as
//     platform::AddDrawnText(widget, {platform::FromCp1251(text), canvas->QtFont(),
//                                     QPoint(x, y) + where the bitmap lies in the widget,
//                                     canvas->Font.Escapement / 10.0});
//
// Part of morvane_fit_texts (Qt Widgets only), so that the plug-ins have it too.

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>
#include <vector>

class QWidget;

namespace platform {

//! One text drawn into a picture.
struct TDrawnText {
    QString Text;
    //! The font it was drawn in.
    QFont Font;
    //! The top-left corner of the text's line (its ascent above the baseline), in the widget's
    //! pixels, before the turn.
    QPoint Corner;
    //! The turn about Corner, in degrees counter-clockwise.
    double Angle = 0;
};

//! Starts the record of a new drawing of `picture`: the texts of the last one are forgotten.
//! `area` is the part of the widget the picture covers (the widget's whole rectangle when it
//! is invalid); a text must lie inside it to be whole.
void BeginDrawnTexts(QWidget* picture, const QRect& area = {});

//! Adds a text drawn into the picture (a record is begun over the whole widget if none is).
void AddDrawnText(QWidget* picture, const TDrawnText& text);

//! The texts of the picture's last drawing; empty when it keeps no record.
std::vector<TDrawnText> DrawnTexts(const QWidget* picture);

//! The part of the widget its picture covers; invalid when the widget keeps no record.
QRect DrawnTextsArea(const QWidget* picture);

}  // namespace platform
