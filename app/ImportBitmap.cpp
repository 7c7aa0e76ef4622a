/*
 * Lets the user pick a rectangle of a bitmap and its scales, then turns that rectangle into a
 * one-channel surface. SetBitmap shows the picture, sizes the dialog to fit the screen and selects
 * the whole picture. Left-button drags on the image redraw the selection rectangle or, while
 * Calibrate is checked, draw a line. The line's pixel length and the entered distance then set the
 * X and Y scales. After the dialog is accepted, the caller reads GetSelection and ScaleX, ScaleY
 * and ScaleZ and passes them to BitmapSurface, which copies each selected pixel's red component
 * into channel 0.
 */
#include "ImportBitmap.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "components/ZtBufferedImage.h"
#include "components/ZtEdit.h"
#include "data/Surfacedata.h"
#include "platform/core/Messages.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Colors.h"
#include "platform/gui/Numbers.h"
#include "platform/gui/FitTexts.h"
#include "platform/gui/ScreenFit.h"

TRect32 NormalizedSelection(platform::TPoint a, platform::TPoint b)
{
    // Example: a = (30, 5) and b = (10, 20) give left 10, top 5, right 30, bottom 20.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

platform::TPoint PointInPicture(platform::TPoint p, int width, int height)
{
    // The max with 0 keeps clamp's upper bound at least its lower bound, so an empty picture maps
    // every point to (0, 0). Example: (-4, 900) in a 640 × 480 picture gives (0, 479).
    return {std::clamp(p.x, 0, std::max(width - 1, 0)), std::clamp(p.y, 0, std::max(height - 1, 0))};
}

bool CalibrationScale(platform::TPoint from, platform::TPoint to, double distance, double& scale)
{
    const double dx = std::abs(double(to.x) - from.x);
    const double dy = std::abs(double(to.y) - from.y);
    // The coordinates become doubles before subtracting, so the differences cannot overflow int.
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0)
        return false;
    const double s = distance / length;
    // Written as !(s > 0) so that a zero, negative or NaN distance all fail. Example: a line from
    // (0, 0) to (300, 400) is 500 px, so a distance of 1000 nm gives a scale of 2.
    if (!(s > 0))
        return false;
    scale = s;
    return true;
}

std::unique_ptr<TSurfaceData> BitmapSurface(const platform::TBitmap& picture, const TRect32& selection,
                                            double scaleX, double scaleY, double scaleZ,
                                            const std::string& path)
{
    const int width = selection.Right - selection.Left;
    const int height = selection.Bottom - selection.Top;
    // The 65535 limit matches the 16-bit header width and height set below. The other checks
    // reject a selection that reaches outside the picture.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535 || selection.Left < 0 ||
        selection.Top < 0 || selection.Left + width > picture.Width() ||
        selection.Top + height > picture.Height())
        return nullptr;
    auto channel = std::make_unique<TSPMData>(width, height, 0);
    // A null Block means the channel's storage was not obtained, so no surface is built.
    if (!channel->Block)
        return nullptr;
    channel->Header.XStep = static_cast<float>(scaleX);
    channel->Header.YStep = static_cast<float>(scaleY);
    channel->Header.ZScale = static_cast<float>(scaleZ);
    const QImage& image = picture.Image();
    // The pointer from GetData is used only between Lock and Unlock.
    channel->Lock();
    std::int32_t* values = channel->GetData();
    for (int j = 0; j < height; ++j)
        for (int k = 0; k < width; ++k)
            values[std::size_t(j) * width + k] = qRed(image.pixel(selection.Left + k, selection.Top + j));
    // The range and palette are computed only after every value has been written.
    channel->ComputeRange();
    channel->DefaultPalette();
    channel->SourceFile = path;
    channel->Unlock();

    auto data = std::make_unique<TSurfaceData>(path);
    data->Channels[0] = std::move(channel);
    // The entry records the path, channel 0 and ImportedBitmapFormat as the channel's source.
    data->ChannelList.push_back({"Topography", {path, 0, ImportedBitmapFormat}});
    // Channel 0 is marked both available and present.
    data->Available.Include(0);
    data->Present.Include(0);
    // The bounds check above keeps width and height within 16 bits.
    data->Header.Width = static_cast<std::uint16_t>(width);
    data->Header.Height = static_cast<std::uint16_t>(height);
    return data;
}

