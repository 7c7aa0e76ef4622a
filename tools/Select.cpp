/*
 * A small always-on-top tool window for choosing a rectangle on a step's 2-D view, either typed
 * into four boxes or dragged through the grip. The grip's callbacks tie the two together: they
 * read the view, corners and limits, paint the outline, write dragged corners back into the fields
 * and boxes, and cancel the tool when another window takes the view. OK hands the corners to
 * CropToolResult. Closing releases the grip once and clears the step's CropTool pointer if it is
 * this window. NewCropTool builds the window from the step's selection and channel 0's size.
 */
#include "tools/Select.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "views/View2D.h"
#include "data/ObjectSPM.h"
#include "data/Surfacedata.h"
#include "platform/core/Messages.h"
#include "platform/gui/Numbers.h"
#include "tools/ToolWidgets.h"
#include "tools/ViewTool.h"
#include "platform/gui/FitTexts.h"

using processing::TSegment;

TSelectForm::TSelectForm(TObjectSPM* step, int mode, int x1, int y1, int x2, int y2, int left,
                         int top, int widthLimit, int heightLimit, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Grip(this, RectangleDrag,
           {[this] { return View; }, nullptr, [this] { return Corners(); },
            [this] { return std::pair<int, int>(LimitWidth, LimitHeight); },
            [this](TViewOverlay& overlay, const processing::TGridMapping& mapping) {
                PaintRect(overlay, mapping);
            },
            [this](const TSegment& s) {
                // A drag sets the corner fields first, then refreshes the boxes from them.
                X1 = s.X1;
                Y1 = s.Y1;
                X2 = s.X2;
                Y2 = s.Y2;
                SetRect(s);
            },
            // Another window took the view: the rectangle went from it once; the tool draws
            // there no more, and cancels.
            [this] {
                View = nullptr;
                btCancelClick();
            }}),
      step_(step)
{
    setObjectName("SelectForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Select");
    setFixedSize(145, 99);

    // A caption takes the room up to the next control beside or below it, its text at the top.
    auto label = [this](const char* name, const char* text, QRect room, bool bold) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setGeometry(room);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (bold) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
        }
        return l;
    };
    Label1 = label("Label1", "Start:", QRect(24, 2, 68, 17), true);
    Label2 = label("Label2", "End:", QRect(92, 2, 53, 17), true);
    Label3 = label("Label3", "x =", QRect(4, 21, 18, 21), false);
    Label4 = label("Label4", "y =", QRect(4, 44, 18, 21), false);
    Label5 = label("Label5", "x =", QRect(72, 21, 18, 21), false);
    Label6 = label("Label6", "y =", QRect(72, 44, 18, 21), false);
    auto edit = [this](const char* name, int x, int y, int maxLength) {
        auto* e = new TToolEdit(this);
        e->setObjectName(name);
        e->setGeometry(x, y, 46, 20);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->OnKeyDown = [this](QObject* s, int& key, Qt::KeyboardModifiers m) { EditKeyDown(s, key, m); };
        return e;
    };
    // x1Edit has no length cap, while the other boxes take at most 4 characters.
    x1Edit = edit("x1Edit", 22, 19, 0);
    y1Edit = edit("y1Edit", 22, 42, 4);
    x2Edit = edit("x2Edit", 90, 19, 4);
    y2Edit = edit("y2Edit", 90, 42, 4);
    // Leaving a box runs CoordinateExit with the coordinate that box holds.
    OnCoordinateBoxesLeft(x1Edit, y1Edit, x2Edit, y2Edit,
                          [this](TToolEdit* box, auto which) { CoordinateExit(box, which); });
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(2, 65, 141, 4);
    btOK = new QPushButton("&OK", this);
    btOK->setObjectName("btOK");
    btOK->setGeometry(4, 71, 66, 24);
    btCancel = new QPushButton("&Cancel", this);
    btCancel->setObjectName("btCancel");
    btCancel->setGeometry(75, 71, 66, 24);
    connect(btOK, &QPushButton::clicked, this, [this] { btOKClick(); });
    connect(btCancel, &QPushButton::clicked, this, [this] { btCancelClick(); });
    InstallKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e->key()); });

    LimitWidth = widthLimit;
    LimitHeight = heightLimit;
    move(left, top);
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
    SetRect(Corners());
    // Result is 0 while open, 1 after OK and 2 after Cancel.
    Result = 0;
    Mode = mode;
    View = step_ ? dynamic_cast<TView2DForm*>(step_->CurrentView) : nullptr;
    // The grip is taken before the first draw, so the outline goes onto the view this window now
    // holds.
    Grip.Take();
    DrawRectOnView();
    // The focus starts in the first box with its text selected, as a box entered with Tab:
    // typed digits replace it.
    x1Edit->setFocus();
    x1Edit->selectAll();
    platform::FitTexts(this);
}

