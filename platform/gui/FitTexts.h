#pragma once
// Room for the texts of a form. A form built at fixed places, designed for a small font, grows
// at a larger one by one pair of factors, fx across and fy down:
//  - fx is the largest, over its controls at fixed places, of the width a control's text needs
//    (`TextRoom`; for a container that a Qt layout arranges, its layout's least width) divided
//    by the control's designed width, and never less than 1; fy likewise with heights (a
//    wrapped label's lines taken at its new width).
//  - Each designed edge, x pixels from its parent's left (y from its top), lands at ⌊x·fx⌋
//    (⌊y·fy⌋): every control's four edges and the form's client width and height, so that
//    rows, columns, indents, gaps and centring hold, and at a font at which every text fits
//    (the design's) nothing moves.
//  - A label is designed at the size the form gave it, or at its text's size where the form
//    only moved it, but ends where it overlaps a control placed after it (across where that
//    control begins right of it in its row, each beginning above the other's middle; else down
//    where it begins below the label's top) and at its parent's edge. One that the form only
//    moved then stands at its text's size: its design is that size over the factors.
//  - A part that a Qt layout arranges keeps its layout and is given at least its layout's
//    least size; a page at fixed places whose size its holder gives (a tab control's or scroll
//    area's page, a part in a layout) asks for its designed least size and the room its
//    controls reach, times the factors. A control of a class of its own keeps what it holds.
//  - Every fitting starts from the design: where the last fitting, or anyone since, left a
//    control or the form, divided by the last fitting's factors (⌈x'/fx⌉). A form that called
//    FitTexts once is fitted again when its font or style changes, and when a value set in one
//    of its edit, spin or combo boxes (while the box lacks the focus) no longer fits.
//
// A library of its own (morvane_fit_texts, on Qt Widgets only), which the program takes with
// the platform's GUI half and which a plug-in links statically.

class QRect;
class QSize;
class QWidget;

namespace platform {

//! The room a control's own text asks for with its font and style (a label's size hint, or a
//! wrapped label's height at its width; a push button's, check box's or radio button's text
//! with the control's room around the style's contents rectangle, without the style's least
//! button width; a group box's title; an edit, spin or combo box at its own width or wider,
//! so that the field in which its style shows its line holds the font's whole line and the
//! text it shows, with a line edit's margins and cursor); an invalid size for a control
//! without text.
QSize TextRoom(const QWidget* control);

//! Where the form designed the control in its parent (a label as the fitting designs it), or
//! for a form at fixed places its designed client area at 0, 0; invalid for a control that no
//! fitting has placed or that was placed anew since the last fitting.
QRect DesignedGeometry(const QWidget* control);

//! Fits the texts of the form's controls, as above; the form's tab order and events are
//! untouched.
void FitTexts(QWidget* form);

}  // namespace platform
