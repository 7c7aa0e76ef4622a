#pragma once
// The profile window's report: the text that File > Save appends for an active profile
// window.

#include <string>

class TProfileForm;

//! Appends the profile report of the window's active graph (and of the other graph when it
//! is shown) to the file, created when missing. A file that cannot be written is reported
//! ("Error write file"). The window's statistics fields keep the values of the graph last
//! computed; its active graph is the same before and after.
void WriteProfileReport(TProfileForm* window, const std::string& fileName);