TSelectForm::~TSelectForm()
{
    Grip.Release();
    View = nullptr;
    // CropTool is cleared only while it still points here, so another tool registered on the step
    // is kept.
    if (step_ && step_->CropTool == this)
        step_->CropTool = nullptr;
}

void TSelectForm::Focus()
{
    show();
    raise();
    activateWindow();
}

void TSelectForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Each activation rebuilds the step's view menu, unless this window has already closed.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TSelectForm::FormActivate()
{
    if (step_ && !closed_)
        step_->BuildViewMenu();
}

void TSelectForm::btOKClick()
{
    // The corners go to CropToolResult before the window closes.
    if (step_)
        CropToolResult(step_, 1, X1, Y1, X2, Y2);
    Result = 1;
    close();
}

void TSelectForm::btCancelClick()
{
    Result = 2;
    close();
}

bool TSelectForm::FormKeyDown(int key)
{
    // Only Escape is handled. It closes without touching Result, so Result keeps its value.
    if (key != Qt::Key_Escape)
        return false;
    close();
    return true;
}

void TSelectForm::EditKeyDown(QObject* sender, int& key, Qt::KeyboardModifiers)
{
    EnterMovesFocusOn(sender, key);
}

void TSelectForm::CoordinateExit(TToolEdit* box, processing::TEndCoordinate which)
{
    // Checks the box against the corners and the width and height limits. When a value is taken,
    // it is stored inside Grip.Redraw and the box is rewritten with it, so the box shows the
    // number actually held.
    const auto v = LeftCoordinate(box, which, Corners(), LimitWidth, LimitHeight,
                                  TNotANumber::ValueLimit);
    if (!v)
        return;
    using E = processing::TEndCoordinate;
    Grip.Redraw([&] {
        (which == E::X1 ? X1 : which == E::Y1 ? Y1 : which == E::X2 ? X2 : Y2) = *v;
        box->SetText(std::to_string(*v));
    });
}

void TSelectForm::FormClose()
{
    // The last draw runs after the grip is released but before View is cleared, since the draw
    // still needs the view.
    Grip.Release();
    DrawRectOnView();
    View = nullptr;
    if (step_ && step_->CropTool == this)
        step_->CropTool = nullptr;
}

void TSelectForm::closeEvent(QCloseEvent* event)
{
    // closed_ makes the close work run once, even when closeEvent comes again.
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    event->accept();
    // The keys go back to the window below, which not every window manager (nor a display
    // without one) sees to: the main window, where OK's new step is the active child.
    if (QApplication::activeWindow() == this && parentWidget())
        parentWidget()->window()->activateWindow();
}

void TSelectForm::SetRect(const TSegment& corners)
{
    x1Edit->SetText(std::to_string(corners.X1));
    y1Edit->SetText(std::to_string(corners.Y1));
    x2Edit->SetText(std::to_string(corners.X2));
    y2Edit->SetText(std::to_string(corners.Y2));
}

void TSelectForm::DrawRectOnView()
{
    Grip.Draw();
}

void TSelectForm::PaintRect(TViewOverlay& overlay, const processing::TGridMapping& mapping)
{
    const processing::TGridPoint p1 = mapping.PixelOf(X1, Y1);
    const processing::TGridPoint p2 = mapping.PixelOf(X2, Y2);
    // The first corner is repeated as a fifth point, so the polyline closes the outline.
    const platform::TPoint outline[] = {{p1.Column, p1.Row},
                                        {p2.Column, p1.Row},
                                        {p2.Column, p2.Row},
                                        {p1.Column, p2.Row},
                                        {p1.Column, p1.Row}};
    overlay.Canvas()->Polyline(outline);
    overlay.Handle(p1);
    overlay.Handle(p2);
}

TStepWindow* NewCropTool(TObjectSPM* step, QWidget* owner)
{
    // Returns null without a step, surface data or channel 0. Channel 0's width and height become
    // the limits for typed coordinates.
    TSPMData* channel0 = step && step->SurfaceData ? step->SurfaceData->Channel(0) : nullptr;
    if (!channel0)
        return nullptr;
    QPoint at;
    // The window opens at the top-right corner of the current 2-D view in screen coordinates, or
    // at (0,0) when the current view is not 2-D.
    if (auto* view = dynamic_cast<TView2DForm*>(step->CurrentView))
        at = view->mapToGlobal(QPoint(view->width(), 0));
    const TRect32 s = step->Selection;
    auto* tool = new TSelectForm(step, 2, s.Left, s.Top, s.Right, s.Bottom, at.x(), at.y(),
                                 channel0->Header.Width, channel0->Header.Height, owner);
    // The window opens for typing: it takes the keys, at its first corner's x.
    tool->Focus();
    return tool;
}
