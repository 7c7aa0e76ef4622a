/*
 * A panel widget that hosts one OpenGL child widget, the surface, and runs its drawing through the
 * owner's OnInit, OnResize and OnPaint handlers. The surface is made on the panel's first Polish
 * event. OnPreInit runs first, then the pixel-format properties are turned into a QSurfaceFormat.
 * The surface passes its initialize, resize and paint calls to SurfaceInit, SurfaceResize and
 * SurfacePaint. With Manual swapping and double buffering it paints into a framebuffer object that
 * SwapBuffers blits onto the widget. Fonts are deleted with the context current whenever that
 * context goes. Captured frames become 24-bit bitmaps for saving and printing, and the panel's
 * mouse events reach the OnMouse handlers.
 */
#include "components/OpenGLPanel.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPrinter>
#include <QVBoxLayout>
#include <cstring>
#include <new>

#include "platform/core/Messages.h"
#include "platform/gui/Bitmap.h"


// An empty platform name and the four named Qt platform plugins count as having no OpenGL widgets;
// every other platform name counts as having them.
bool OpenGLWidgetsSupported()
{
    const QString platform = QGuiApplication::platformName();
    return !platform.isEmpty() && platform != "offscreen" && platform != "minimal" &&
           platform != "linuxfb" && platform != "vnc";
}

//! The OpenGL widget that fills a panel; it forwards its events to the panel. With Manual
//! swapping of a double-buffered context it draws into a back buffer of its own, which the
//! panel's SwapBuffers shows.
class TOpenGLSurface final : public QOpenGLWidget {
public:
    explicit TOpenGLSurface(TOpenGLPanel* panel) : QOpenGLWidget(panel), panel_(panel)
    {
        setObjectName("OpenGLSurface");
        // Mouse events pass through the surface to the panel, whose handlers fire the OnMouse
        // callbacks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // What the widget shows stays until it is drawn over, as a front buffer does.
        setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    }
    ~TOpenGLSurface() override
    {
        // The context goes in the base's destructor: this object must not hear of it then.
        if (QOpenGLContext* own = context())
            disconnect(own, nullptr, this, nullptr);
        // The back framebuffer and the fonts belong to this context, so they are freed while it is
        // current, before the base destructor removes it.
        makeCurrent();
        back_.reset();
        panel_->DeleteFonts();
        doneCurrent();
    }

    // Drawing to a back buffer needs both Manual swapping and a double-buffered format; otherwise
    // paintGL draws straight into the framebuffer the widget shows.
    bool DrawsToBack() const { return panel_->GLSwapBuffers == Manual && panel_->DoubleBuffered(); }

    //! Copies the back buffer into what the widget shows.
    void Present()
    {
        // Nothing happens until paintGL has made a back buffer while a context exists.
        if (!back_ || !context())
            return;
        makeCurrent();
        QOpenGLExtraFunctions* f = context()->extraFunctions();
        f->glBindFramebuffer(GL_READ_FRAMEBUFFER, back_->handle());
        f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, defaultFramebufferObject());
        // Source and target have the same size, so the blit copies pixels one to one and
        // GL_NEAREST does no filtering.
        f->glBlitFramebuffer(0, 0, back_->width(), back_->height(), 0, 0, back_->width(), back_->height(),
                             GL_COLOR_BUFFER_BIT, GL_NEAREST);
        f->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
        doneCurrent();
        // This flag makes the paintGL that update() triggers return at once. With PartialUpdate
        // the blitted picture stays, and OnPaint does not draw over it.
        presenting_ = true;
        update();
    }

protected:
    void initializeGL() override
    {
        // The context can be destroyed while the widget lives on, and initializeGL then runs again
        // for the new context. Here the buffer and the fonts go with the old context, and
        // SurfaceInit builds the fonts again.
        connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
            makeCurrent();
            back_.reset();
            panel_->DeleteFonts();
            doneCurrent();
        });
        panel_->SurfaceInit();
    }
    void resizeGL(int, int) override { panel_->SurfaceResize(); }
    void paintGL() override
    {
        if (presenting_) {
            presenting_ = false;  // the composition of a presented back buffer
            return;
        }
        if (!DrawsToBack()) {
            panel_->SurfacePaint();
            return;
        }
        // Device pixels, at least 1 in each direction. For example, a 300x200 widget at ratio 1.5
        // gives a 450x300 buffer.
        const QSize size(std::max(1, int(width() * devicePixelRatioF())),
                         std::max(1, int(height() * devicePixelRatioF())));
        // The buffer is made again only when its size changes; otherwise the previous frame's
        // buffer is drawn over.
        if (!back_ || back_->size() != size)
            back_ = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::Depth);
        back_->bind();
        panel_->SurfacePaint();
        // The default framebuffer is bound again, so what the widget composes comes from its own
        // framebuffer; the new frame stays hidden until SwapBuffers.
        context()->functions()->glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebufferObject());
    }

