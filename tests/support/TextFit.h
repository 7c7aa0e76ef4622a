#pragma once
// Checks that a window's texts are whole, measured with Qt: every label's, check box's, radio
// button's, push button's and group box's text fits inside its own rectangle (a wrapped
// label's lines too), every edit, spin and combo box is as tall as its line of text needs in
// its style and as wide as the text it shows (a longer text scrolls sideways, its start out
// of sight), no two visible controls of one parent overlap, and what the form's placing told
// of its controls still holds after their texts were fitted (platform::DesignedGeometry):
// each edge of a control stays left of, on or right of (above, on or below) each edge of a
// sibling, a control centred on a sibling or on its form stays so, two that were apart do not
// overlap, two that shared a row or a column still do. Every text a picture drew
// (platform/gui/DrawnTexts.h) lies inside its picture, no chart shows a label cut short with
// "...", and the window is no larger than its screen's available area; a scroll area's page
// is checked as a part of its own. The answer is a list of faults, one line each (empty when
// the window is sound), so that a test shows every fault of a window at once.

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

//! Says whether two overlapping siblings were placed one over the other on purpose.
using StackedPair = std::function<bool(const QWidget& a, const QWidget& b)>;

//! The faults of the window's texts and controls (its visible descendants), each line naming
//! the window, the control and its rectangle against what its text needs.
std::vector<std::string> TextFitFaults(const QWidget& window, const StackedPair& stacked = {});

//! The faults one a line, for a test's message.
inline std::string Lines(const std::vector<std::string>& faults)
{
    std::string out;
    for (const std::string& f : faults)
        out += f + "\n";
    return out;
}

//! True when `a` and `b` (in either order) are named `first` and `second`.
bool IsPair(const QWidget& a, const QWidget& b, const char* first, const char* second);


}  // namespace testsupport