TFImpBMP::TFImpBMP(QWidget* owner) : QDialog(owner)
{
    setObjectName("FImpBMP");
    setWindowTitle("Import bitmap file");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    // The picture at its own size, scrolled where the dialog cannot hold all of it.
    ScrollBitmap = new QScrollArea(Panel1);
    ScrollBitmap->setObjectName("ScrollBitmap");
    ScrollBitmap->setFrameShape(QFrame::NoFrame);
    ScrollBitmap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The picture is drawn at its own size in this widget, and the scroll area scrolls it.
    ZtImageBitmap = new TZtBufferedImage(ScrollBitmap);
    ZtImageBitmap->setObjectName("ZtImageBitmap");
    ZtImageBitmap->setCursor(Qt::CrossCursor);
    ZtImageBitmap->SetBackDrawMode(bdmSimple);
    ScrollBitmap->setWidget(ZtImageBitmap);
    auto* imageLayout = new QVBoxLayout(Panel1);
    imageLayout->setContentsMargins(1, 1, 1, 1);
    imageLayout->addWidget(ScrollBitmap);

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    // SetBitmap counts this fixed width when it works out the dialog's width.
    Panel2->setFixedWidth(150);
    Label1 = new QLabel("Scale on X direction:", Panel2);
    Label2 = new QLabel("Scale on Y direction:", Panel2);
    Label3 = new QLabel("Scale on Z direction:", Panel2);
    zteScaleX = new TZtEdit(Panel2);
    zteScaleY = new TZtEdit(Panel2);
    zteScaleZ = new TZtEdit(Panel2);
    zteScaleX->setObjectName("zteScaleX");
    zteScaleY->setObjectName("zteScaleY");
    zteScaleZ->setObjectName("zteScaleZ");
    auto* group = new QGroupBox(Panel2);
    sbCalibrate = new QToolButton(group);
    sbCalibrate->setObjectName("sbCalibrate");
    sbCalibrate->setText("Calibrate");
    sbCalibrate->setCheckable(true);
    Label4 = new QLabel("Distance (nm):", group);
    zteDistance = new TZtEdit(group);
    zteDistance->setObjectName("zteDistance");
    // The scale edits take floats with a default of 1; the distance edit takes integers with a
    // default of 1000. These match the fields' initial values.
    for (TZtEdit* e : {zteScaleX, zteScaleY, zteScaleZ}) {
        e->SetTypeValue(tvFloat);
        e->SetDefaultValue("1");
    }
    zteDistance->SetTypeValue(tvDecimal);
    zteDistance->SetDefaultValue("1000");
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(sbCalibrate);
    groupLayout->addWidget(Label4);
    groupLayout->addWidget(zteDistance);
    auto* right = new QVBoxLayout(Panel2);
    for (QWidget* w : {static_cast<QWidget*>(Label1), static_cast<QWidget*>(zteScaleX),
                       static_cast<QWidget*>(Label2), static_cast<QWidget*>(zteScaleY),
                       static_cast<QWidget*>(Label3), static_cast<QWidget*>(zteScaleZ),
                       static_cast<QWidget*>(group)})
        right->addWidget(w);
    right->addStretch();

    BBImport = new QPushButton("&Import", this);
    BBImport->setObjectName("BBImport");
    // Import stays disabled until SetBitmap receives a picture.
    BBImport->setEnabled(false);
    BBCancel = new QPushButton("Cancel", this);
    BBCancel->setObjectName("BBCancel");
    connect(BBImport, &QPushButton::clicked, this, &QDialog::accept);
    connect(BBCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BBImport);
    buttons->addWidget(BBCancel);
    auto* top = new QHBoxLayout;
    top->addWidget(Panel1, 1);
    top->addWidget(Panel2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    ZtImageBitmap->OnMouseDown = [this](QObject*, platform::TMouseButton b, platform::TShiftState, int x, int y) {
        // Any button other than left maps to 1, which the handlers ignore.
        ZtImageBitmapMouseDown(b == platform::mbLeft ? 0 : 1, x, y);
    };
    ZtImageBitmap->OnMouseMove = [this](QObject*, platform::TShiftState, int x, int y) { ZtImageBitmapMouseMove(x, y); };
    ZtImageBitmap->OnMouseUp = [this](QObject*, platform::TMouseButton b, platform::TShiftState, int, int) {
        ZtImageBitmapMouseUp(b == platform::mbLeft ? 0 : 1);
    };
    ZtImageBitmap->OnDrawBuffer = [this](QObject*, platform::TCanvas* canvas) { ZtImageBitmapDrawBuffer(canvas); };
    zteScaleX->OnEnterValue = [this](QObject*) { zteScaleXEnterValue(); };
    zteScaleY->OnEnterValue = [this](QObject*) { zteScaleYEnterValue(); };
    zteScaleZ->OnEnterValue = [this](QObject*) { zteScaleZEnterValue(); };
    zteDistance->OnEnterValue = [this](QObject*) { zteDistanceEnterValue(); };
    connect(sbCalibrate, &QToolButton::clicked, this, &TFImpBMP::sbCalibrateClick);
    ZtImageBitmap->Loaded();
    // FormCreate puts the default texts into the edits and the matching numbers into the fields.
    FormCreate();
    platform::FitTexts(this);
}

namespace {

//! Drops what a layout and the layouts inside it know of their items' sizes.
void InvalidateLayouts(QLayout* layout)
{
    if (!layout)
        return;
    // Descends both into nested layouts and into the layouts of widgets inside them.
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayoutItem* item = layout->itemAt(i)) {
            if (QWidget* widget = item->widget())
                InvalidateLayouts(widget->layout());
            InvalidateLayouts(item->layout());
        }
    }
    // Children are invalidated first, so this layout recomputes from their fresh sizes.
    layout->invalidate();
}

} // namespace