private:
    TOpenGLPanel* panel_;
    std::unique_ptr<QOpenGLFramebufferObject> back_;
    // Set by Present and cleared by the next paintGL.
    bool presenting_ = false;
};

TOpenGLPanel::TOpenGLPanel(QWidget* owner) : QWidget(owner)
{
    setObjectName("OpenGLPanel");
    // The layout later holds the surface; zero margins let it fill the panel.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAutoFillBackground(false);
}

TOpenGLPanel::~TOpenGLPanel() { DestroyGLContext(); }

bool TOpenGLPanel::event(QEvent* e)
{
    // The window is made: the owner's last word on the properties, then the context.
    if (e->type() == QEvent::Polish && !created_) {
        created_ = true;
        if (OnPreInit)
            OnPreInit(this);
        if (!CreateGLContext())
            GLMessage("Open GL Context Create Failed");
    }
    return QWidget::event(e);
}

bool TOpenGLPanel::CreateGLContext()
{
    // The descriptor is built from the panel's properties; if it has no QSurfaceFormat match, or
    // the platform has no OpenGL widgets, no surface is made and the failure is reported.
    const PIXELFORMATDESCRIPTOR pfd = PanelDescriptor(PFDFlags, PixelTypeValue, cColorBits, cDepthBits);
    QSurfaceFormat format;
    if (!SurfaceFormatOf(pfd, format)) {
        GLCallFailed("ChoosePixelFormat:");
        return false;
    }
    if (!OpenGLWidgetsSupported()) {
        GLCallFailed("wglRenderingContext:");
        return false;
    }
    // Taken from the requested flags; it decides whether SwapBuffers presents anything.
    doubleBuffered_ = (pfd.dwFlags & PFD_DOUBLEBUFFER) != 0;
    descriptor_ = DescribeFormat(format, pfd.dwFlags);
    // Formats that need a palette fail here when the palette can't be built.
    if ((descriptor_.dwFlags & PFD_NEED_PALETTE) && !ConstructPalette(descriptor_))
        return false;
    // A surface from an earlier call is replaced.
    delete surface_;
    surface_ = new TOpenGLSurface(this);
    // The format is set before the widget is shown, because the widget's context is created with
    // it.
    surface_->setFormat(format);
    layout()->addWidget(surface_);
    return true;
}

void TOpenGLPanel::DestroyGLContext()
{
    // The surface's destructor already deletes the fonts with its context current; DeleteFonts
    // below also runs when there was no surface.
    if (surface_) {
        delete surface_;  // deletes the fonts with its context current, then the context
        surface_ = nullptr;
    }
    DeleteFonts();
    palette_.reset();
}

// QOpenGLWidget::isValid is true only once the widget's context has been created, so this is false
// before the surface is first shown.
bool TOpenGLPanel::HasContext() const { return surface_ && surface_->isValid(); }

QOpenGLContext* TOpenGLPanel::Context() const { return HasContext() ? surface_->context() : nullptr; }

QWidget* TOpenGLPanel::Surface() const { return surface_; }

bool TOpenGLPanel::MakeOpenGLPanelCurrent()
{
    if (!HasContext()) {
        GLCallFailed("wglMakeCurrent:");
        return false;
    }
    surface_->makeCurrent();
    return true;
}

void TOpenGLPanel::MakeOpenGLPanelNotCurrent()
{
    // The context is released only when it is the current one, so another panel's current context
    // is left alone.
    if (surface_ && surface_->context() && QOpenGLContext::currentContext() == surface_->context())
        surface_->doneCurrent();
}

void TOpenGLPanel::SwapBuffers()
{
    // When painting went straight to the widget, there is no back buffer and nothing to present.
    if (surface_ && doubleBuffered_ && surface_->DrawsToBack())
        surface_->Present();
}

bool TOpenGLPanel::PanelShareLists(TOpenGLPanel* other)
{
    // No sharing is set up here: the result is true only when both contexts are valid and already
    // share their lists.
    return other && Context() && other->Context() && QOpenGLContext::areSharing(Context(), other->Context());
}

// -------------------------------------------------------------------------------------
// The surface's events

