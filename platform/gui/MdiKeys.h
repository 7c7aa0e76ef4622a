#pragma once
// The close keys of an MDI workspace (Ctrl+F4, and the desktop's other close keys). Qt's
// subwindows carry them on their window menu's Close action, which acts only while the
// keyboard focus is inside that subwindow: after a click on a tool bar or a chooser, or in
// a window whose picture takes no focus, the keys did nothing. Once a workspace is handed
// to CloseKeysCloseTheActiveChild, the keys close its active child whenever its top-level
// window is the active one, wherever the focus is in it; every child's window menu, the
// program's and the plug-ins' alike, still shows the keys beside its Close item.

class QMdiArea;

namespace platform {

//! Call once the area has its top-level window (its parent chain is set).
void CloseKeysCloseTheActiveChild(QMdiArea& area);

} // namespace platform