void TFImpBMP::FormCreate()
{
    for (TZtEdit* e : {zteScaleX, zteScaleY, zteScaleZ, zteDistance})
        e->SetText(e->DefaultValue());
    // Matches the distance edit's default text set just above.
    Distance = 1000;
    ScaleX = ScaleY = ScaleZ = 1;
}

void TFImpBMP::SetBitmap(const platform::TBitmap* picture)
{
    // Setting the same picture again leaves the size and selection as they are.
    if (picture == Bitmap)
        return;
    Bitmap = picture;
    // A null picture disables Import and leaves the previous background shown.
    BBImport->setEnabled(picture != nullptr);
    if (!picture)
        return;
    ZtImageBitmap->SetBackground(picture);
    ZtImageBitmap->setFixedSize(picture->Width(), picture->Height());
    // Room for the whole picture, but never more than the screen holds: what the dialog
    // cannot hold of the picture is scrolled.
    // The dialog's least size with the picture's panel at a given least size (the layouts
    // would learn of it only from the event loop).
    const auto leastWith = [this](int width, int height) {
        ScrollBitmap->setMinimumSize(width, height);
        Panel1->updateGeometry();
        InvalidateLayouts(layout());
        return minimumSizeHint();
    };
    // The lambda leaves its minimum size on the scroll area, so the size set by the last call is
    // the one that stays.
    const QSize largest = platform::LargestWindowSize(*this);
    const QSize whole = leastWith(picture->Width(), picture->Height());
    // How far the dialog's least size with the whole picture exceeds the screen. Example: if the
    // picture needs 2200 px of width but only 1900 are available, overX is 300, and the picture
    // panel's minimum shrinks by that much.
    const int overX = std::max(0, whole.width() - largest.width());
    const int overY = std::max(0, whole.height() - largest.height());
    // At least 50 px of the picture stay visible in each direction.
    const QSize least = overX > 0 || overY > 0 ? leastWith(std::max(50, picture->Width() - overX),
                                                           std::max(50, picture->Height() - overY))
                                               : whole;
    // The wanted size is the picture plus the side panel and margins: 4 px across, and the button
    // row plus 15 px down. It is never below the least size and never above the largest.
    resize(
        std::min(std::max(picture->Width() + Panel2->width() + 4, least.width()), largest.width()),
        std::min(std::max(picture->Height() + BBCancel->sizeHint().height() + 15, least.height()),
                 largest.height()));
    SelStart = {0, 0};
    // The selection starts as the whole picture, from the first pixel to the last.
    SelEnd = {picture->Width() - 1, picture->Height() - 1};
    Redraw();
}

