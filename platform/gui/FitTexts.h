#pragma once
// Room for the texts of a form built at fixed places. The forms place their controls at the
// pixel positions of their design, made for one font; at a larger desktop font a label, check
// box or button may need more room than its place gives. FitTexts measures every such text
// with the control's own font and style and, where it does not fit, widens (or heightens) the
// control, moves the controls after it on its row (or below it in its column) as far as they
// must go, and widens the parent (and the form) to hold them. Where every text fits nothing
// moves, so that at the design's font the form is exactly as designed.
//
// A part of the form laid out by a Qt layout is left to its layout, but its container is
// given at least the layout's least size. A form that calls FitTexts once is fitted again
// whenever its font or style changes.
//
// A library of its own (morvane_fit_texts, on Qt Widgets only), which the program takes with
// the platform's GUI half and which a plug-in links statically.

class QSize;
class QWidget;

namespace platform {

//! The room a control's own text asks for with its font and style (a label's or check box's
//! size hint; a push button's text between the style's margin and frame, without the style's
//! least button width; a group box's title); an invalid size for a control without text.
QSize TextRoom(const QWidget* control);

//! Fits the texts of the form's controls, as above; the form's tab order and events are
//! untouched.
void FitTexts(QWidget* form);

}  // namespace platform
