#pragma once
// The keyboard after a modal dialog. Qt leaves it to the window manager to hand the input
// focus back when a dialog closes, and not every desktop does (nor does a display without a
// window manager): the keyboard then reaches no window until the user clicks one. A
// TFocusReturn, held around a dialog's run, activates the window that was active before
// the dialog and gives the focus back to its control that had it; but what the dialog's own
// work brought forward stays in front: a window it opened is activated instead, and where it
// moved that window's focus (a new step's view shown or another view activated in the
// workspace), the focus stays there. Header only: the program and each plug-in's own dialogs
// use it without linking more.

#include <QApplication>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace platform {

class TFocusReturn {
public:
    TFocusReturn()
        : window_(QApplication::activeWindow()), focus_(QApplication::focusWidget()),
          windowFocus_(window_ ? window_->focusWidget() : nullptr)
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (TakesKeys(*w))
                shown_.emplace_back(w);
    }
    ~TFocusReturn()
    {
        if (QWidget* opened = Opened()) {
            opened->raise();
            opened->activateWindow();
            return;
        }
        // The window may have gone or been hidden by what the dialog did.
        if (!window_ || !window_->isVisible())
            return;
        window_->activateWindow();
        // Where the dialog's work moved the window's focus, the activation gives it there.
        if (window_->focusWidget() != windowFocus_)
            return;
        if (focus_ && focus_->window() == window_ && focus_->isVisible() && focus_->isEnabled())
            focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
    TFocusReturn(const TFocusReturn&) = delete;
    TFocusReturn& operator=(const TFocusReturn&) = delete;

private:
    //! A shown window the user may type into (not a menu, tip or splash).
    static bool TakesKeys(const QWidget& w)
    {
        const Qt::WindowType type = w.windowType();
        return w.isVisible() && type != Qt::Popup && type != Qt::ToolTip &&
               type != Qt::SplashScreen && type != Qt::Desktop;
    }
    //! A window shown while the dialog ran that is still shown; null when there is none.
    QWidget* Opened() const
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (TakesKeys(*w) && std::find(shown_.begin(), shown_.end(), w) == shown_.end())
                return w;
        return nullptr;
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> focus_;
    //! The active window's own focus widget when the dialog started.
    QPointer<QWidget> windowFocus_;
    //! The windows shown when the dialog started.
    std::vector<QPointer<QWidget>> shown_;
};

//! Runs a dialog modally (QDialog::exec) and gives the keyboard back afterwards.
template <class Dialog> int ExecKeepingFocus(Dialog& dialog)
{
    TFocusReturn focus;
    return dialog.exec();
}

} // namespace platform