void TOpenGLPanel::SurfaceInit()
{
    // Without OnInit no font is built.
    if (!OnInit)
        return;
    // Fonts are built before OnInit, so the handler can use them.
    CreateEnabledFonts();
    OnInit(this);
}

void TOpenGLPanel::SurfaceResize()
{
    if (OnResize)
        OnResize(this);
}

void TOpenGLPanel::SurfacePaint()
{
    if (OnPaint)
        OnPaint(this);
}

void TOpenGLPanel::Paint()
{
    // repaint() paints at once, through paintGL and SurfacePaint.
    if (OnPaint && HasContext())
        surface_->repaint();
}

void TOpenGLPanel::Invalidate()
{
    update();
    if (surface_)
        surface_->update();
}

// -------------------------------------------------------------------------------------
// Pictures

void TOpenGLPanel::CapturePicture(platform::TBitmap& bitmap)
{
    // The bitmap gets the panel's size even when there is no context, and keeps the pixels SetSize
    // gave it.
    bitmap.SetPixelFormat(platform::pf24bit);
    bitmap.SetSize(width(), height());
    if (!HasContext() || bitmap.Empty())
        return;
    raise();
    // The framebuffer holds device pixels: at a scale factor other than 1 the whole of it is
    // brought to the panel's size, so that the picture shows the whole view.
    QImage shown = surface_->grabFramebuffer();
    if (shown.size() != QSize(bitmap.Width(), bitmap.Height()) && !shown.isNull())
        shown = shown.scaled(bitmap.Width(), bitmap.Height(), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    // In RGB32 each scan-line pixel is one QRgb, as the loop reads it.
    shown = shown.convertToFormat(QImage::Format_RGB32);
    // Only the overlap is copied, in case scaling left a null or smaller image.
    const int w = std::min(bitmap.Width(), shown.width());
    const int h = std::min(bitmap.Height(), shown.height());
    for (int y = 0; y < h; ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(shown.constScanLine(y));
        std::uint8_t* to = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x) {
            // Each 24-bit row holds blue, green and red bytes. For example, the pixel 0xFF102030
            // is written as 0x30, 0x20, 0x10.
            to[3 * x] = std::uint8_t(qBlue(from[x]));
            to[3 * x + 1] = std::uint8_t(qGreen(from[x]));
            to[3 * x + 2] = std::uint8_t(qRed(from[x]));
        }
    }
}

bool TOpenGLPanel::SaveOpenGLPanelToFile(const std::string& fileName)
{
    platform::TBitmap bitmap;
    CapturePicture(bitmap);
    return bitmap.SaveToFile(fileName);
}

bool TOpenGLPanel::PrintOpenGLPanel(QPrinter* printer)
{
    QImage picture;
    try {
        platform::TBitmap bitmap;
        CapturePicture(bitmap);
        // The copy detaches the image from the bitmap, which goes out of scope with the try block.
        picture = bitmap.Image().copy();
    } catch (const std::bad_alloc&) {
        GLMessage("Print: Malloc Error");
        return false;
    }
    // A null image, like an allocation failure, is reported as a memory error.
    if (picture.isNull()) {
        GLMessage("Print: Malloc Error");
        return false;
    }
    std::unique_ptr<QPrinter> own;
    if (!printer) {
        // With no printer given, a high-resolution one is made and deleted on return.
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    // PrintRectangle works out the target rectangle from PrintScale, the picture's size at
    // PixelsPerInch, and the printer's resolution and page size.
    const TPrintRect r = PrintRectangle(PrintScale, picture.width(), picture.height(), PixelsPerInch,
                                        printer->logicalDpiX(), printer->logicalDpiY(), printer->width(),
                                        printer->height());
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    // drawImage stretches the picture to the rectangle.
    painter.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), picture);
    return painter.end();
}

// -------------------------------------------------------------------------------------
// Mouse

void TOpenGLPanel::mousePressEvent(QMouseEvent* e)
{
    // A press or release reports the button that changed, while a move reports all held buttons;
    // positions are cut to whole pixels. Accepting the event keeps it from reaching the parent.
    if (OnMouseDown)
        OnMouseDown(this, e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
    e->accept();
}

void TOpenGLPanel::mouseMoveEvent(QMouseEvent* e)
{
    if (OnMouseMove)
        OnMouseMove(this, e->buttons(), e->modifiers(), int(e->position().x()), int(e->position().y()));
    e->accept();
}

void TOpenGLPanel::mouseReleaseEvent(QMouseEvent* e)
{
    if (OnMouseUp)
        OnMouseUp(this, e->button(), e->modifiers(), int(e->position().x()), int(e->position().y()));
    e->accept();
}
