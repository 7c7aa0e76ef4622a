#pragma once
// The keyboard after a modal dialog. Qt leaves it to the window manager to hand the input
// focus back when a dialog closes, and not every desktop does (nor does a display without a
// window manager): the keyboard then reaches no window until the user clicks one. A
// TFocusReturn, held around a dialog's run, activates the window that was active before
// the dialog and gives the focus back to its control that had it. Header only: the program
// and each plug-in's own dialogs use it without linking more.

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace platform {

class TFocusReturn {
public:
    TFocusReturn() : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()) {}
    ~TFocusReturn()
    {
        // The window may have gone or been hidden by what the dialog did.
        if (!window_ || !window_->isVisible())
            return;
        window_->activateWindow();
        if (focus_ && focus_->window() == window_ && focus_->isVisible() && focus_->isEnabled())
            focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
};

//! Runs a dialog modally (QDialog::exec) and gives the keyboard back afterwards.
template <class Dialog>
int ExecKeepingFocus(Dialog& dialog)
{
    TFocusReturn focus;
    return dialog.exec();
}

}  // namespace platform
