#include "MdiChild.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <utility>

#include "platform/core/Memory.h"
#include "platform/gui/Clipboard.h"
#include "platform/gui/MdiPlacement.h"
#include "platform/gui/ScreenFit.h"

//! The subwindow: when it goes first (closed, or with the area), it tells its TMdiChild
//! before the form it holds is deleted with it.
class TMdiChild::TFrame final : public QMdiSubWindow {
public:
    explicit TFrame(TMdiChild* child) : child_(child) {}
    ~TFrame() override
    {
        if (child_)
            child_->frame_ = nullptr;
    }
    TMdiChild* child_;
};

TMdiChild::TMdiChild(QWidget* form, QMdiArea* area, std::function<void()> activated,
                     Qt::WindowFlags flags, TKind* kind)
    : form_(form), area_(area), activated_(std::move(activated)), kind_(kind)
{
    if (!area_) {
        form_->setAttribute(Qt::WA_DeleteOnClose);
        return;
    }
    auto* frame = new TFrame(this);
    frame->setObjectName(form_->objectName() + "Frame");
    frame->setWidget(form_);
    frame->setAttribute(Qt::WA_DeleteOnClose);
    area_->addSubWindow(frame, flags);
    frame_ = frame;
    QObject::connect(area_, &QMdiArea::subWindowActivated, form_, [this](QMdiSubWindow* w) {
        if (w && w == frame_)
            Activated();
    });
}

namespace {

//! A giving back of the heap's free pages waits on the event loop.
bool returnPending = false;

} // namespace

TMdiChild::~TMdiChild()
{
    Release();
    // What the window held (pictures, meshes, the driver's blocks of an OpenGL surface) is
    // freed with it and after it; once every window closed meanwhile has gone, the heap's
    // free pages go back to the system. Blocks that the heap could serve are not mapped
    // on their own: after a large 3-D view, a chain of steps came from its freed room and
    // stayed with the program after its file was closed.
    if (!std::exchange(returnPending, true))
        QTimer::singleShot(0, [] {
            returnPending = false;
            platform::ReturnFreedMemory();
        });
}

void TMdiChild::Show()
{
    if (frame_) {
        if (!std::exchange(placed_, true))
            platform::PlaceAtDefaultPosition(*area_, *frame_);
        frame_->show();
        area_->setActiveSubWindow(frame_);
    } else {
        form_->show();
    }
    if (FocusOnShow)
        form_->setFocus();
}

void TMdiChild::MoveTo(int x, int y)
{
    if (!frame_)
        return;
    frame_->move(x, y);
    placed_ = true;
}

void TMdiChild::FitFrame()
{
    if (!frame_)
        return;
    frame_->ensurePolished();
    const QMargins margins = frame_->contentsMargins();
    frame_->resize(form_->size().grownBy(margins));
}

QSize TMdiChild::LargestFormSize() const
{
    if (!frame_)
        return platform::LargestWindowSize(*form_);
    frame_->ensurePolished();
    return platform::LargestWindowSize(*frame_).shrunkBy(frame_->contentsMargins());
}

void TMdiChild::Focus()
{
    if (frame_) {
        if (frame_->isMinimized())
            frame_->showNormal();
        area_->setActiveSubWindow(frame_);
        frame_->raise();
    } else {
        form_->show();
        form_->raise();
    }
    form_->setFocus();
}

void TMdiChild::Close()
{
    if (frame_)
        frame_->close();
    else
        form_->close();
}

void TMdiChild::SetCaption(const std::string& caption)
{
    const QString title = QString::fromUtf8(caption.c_str());
    form_->setWindowTitle(title);
    if (frame_)
        frame_->setWindowTitle(title);
}

void TMdiChild::RenumberCaption(int stepNumber)
{
    const std::string caption = form_->windowTitle().toUtf8().toStdString();
    if (caption.empty())
        return; // a view opened by a tool keeps its empty title
    const auto hash = caption.rfind('#');
    const std::string next =
        (hash == std::string::npos ? std::string() : caption.substr(0, hash + 1)) + std::to_string(stepNumber);
    if (next != caption)
        SetCaption(next);
}

bool TMdiChild::Key(int key, Qt::KeyboardModifiers modifiers, const platform::TBitmap* picture)
{
    if (key == Qt::Key_Escape) {
        Close();
        return true;
    }
    if (key == Qt::Key_C && (modifiers & Qt::ControlModifier)) {
        if (picture)
            platform::CopyToClipboard(*picture);
        return true;
    }
    return false;
}

void TMdiChild::FormClosed()
{
    if (frame_ && frame_->isVisible())
        frame_->close();
}

void TMdiChild::Activated()
{
    if (!dying_ && !(kind_ && kind_->Dying > 0) && activated_)
        activated_();
}

bool TMdiChild::Release()
{
    QMdiSubWindow* frame = std::exchange(frame_, nullptr);
    if (!frame)
        return false;
    static_cast<TFrame*>(frame)->child_ = nullptr;
    frame->setWidget(nullptr); // out of the subwindow first, so that it does not delete the form
    delete frame;
    return true;
}

TMdiChild::TDestruction::TDestruction(TMdiChild* child) : child_(child)
{
    if (!child_)
        return;
    child_->dying_ = true;
    if (child_->kind_)
        ++child_->kind_->Dying;
}

TMdiChild::TDestruction::~TDestruction()
{
    if (!child_)
        return;
    TKind* kind = child_->kind_;
    QMdiArea* area = child_->area_;
    if (child_->Release() && kind)
        QTimer::singleShot(0, area, [area, kind] {
            auto* frame = dynamic_cast<TFrame*>(area->activeSubWindow());
            if (frame && frame->child_ && frame->child_->kind_ == kind)
                frame->child_->Activated();
        });
    if (kind)
        --kind->Dying;
}
