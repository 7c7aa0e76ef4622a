#pragma once
// The main window's commands that open a step's windows, one entry per kind of window.

#include <span>

#include "Main.h"

// The step windows of TObjectSPM::OpenWindow, in kind order from 0, the main window's table
// of them: the View menu's action (name, text, hint; its tag is the kind) and item, the tool
// button (name, text, picture) and how the window is made (the 2-D views are made per
// channel, by CreateChannelView). What the step keeps of each kind (slot, caption, use) is
// the entry of the same kind in `StepWindowKinds` (data/ObjectSPM.h). The members named for
// the action, item and button are optional: the main window keeps every kind's controls by
// kind, and names only those that other code reaches. What Save writes from a window, the
// window says (TSavableWindow). DEVELOPERS.md lists what a new kind adds ("Tool windows").
struct TViewCommand {
    const char *ActionName, *Text, *Hint;
    const char* MenuItemName;
    const char *ButtonName, *ButtonText, *Picture;
    TStepWindow* (*Create)(TObjectSPM* step, QMdiArea* area);
    QAction* TMainForm::*Action = nullptr;
    QAction* TMainForm::*MenuItem = nullptr;
    QToolButton* TMainForm::*Button = nullptr;
};

//! The kinds in order from 0 (the 2-D views).
std::span<const TViewCommand> ViewCommands();
