/*
 * An image control that owns a Background bitmap, and drawing on that bitmap's canvas calls
 * Change. Change repaints at once through PaintNow only when the control is constructed, no update
 * is open, it is loaded with AutoRefresh on or in the designer, and it is not being destroyed.
 * Paint either gives back the control's own canvas and shows Background itself, or copies
 * Background onto the canvas, adds the design frame and fires OnPaint.
 */
#include "ZtImage.h"

using namespace platform;

TZtImage::TZtImage(QWidget* owner) : TZtCustomControl(owner), background_(std::make_unique<TBitmap>())
{
    BindBackground();
    resize(100, 100);
    // Set last, so drawing during construction paints nothing.
    constructed_ = true;
}

TZtImage::~TZtImage()
{
    MarkDestroying();
    // The handler is removed so that drawing during destruction does not call into the dying
    // control.
    background_->Canvas()->OnChange = nullptr;
}

void TZtImage::BindBackground()
{
    background_->Canvas()->OnChange = [this](TCanvas* sender) { Change(sender); };
}

void TZtImage::SetBackground(const TBitmap* value)
{
    background_->Assign(value);
    // The change handler is bound again after Assign, so drawing on the new contents still reaches
    // Change.
    BindBackground();
    update();
}

void TZtImage::SetAutoRefresh(bool value)
{
    if (value == autoRefresh_)
        return;
    autoRefresh_ = value;
    if (value)
        PaintNow();
}

void TZtImage::SetAutoSize(bool value)
{
    if (value == autoSize_)
        return;
    autoSize_ = value;
    AdjustSize();
}

void TZtImage::BeginUpdate()
{
    updateEnabled_ = false;
    ++updateCount_;
}

void TZtImage::EndUpdate()
{
    --updateCount_;
    // With two BeginUpdate calls, only the second EndUpdate repaints; an unmatched EndUpdate also
    // turns repainting back on.
    if (updateCount_ <= 0) {
        updateEnabled_ = true;
        Change(this);
    }
}

void TZtImage::Change(const void*)
{
    if (!constructed_ || !updateEnabled_)
        return;
    if (!(loaded_ && autoRefresh_) && !Designing())
        return;
    if (destroying_)
        return;
    PaintNow();
}

void TZtImage::Loaded()
{
    loaded_ = true;
}

void TZtImage::AdjustSize()
{
    if (!autoSize_)
        return;
    resize(background_->Width(), background_->Height());
}

bool TZtImage::CanAutoSize(int& NewWidth, int& NewHeight)
{
    NewWidth = background_->Width();
    NewHeight = background_->Height();
    return true;
}

void TZtImage::Paint()
{
    // Background is shown itself only when nothing would draw over it and it has exactly the
    // control's size.
    showsBackground_ = !Designing() && !OnPaint && !EraseBackground() && !background_->Empty() &&
                       background_->Width() == width() && background_->Height() == height();
    if (showsBackground_) {
        ReleaseScreen();
        return;
    }
    if (!background_->Empty())
        Canvas()->CopyRect(Rect(0, 0, width(), height()), background_->Canvas(),
                           Rect(0, 0, width(), height()));
    if (Designing())
        DrawDesignFrame();
    TZtCustomControl::Paint();
}

void TZtImage::ScreenWanted() const
{
    showsBackground_ = false;
    if (!background_->Empty())
        Canvas()->CopyRect(Rect(0, 0, width(), height()), background_->Canvas(),
                           Rect(0, 0, width(), height()));
}

QImage TZtImage::ShownImage() const
{
    return showsBackground_ ? background_->Image() : TZtCustomControl::ShownImage();
}

void TZtImage::DrawDesignFrame()
{
    TCanvas* c = Canvas();
    const TPen pen = c->Pen;
    const TBrush brush = c->Brush;
    c->Pen = TPen{clBlack, 1, psDash, pmCopy};
    c->Brush.Style = bsClear;
    c->Rectangle(Rect(0, 0, width(), height()));
    c->Pen = pen;
    c->Brush = brush;
}