TRect32 TFImpBMP::GetSelection() const { return NormalizedSelection(SelStart, SelEnd); }

void TFImpBMP::Redraw() { ZtImageBitmap->update(); }

platform::TPoint TFImpBMP::SelectionPoint(int x, int y) const
{
    // Without a picture, the point is returned unclamped.
    return Bitmap ? PointInPicture({x, y}, Bitmap->Width(), Bitmap->Height()) : platform::TPoint{x, y};
}

void TFImpBMP::ZtImageBitmapMouseDown(int button, int x, int y)
{
    if (button != 0)
        return;
    // Calibration line ends are not clamped to the picture, unlike selection corners.
    if (sbCalibrate->isChecked())
        LineStart = LineEnd = {x, y};
    else
        SelStart = SelEnd = SelectionPoint(x, y);
    Redraw();
    // Dragging is set only for the left button, so other buttons never move the selection.
    Dragging = true;
}

void TFImpBMP::ZtImageBitmapMouseMove(int x, int y)
{
    if (!Dragging)
        return;
    if (sbCalibrate->isChecked()) {
        LineEnd = {x, y};
        // The scales follow the line continuously while it is dragged.
        Calibrate();
    } else {
        SelEnd = SelectionPoint(x, y);
    }
    Redraw();
}

void TFImpBMP::ZtImageBitmapMouseUp(int button)
{
    // Only releasing the left button ends the drag.
    if (button == 0)
        Dragging = false;
}

void TFImpBMP::ZtImageBitmapDrawBuffer(platform::TCanvas* canvas)
{
    canvas->Pen.Color = platform::clRed;
    canvas->Pen.Mode = platform::pmCopy;
    // Five points close the rectangle, with the last point repeating the first.
    const platform::TPoint corners[] = {SelStart, {SelEnd.x, SelStart.y}, SelEnd, {SelStart.x, SelEnd.y}, SelStart};
    canvas->Polyline(corners);
    if (sbCalibrate->isChecked()) {
        canvas->Pen.Color = platform::clYellow;
        canvas->MoveTo(LineStart.x, LineStart.y);
        canvas->LineTo(LineEnd.x, LineEnd.y);
    }
}

void TFImpBMP::sbCalibrateClick()
{
    // The redraw shows or hides the line as the mode changes. Checking the button recomputes the
    // scales from the last line drawn.
    Redraw();
    if (sbCalibrate->isChecked())
        Calibrate();
}

void TFImpBMP::Calibrate()
{
    double scale;
    // A zero-length line, as left by a click without movement, keeps the scales and their edits
    // unchanged.
    if (!CalibrationScale(LineStart, LineEnd, Distance, scale))
        return;
    // X and Y get the same scale; Z is left as it is.
    ScaleX = ScaleY = scale;
    zteScaleX->SetText(QString::fromStdString(platform::FloatToStr(scale)));
    zteScaleY->SetText(QString::fromStdString(platform::FloatToStr(scale)));
}

void TFImpBMP::EnterScale(TZtEdit* edit, double& field)
{
    try {
        // If parsing fails, the field keeps its old value, and the edit shows that value again,
        // selected.
        field = platform::StrToFloat(edit->Text().toStdString());
    } catch (const std::exception&) {
        platform::ShowMessage("Value error!", "Error", platform::MessageIcon::Error);
        edit->SetText(QString::fromStdString(platform::FloatToStr(field)));
        edit->selectAll();
    }
}

void TFImpBMP::zteScaleXEnterValue() { EnterScale(zteScaleX, ScaleX); }
void TFImpBMP::zteScaleYEnterValue() { EnterScale(zteScaleY, ScaleY); }
void TFImpBMP::zteScaleZEnterValue() { EnterScale(zteScaleZ, ScaleZ); }

void TFImpBMP::zteDistanceEnterValue()
{
    try {
        // The distance is an integer. A valid new distance recalibrates from the current line
        // while Calibrate is checked.
        Distance = platform::StrToInt(zteDistance->Text().toStdString());
    } catch (const std::exception&) {
        platform::ShowMessage("Value error!", "Error", platform::MessageIcon::Error);
        zteDistance->SetText(QString::number(Distance));
        zteDistance->selectAll();
        return;
    }
    if (sbCalibrate->isChecked())
        Calibrate();
}
