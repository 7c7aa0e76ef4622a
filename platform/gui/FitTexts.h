#pragma once
// Room for the texts of a form built at fixed places, designed for a small font:
//  1. Each control at fixed places is designed at the rectangle the form gave it (a label too:
//     the form gives it the room up to the next control beside or below it).
//  2. The form grows by one factor across, fx: the largest over those controls of the width
//     its text needs (`TextRoom`; a container that a layout arranges: its layout's least width)
//     over its designed width, never below 1; and by one down, fy, likewise with heights (a
//     wrapped label's at its new width).
//  3. A designed edge x pixels from its parent's left (y from its top) lands at ⌊x·fx⌋
//     (⌊y·fy⌋): every control's four edges and the form's client width and height.
//  4. A page whose size its holder gives (a tab control's or scroll area's page, a part in a
//     layout) asks for its designed least size and the room its controls reach, times the
//     factors; a part that a layout arranges takes at least its layout's least size, and an
//     edit, spin or combo box there its text's width.
//  5. Every fitting starts from the design: where the last one, or anyone since, left a
//     control divided by its factors (⌈x'/fx⌉). It runs again when the form's font or style
//     changes, and when a value set in a box that lacks the focus no longer fits.
// A control of a class of its own keeps what it holds.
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

//! Where the form designed the control in its parent, or for a form at fixed places its
//! designed client area at 0, 0; invalid for a control that no fitting has placed or that was
//! placed anew since the last fitting.
QRect DesignedGeometry(const QWidget* control);

//! Fits the texts of the form's controls, as above; the form's tab order and events are
//! untouched.
void FitTexts(QWidget* form);

}  // namespace platform
