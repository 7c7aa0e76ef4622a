#pragma once
// The main window's commands that open a step's windows, one entry per kind of window.

#include <span>

#include "Main.h"

// The step windows of TObjectSPM::OpenWindow, in kind order from 0, the one table of them:
// what the step keeps of the kind (its slot, caption and use; none for the 2-D views, which
// the step keeps per channel), the View menu's action (name, text, hint; its tag is the
// kind) and item, the tool button (name, text, picture) and how the window is made (the 2-D
// views are made per channel, by CreateChannelView). The members named for the action, item
// and button are optional: the main window keeps every kind's controls by kind, and names
// only those that other code reaches. What Save writes from a window, the window says
// (TSavableWindow). A new kind is an entry here, its window, its picture and the step's
// slot that the entry names.
struct TViewCommand {
    TStepWindowKind Kind;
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
