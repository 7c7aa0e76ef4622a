#pragma once
// Room for the texts of a form built at fixed places. The forms place their controls at the
// pixel positions of their design, made for one font; at a larger desktop font a label, check
// box, button or edit box may need more room than its place gives. FitTexts measures every
// such text with the control's own font and style (the style's contents rectangle of a
// button, check box or radio button; the field in which an edit, spin or combo box shows its
// line, which must hold the font's whole line and the text the box shows) and, where it does
// not fit, widens (or heightens) the control and moves on whole
// columns (or rows) of controls after it as far as they must go, so that controls that shared
// a row or a column as placed still do; parents and the form grow to hold them. A label that
// the form only moved counts as reaching no further than the controls placed after its
// corner, so that a text grown into them pushes them on. Where every text fits nothing moves,
// so that at the design's font the form is exactly as designed.
//
// Every fitting starts from the designed places (kept on each control at the first fitting):
// a form fitted again after a change back to a smaller font returns to its designed size and
// places. A control or form that someone else placed or sized since the last fitting is
// designed where it now stands.
//
// A part of the form laid out by a Qt layout is left to its layout, but its container is
// given at least the layout's least size; a part at fixed places that a layout sizes (a tab
// control's page) asks the layout for the room its controls reach past where they were placed;
// an edit, spin or combo box that a layout sizes asks it for its text's width. A form that
// calls FitTexts once is fitted again whenever its font or style changes, and when a value
// set in one of its edit, spin or combo boxes (while the box lacks the focus) no longer fits.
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
//! text it shows, with a line edit's margins and cursor); an invalid
//! size for a control without text.
QSize TextRoom(const QWidget* control);

//! Where the form placed the control before its texts were first fitted (a label that the form
//! only moved: at its text's size then, ending a gap before the controls placed after its
//! corner where it reached into them); invalid for a control that no fitting has placed or
//! that was placed anew since the last fitting.
QRect DesignedGeometry(const QWidget* control);

//! Fits the texts of the form's controls, as above; the form's tab order and events are
//! untouched.
void FitTexts(QWidget* form);

}  // namespace platform
