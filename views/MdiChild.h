#pragma once
// A form shown as a child window of the main window's MDI area. The subwindow holds the
// form as its child widget; the form keeps a TMdiChild, which opens, focuses, captions and
// closes it, and which lets the subwindow go with the form when the form goes first.
// Without an area the form is a plain window of its own, deleted when it closes.

#include <QSize>
#include <Qt>
#include <functional>
#include <string>

namespace platform {
class TBitmap;
}
class QMdiArea;
class QMdiSubWindow;
class QWidget;

class TMdiChild {
public:
    //! The windows of one kind whose destructor runs (TDestruction): meanwhile the area's
    //! activation of a window of that kind waits for the event loop; other kinds go on.
    struct TKind {
        int Dying = 0;
    };
    //! Held by a form's destructor for its whole run: the form (with its kind) counts as
    //! dying; at the end the subwindow goes and, with a kind, the area's active child of that
    //! kind is activated again from the event loop. Nothing for a null child.
    class TDestruction {
    public:
        explicit TDestruction(TMdiChild* child);
        ~TDestruction();
        TDestruction(const TDestruction&) = delete;
        TDestruction& operator=(const TDestruction&) = delete;
    private:
        TMdiChild* child_;
    };

    //! The border a child has unless it asks for another: a title with the system menu,
    //! minimise and close buttons.
    static constexpr Qt::WindowFlags MinimisableFrame =
        Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
        Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

    //! Puts `form` into a new subwindow of the area with the window flags `flags` (none: the
    //! area's default border), deleted when closed; `activated` runs each time it becomes
    //! the area's active child while neither the form nor one of its `kind` is dying.
    //! Without an area the form is deleted when it closes.
    TMdiChild(QWidget* form, QMdiArea* area, std::function<void()> activated,
              Qt::WindowFlags flags = MinimisableFrame, TKind* kind = nullptr);
    //! Releases the subwindow if the form still has one. At the next turn of the event loop
    //! (once for every window gone meanwhile) the heap's free pages go back to the system.
    ~TMdiChild();
    TMdiChild(const TMdiChild&) = delete;
    TMdiChild& operator=(const TMdiChild&) = delete;

    //! The subwindow; null without an area or once it has gone.
    QMdiSubWindow* Frame() const { return frame_; }
    //! The form's destructor runs (TDestruction).
    bool Dying() const { return dying_; }
    //! Shows the subwindow (or the form), makes it the active child and, unless
    //! FocusOnShow is off, gives the form the keyboard focus. The first time, a
    //! subwindow that was given no position goes to the next place of the workspace's
    //! cascade where it lies wholly inside the visible workspace (its top-left corner when
    //! it is larger).
    void Show();
    //! Whether showing the form gives it the keyboard focus (the profile window leaves it
    //! where the subwindow's activation puts it).
    bool FocusOnShow = true;
    //! The subwindow opens at (x, y) of the workspace instead of its default position.
    void MoveTo(int x, int y);
    //! The subwindow takes the size that holds the form at the form's present size.
    void FitFrame();
    //! The largest size the form may have for its subwindow (or, without an area, for the form
    //! as a window of its own) to lie within the screen's available area
    //! (platform::LargestWindowSize less the subwindow's border).
    QSize LargestFormSize() const;
    //! Brings it to the front (restored when minimised) as the active child with the
    //! keyboard focus on the form.
    void Focus();
    //! Closes the subwindow, which closes the form (or the form alone).
    void Close();
    //! The title of the form and of its subwindow (UTF-8).
    void SetCaption(const std::string& caption);
    //! Renews the step number after the last "#" of the title (a title without one gets the
    //! number at its end; an empty title stays empty).
    void RenumberCaption(int stepNumber);
    //! The keys of a child window: Esc closes it; Ctrl+C puts `picture` (when there is one)
    //! on the clipboard. True when the key was one of them.
    bool Key(int key, Qt::KeyboardModifiers modifiers, const platform::TBitmap* picture);
    //! The form was closed on its own: its subwindow closes (and goes) too.
    void FormClosed();

private:
    class TFrame;
    //! Runs the activation unless the form or a window of its kind is dying.
    void Activated();
    //! The form goes first: it leaves its subwindow, which is deleted. Whether there was
    //! one (another child then becomes active in the area).
    bool Release();

    QWidget* form_;
    QMdiArea* area_;
    std::function<void()> activated_;
    TKind* kind_;
    QMdiSubWindow* frame_ = nullptr;
    bool dying_ = false;
    bool placed_ = false;  //!< the subwindow has its position: given, or the default one
};
