/*
 * Implements the profile window, a cross-section of a step's surface along the segment from
 * (X1,Y1) to (X2,Y2). It is drawn as up to two graphs, each sampled from a channel picked in its
 * combo box, with markers, bookmarks, tilt removal and a coordinates pane. The constructor puts
 * the start point left of the end, builds the widgets and acquires the step's data set. FormCreate
 * then sizes the buffers from the channel grid and fits the segment onto it. Grip ties the segment
 * to a 2D view through callbacks that read, paint and set it. LeaveStep undoes the acquire and the
 * step's registration, both on close and in the destructor.
 */
#include "tools/Profile.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <utility>

#include "views/View2D.h"
#include "data/ObjectSPM.h"
#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/gui/ModalDialogs.h"
#include "platform/gui/Numbers.h"
#include "processing/Profile.h"
#include "processing/ProfileReport.h"
#include "tools/CalibrateLengthForm.h"
#include "tools/Profilestatistic.h"
#include "tools/ToolWidgets.h"
#include "tools/ViewTool.h"
#include "platform/gui/FitTexts.h"

using processing::TSegment;

namespace {

// The designed client size: FormCreate resizes the window to it and sizeHint reports it.
constexpr int ClientWidth0 = 570;
constexpr int ClientHeight0 = 330;
// PanelHeight is the bottom strip's designed height. PaneWidth and PaneHeight size the coordinates
// pane and place its captions and hide button.
constexpr int PanelHeight = 95;
constexpr int PaneWidth = 150;
constexpr int PaneHeight = 90;

} // namespace

// =====================================================================================
// Window life

TProfileForm::TProfileForm(TObjectSPM* step, int channel, int x1, int y1, int x2, int y2,
                           QMdiArea* area)
    : QWidget(nullptr),
      Grip(this, SegmentDrag,
           {[this] { return View(); },
            // Nothing is drawn once the window is being destroyed.
            [this] { return PaneVisible() && !(mdi_ && mdi_->Dying()); },
            [this] { return Segment(); },
            [this] { return std::pair<int, int>(ProfileWidth, ProfileHeight); },
            [this](TViewOverlay& overlay, const processing::TGridMapping& mapping) {
                PaintSegment(overlay, mapping);
            },
            [this](const TSegment& s) {
                // A segment changed through the view is stored, and Update then resamples the
                // enabled graphs and redraws.
                SetSegment(s);
                Update();
            },
            // Another window took the view: the segment went from it, and the pane hides.
            [this] { CoordinatesPanel->hide(); }}),
      step_(step)
{
    setObjectName("ProfileForm");
    // Only the first graph starts enabled; the second graph's colour is set to blue.
    Graphs[0].Enabled = true;
    Graphs[1].Color = platform::clBlue;
    Channel = static_cast<std::int8_t>(channel);
    // The start becomes the point with the smaller x. For example, (200,10)-(50,90) becomes
    // (50,90)-(200,10); x and y are swapped as pairs, so the segment stays the same line.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
    // The edit boxes must exist before ShowCoordinates writes the coordinates into them.
    CreateComponents();
    ShowCoordinates();
    if (step_) {
        DataSet = step_->SurfaceData.get();
        if (DataSet)
            DataSet->Acquire();
        // Fetched after the acquire: a reload replaces the channel objects.
        Graphs[0].Channel = DataSet ? DataSet->Channel(channel) : nullptr;
    }
    // Each graph's swatch is the small image beside its chooser; a click on it activates that
    // graph and a double click picks its colour.
    Graphs[0].Swatch = TopographyImage;
    Graphs[1].Swatch = PhaseImage;

    // The MDI child is created after the widgets and before FormCreate and FitIntoScreenWidth,
    // both of which call mdi_ to fit its frame.
    mdi_ = std::make_unique<TMdiChild>(this, area, [this] { FormActivate(); });
    mdi_->FocusOnShow = false;
    InstallKeyPreview(this, [this](QKeyEvent* e) { return FormKeyDown(e->key(), e->modifiers()); });
    FormCreate();
    platform::FitTexts(this);
    // Runs after FitTexts, so it compares the width the texts made with the room the workspace
    // has.
    FitIntoScreenWidth();
}

TProfileForm::~TProfileForm()
{
    // The destruction guard on mdi_ spans the rest of the destructor, including leaving the step
    // and freeing the buffers.
    const TMdiChild::TDestruction destruction(mdi_.get());
    // A window that was closed has already left its step. step_ and DataSet are null by then, so
    // the data set is not released a second time.
    LeaveStep();
    for (TProfileGraph& graph : Graphs)
        graph.Buffer = {}, graph.TiltedSamples = {};
    for (TProfileGraph& graph : Graphs)
        graph.Bookmarks.reset();
    WorkBitmap.reset();
}

void TProfileForm::LeaveStep()
{
    // Unhooks the view, takes this window out of the step's profile list and active-profile slot,
    // and releases the data set. Because step_ and DataSet end up null, a second call only unhooks
    // the view again.
    HookView(false);
    if (step_) {
        if (step_->ActiveProfile == this)
            step_->ActiveProfile = nullptr;
        auto& list = step_->Profiles;
        // Erase-remove takes out every entry of this window, not only the first.
        list.erase(std::remove(list.begin(), list.end(), static_cast<TStepWindow*>(this)), list.end());
    }
    if (DataSet)
        DataSet->Release();
    DataSet = nullptr;
    step_ = nullptr;
}

void TProfileForm::CreateComponents()
{
    Image = new TZtImage(this);
    Image->setObjectName("Image");
    Image->SetAutoRefresh(true);
    Image->SetEraseBackground(true);
    Image->Loaded();
    Image->OnMouseDown = [this](QObject* s, platform::TMouseButton b, platform::TShiftState sh, int x,
                                int y) { FormMouseDown(s, b, sh, x, y); };
    Image->OnMouseMove = [this](QObject* s, platform::TShiftState sh, int x, int y) {
        FormMouseMove(s, sh, x, y);
    };
    Image->OnMouseUp = [this](QObject* s, platform::TMouseButton b, platform::TShiftState sh, int x,
                              int y) { FormMouseUp(s, b, sh, x, y); };

    // The coordinates pane and its button, at the top right over the picture.
    btCoordinates = new QToolButton(this);
    btCoordinates->setObjectName("btCoordinates");
    btCoordinates->setAutoRaise(true);
    btCoordinates->setText("XY");
    btCoordinates->setIcon(QIcon(QStringLiteral(":/toolbar/coordinates.png")));
    btCoordinates->setToolButtonStyle(Qt::ToolButtonIconOnly);
    btCoordinates->setToolTip("Select coordinates");
    btCoordinates->setFocusPolicy(Qt::NoFocus);
    connect(btCoordinates, &QToolButton::clicked, this, [this] { btCoordinatesClick(); });

    CoordinatesPanel = new QFrame(this);
    CoordinatesPanel->setObjectName("CoordinatesPanel");
    CoordinatesPanel->setFrameShape(QFrame::Panel);
    CoordinatesPanel->setFrameShadow(QFrame::Raised);
    CoordinatesPanel->setAutoFillBackground(true);
    // A caption takes the room up to the next control beside or below it, its text at the top.
    auto label = [this](const char* name, const char* text, QRect room, bool bold = false) {
        auto* l = new QLabel(QString::fromUtf8(text), CoordinatesPanel);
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
    // The captions are fixed rectangles inside the pane; the y captions reach down to the pane's
    // bottom, PaneHeight − 66 = 24 pixels tall.
    Label7 = label("Label7", "Select coordinates:", QRect(5, 3, PaneWidth - 25, 19));
    Label1 = label("Label1", "Start:", QRect(8, 22, 72, 18), true);
    Label2 = label("Label2", "End:", QRect(80, 22, PaneWidth - 80, 18), true);
    Label3 = label("Label3", "x =", QRect(8, 43, 20, 20));
    Label4 = label("Label4", "y =", QRect(8, 66, 20, PaneHeight - 66));
    Label5 = label("Label5", "x =", QRect(80, 43, 20, 20));
    Label6 = label("Label6", "y =", QRect(80, 66, 20, PaneHeight - 66));
    // Makes a 42 × 20 coordinate box. A maxLength of 0 leaves the default, as for x1Edit, while
    // the other three boxes take at most 4 characters. All four boxes share x1Edit's key handlers.
    auto edit = [this](const char* name, int x, int y, int maxLength) {
        auto* e = new TToolEdit(CoordinatesPanel);
        e->setObjectName(name);
        e->setGeometry(x, y, 42, 20);
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        e->OnKeyDown = [this](QObject* s, int& key, Qt::KeyboardModifiers m) { x1EditKeyDown(s, key, m); };
        e->OnKeyPress = [this](QObject* s, char& key) { x1EditKeyPress(s, key); };
        return e;
    };
    x1Edit = edit("x1Edit", 28, 40, 0);
    y1Edit = edit("y1Edit", 28, 63, 4);
    x2Edit = edit("x2Edit", 100, 40, 4);
    y2Edit = edit("y2Edit", 100, 63, 4);
    // Leaving any of the four boxes calls CoordinateExit with that box.
    OnCoordinateBoxesLeft(x1Edit, y1Edit, x2Edit, y2Edit,
                          [this](TToolEdit* box, auto which) { CoordinateExit(box, which); });
    SpeedButton1 = new QToolButton(CoordinatesPanel);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setText("x");
    SpeedButton1->setIcon(QIcon(QStringLiteral(":/toolbar/hidepane.png")));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    SpeedButton1->setToolTip("Hide pane");
    SpeedButton1->setFocusPolicy(Qt::NoFocus);
    SpeedButton1->setGeometry(PaneWidth - 20, 2, 17, 17);
    // The pane's hide button runs btOKClick, the same call FormClose makes first.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { btOKClick(); });

    // The bottom strip.
    Panel = new QFrame(this);
    Panel->setObjectName("Panel");
    // A radio button or a check box of the strip.
    auto box = [this]<class Box>(Box*, const char* name, const char* text, int x, int y, int w) {
        auto* b = new Box(QString::fromUtf8(text), Panel);
        b->setObjectName(name);
        b->setGeometry(x, y, w, 20);
        return b;
    };
    const auto radio = [&](auto... a) { return box(static_cast<QRadioButton*>(nullptr), a...); };
    const auto check = [&](auto... a) { return box(static_cast<QCheckBox*>(nullptr), a...); };
    auto chooser = [this](const char* name, int y) {
        auto* c = new QComboBox(Panel);
        c->setObjectName(name);
        c->setGeometry(38, y, 130, 22);
        // activated fires only on a user's choice, not on setCurrentIndex. Filling or restoring
        // the choosers in code therefore never runs cbFirstGraphChange.
        connect(c, &QComboBox::activated, this, [this, c](int) { cbFirstGraphChange(c); });
        return c;
    };
    auto swatch = [this](const char* name, int y) {
        auto* s = new TZtImage(Panel);
        s->setObjectName(name);
        s->setGeometry(174, y, 36, 15);
        s->Loaded();
        s->OnDblClick = [this](QObject* sender) { PhaseImageDblClick(sender); };
        s->OnMouseUp = [this](QObject* sender, platform::TMouseButton b, platform::TShiftState sh,
                              int x, int y) { PhaseImageMouseUp(sender, b, sh, x, y); };
        return s;
    };
    // The two graph rows sit at y 6 and 33, and the marker and button row at y 64.
    rbActivate1 = radio("rbActivate1", "1:", 6, 6, 32);
    cbFirstGraph = chooser("cbFirstGraph", 5);
    TopographyImage = swatch("TopographyImage", 9);
    cbShowMidLine1 = check("cbShowMidLine1", "&Show middle line", 216, 6, 122);
    cbNormalize1 = check("cbNormalize1", "&Normalize", 340, 6, 90);
    cbEliminateTilt1 = check("cbEliminateTilt1", "&Eiminate tilt", 432, 6, 130);
    rbActivate2 = radio("rbActivate2", "2:", 6, 33, 32);
    cbSecondGraph = chooser("cbSecondGraph", 32);
    PhaseImage = swatch("PhaseImage", 36);
    cbShowMidLine2 = check("cbShowMidLine2", "&Show middle line", 216, 33, 122);
    cbNormalize2 = check("cbNormalize2", "&Normalize", 340, 33, 90);
    cbEliminateTilt2 = check("cbEliminateTilt2", "&Eiminate tilt", 432, 33, 130);
    rbOneMarker = radio("rbOneMarker", "&One marker", 6, 64, 96);
    rbTwoMarkers = radio("rbTwoMarkers", "T&wo markers", 102, 64, 100);
    CBShowMarkersOn2D = check("CBShowMarkersOn2D", "Show on 2D", 202, 64, 86);
    auto button = [this](const char* name, const char* text, int x, int w) {
        auto* b = new QPushButton(QString::fromUtf8(text), Panel);
        b->setObjectName(name);
        b->setGeometry(x, 62, w, 25);
        return b;
    };
    btBookmark = button("btBookmark", "&Bookmark", 290, 70);
    btInfo = button("btInfo", "&Info", 362, 50);
    btnCalibrate = button("btnCalibrate", "Calculate range", 414, 96);
    btClose = button("btClose", "&Close", 512, 54);
    btBookmark->setDefault(true);

    auto* graphs = new QButtonGroup(this);
    graphs->addButton(rbActivate1);
    graphs->addButton(rbActivate2);
    auto* markers = new QButtonGroup(this);
    markers->addButton(rbOneMarker);
    markers->addButton(rbTwoMarkers);
    rbActivate1->setChecked(true);
    // Both graph radios start disabled; cbFirstGraphChange enables a graph's radio once that graph
    // gets a channel.
    rbActivate1->setEnabled(false);
    rbActivate2->setEnabled(false);
    rbOneMarker->setChecked(true);

    connect(rbActivate1, &QRadioButton::clicked, this, [this] { rbActivate1Click(rbActivate1); });
    connect(rbActivate2, &QRadioButton::clicked, this, [this] { rbActivate1Click(rbActivate2); });
    // The normalize and middle-line boxes share one handler that redraws the graphs and relabels
    // bookmarks.
    for (QCheckBox* box : {cbNormalize1, cbShowMidLine1, cbShowMidLine2, cbNormalize2})
        connect(box, &QCheckBox::clicked, this, [this, box] { cbNormalize1Click(box); });
    connect(cbEliminateTilt1, &QCheckBox::clicked, this, [this] { cbEliminateTilt1Click(cbEliminateTilt1); });
    connect(cbEliminateTilt2, &QCheckBox::clicked, this, [this] { cbEliminateTilt1Click(cbEliminateTilt2); });
    connect(rbOneMarker, &QRadioButton::clicked, this, [this] { rbTwoMarkersClick(); });
    connect(rbTwoMarkers, &QRadioButton::clicked, this, [this] { rbTwoMarkersClick(); });
    connect(CBShowMarkersOn2D, &QCheckBox::clicked, this, [this] { CBShowMarkersOn2DClick(); });
    connect(btBookmark, &QPushButton::clicked, this, [this] { btBookmarkClick(); });
    connect(btInfo, &QPushButton::clicked, this, [this] { btInfoClick(); });
    connect(btnCalibrate, &QPushButton::clicked, this, [this] { btnCalibrateClick(); });
    connect(btClose, &QPushButton::clicked, this, [this] { btCloseClick(); });
}

void TProfileForm::PlaceComponents()
{
    const int w = width();
    const int h = height();
    // The strip and the pane keep any room their texts took beyond the designed sizes.
    const int panelHeight = std::max(PanelHeight, Panel->height());
    const QSize pane = CoordinatesPanel->size().expandedTo({PaneWidth, PaneHeight});
    if (PanelArea) {
        // The strip keeps its whole width and scrolls; its area takes the scroll bar's room too.
        const int area = panelHeight + PanelArea->horizontalScrollBar()->sizeHint().height();
        PanelArea->setGeometry(0, std::max(0, h - area), w, area);
        // Inside the area the strip keeps at least its fitted width, so a narrow window scrolls
        // the strip rather than squeezing it.
        Panel->resize(std::max(w, Panel->minimumWidth()), panelHeight);
        Image->setGeometry(0, 0, w, std::max(0, h - area));
    } else {
        Panel->setGeometry(0, std::max(0, h - panelHeight), w, panelHeight);
        Image->setGeometry(0, 0, w, std::max(0, h - panelHeight));
    }
    // The pane is anchored at the top-right corner over the picture and raised so the picture
    // cannot cover it.
    CoordinatesPanel->setGeometry(w - pane.width(), 0, pane.width(), pane.height());
    btCoordinates->setGeometry(w - 26, 2, 24, 22);
    CoordinatesPanel->raise();
}

void TProfileForm::FitIntoScreenWidth()
{
    // A room of 0 or less means no limit is known. A window that already fits, or already scrolls,
    // is left alone.
    const int room = mdi_->LargestFormSize().width();
    if (PanelArea || room <= 0 || width() <= room)
        return;
    // The strip as its texts were fitted: its least width from now on.
    Panel->setMinimumWidth(Panel->width());
    PanelArea = new QScrollArea(this);
    PanelArea->setObjectName("PanelArea");
    PanelArea->setFrameShape(QFrame::NoFrame);
    PanelArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PanelArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PanelArea->setWidget(Panel);
    PanelArea->show();
    // The picture keeps its height: the window grows by the scroll bar. The least width that
    // the strip's fitting gave the window is now the strip's own.
    setMinimumWidth(std::min(minimumWidth(), room));
    // For example, a window 700 wide in a room of 600 becomes 600 wide and one scroll-bar height
    // taller.
    resize(room, height() + PanelArea->horizontalScrollBar()->sizeHint().height());
    PlaceComponents();
    mdi_->FitFrame();
}

QSize TProfileForm::sizeHint() const
{
    return {ClientWidth0, ClientHeight0};
}

void TProfileForm::FormCreate()
{
    // The window takes its designed size before the background bitmap is sized from Image further
    // down.
    resize(ClientWidth0, ClientHeight0);
    PlaceComponents();
    mdi_->FitFrame();

    CurrentChannel = Graphs[0].Channel;
    // Without a channel both sizes are 0, BufferLength is 1, and each buffer holds a single zero.
    ProfileWidth = CurrentChannel ? CurrentChannel->Header.Width : 0;
    ProfileHeight = CurrentChannel ? CurrentChannel->Header.Height : 0;
    // The buffers hold the longer grid side plus one; for example, a 256 × 200 grid gives 257
    // floats.
    BufferLength = std::max(ProfileWidth, ProfileHeight) + 1;
    for (TProfileGraph& graph : Graphs)
        graph.Buffer.assign(std::size_t(BufferLength), 0.f);
    // The segment belongs to the window's channel: a stored segment of another grid is
    // brought onto it.
    const TSegment fitted = processing::FitSegment(Segment(), ProfileWidth, ProfileHeight);
    X1 = fitted.X1;
    Y1 = fitted.Y1;
    X2 = fitted.X2;
    Y2 = fitted.Y2;
    ShowCoordinates();

    FillChoosers();
    // The first chooser is set to the item whose stored 8-bit name equals the channel's name; with
    // no match it keeps its first item.
    if (Graphs[0].Channel)
        for (int i = 0; i < cbFirstGraph->count(); ++i)
            if (cbFirstGraph->itemData(i).toByteArray().toStdString() == Graphs[0].Channel->Name) {
                cbFirstGraph->setCurrentIndex(i);
                break;
            }
    // Index 0 of the second chooser is "None", so graph 2 starts without a channel.
    cbSecondGraph->setCurrentIndex(0);
    MarginLeft = 40;
    MarginBottom = 20;
    StatusHeight = 20;
    TwoMarkers = false;
    // The marker, drag and layout state is reset here, before the canvas and bookmarks are made
    // and graph 1 is drawn.
    DraggingMarker1 = DraggingMarker2 = DraggingBookmark = false;
    Marker1 = Marker2 = 0;

    WorkBitmap = std::make_unique<platform::TBitmap>();
    Image->Background()->SetSize(Image->width(), Image->height());
    // Both graphs' bookmarks draw on the picture's background canvas, so the canvas is fetched
    // before the bookmarks are made.
    Canvas = Image->Background()->Canvas();
    Graphs[0].Bookmarks = std::make_unique<TBookmarks>(0, this, Canvas);
    Graphs[1].Bookmarks = std::make_unique<TBookmarks>(1, this, Canvas);
    // Called directly, since setCurrentIndex above fires no activated signal; this samples graph 1
    // from its channel and draws it.
    cbFirstGraphChange(cbFirstGraph);
    // The drag state is cleared before the segment is drawn on the view.
    SegmentDrag = {};
    DrawSegmentOnView();
}

void TProfileForm::Show()
{
    mdi_->Show();
}

void TProfileForm::Focus()
{
    mdi_->Focus();
}

void TProfileForm::CloseWindow()
{
    mdi_->Close();
}

void TProfileForm::SetCaption(const std::string& caption)
{
    mdi_->SetCaption(caption);
}

void TProfileForm::FormActivate()
{
    // A closed window, or one without a step, does not hook the view again on activation.
    if (closed_ || !step_)
        return;
    HookView(true);
    step_->BuildViewMenu();
}

void TProfileForm::FormClose()
{
    // btOKClick runs while the step and view are still attached; LeaveStep comes after it.
    btOKClick();
    // A closed window is deleted later, by the event loop or with the workspace, when its
    // step may be gone: it lets go of the step, its view and its data set now.
    LeaveStep();
}

void TProfileForm::closeEvent(QCloseEvent* event)
{
    // closed_ lets the closing steps run only once; any later close event is just accepted.
    if (!closed_) {
        closed_ = true;
        FormClose();
        mdi_->FormClosed();
    }
    event->accept();
}

void TProfileForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The components are placed for the new size before FormResize runs.
    PlaceComponents();
    FormResize();
}

bool TProfileForm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    // The key goes to the MDI child together with the picture's background bitmap; the result
    // tells whether the key was taken.
    return mdi_->Key(key, modifiers, Image->Background());
}

void TProfileForm::ShowCoordinates()
{
    x1Edit->SetText(std::to_string(X1));
    y1Edit->SetText(std::to_string(Y1));
    x2Edit->SetText(std::to_string(X2));
    y2Edit->SetText(std::to_string(Y2));
}

void TProfileForm::Update()
{
    ShowCoordinates();
    for (int g = 0; g < 2; ++g) {
        // The bookmarks of both graphs are cleared, a disabled graph's too, while only enabled
        // graphs are resampled.
        Graphs[std::size_t(g)].Bookmarks->ClearAll();
        if (Graphs[std::size_t(g)].Enabled)
            Sample(g);
    }
    // A graph sampled anew has its tilt again: remove it where the box asks for it.
    for (QCheckBox* box : {cbEliminateTilt1, cbEliminateTilt2}) {
        const int g = box == cbEliminateTilt2 ? 1 : 0;
        if (box->isChecked() && Graphs[std::size_t(g)].Enabled)
            ApplyTilt(g, true);
    }
    // The markers are kept within the new point count. For example, with 120 points a marker at
    // 200 moves to 119; with no points every marker goes to 0.
    const int last = std::max(PointCount - 1, 0);
    Marker1 = std::clamp(Marker1, 0, last);
    Marker2 = std::clamp(Marker2, 0, last);
    LastMarker = std::clamp(LastMarker, 0, last);
    Redraw();
}

void TProfileForm::FillChoosers()
{
    QSignalBlocker first(cbFirstGraph), second(cbSecondGraph);
    cbFirstGraph->clear();
    cbSecondGraph->clear();
    // "None" is added even without a data set, so the second chooser is never empty.
    cbSecondGraph->addItem("None", QByteArray());
    if (!DataSet)
        return;
    for (int c = 0; c < ChannelCount; ++c) {
        const TSPMData* channel = DataSet->Channel(c);
        // Only channels present in the set are listed. Each item shows the UTF-8 name and keeps
        // the 8-bit name as its data, which lookups compare.
        if (!channel || !DataSet->Present.Contains(c))
            continue;
        const QString text = QString::fromUtf8(platform::Cp1251ToUtf8(channel->Name).c_str());
        const QByteArray name = QByteArray::fromStdString(channel->Name);
        cbFirstGraph->addItem(text, name);
        cbSecondGraph->addItem(text, name);
    }
}

namespace {

//! The channel that a chooser's current item names, null for "None" or an empty chooser.
TSPMData* ChannelNamedBy(const QComboBox* chooser, const TSurfaceData* data, int* slot = nullptr)
{
    // The lookup uses the item's data, not its text. "None" carries empty data, so it yields null
    // with slot −1.
    const int index = chooser->currentIndex();
    const std::string name =
        index < 0 ? std::string() : chooser->itemData(index).toByteArray().toStdString();
    const int s = (data && !name.empty()) ? data->IndexOfChannel(name) : -1;
    if (slot)
        *slot = s;
    return s < 0 ? nullptr : data->Channel(s);
}

} // namespace
void TProfileForm::RefreshChannels()
{
    // A reload can replace the step's data set; the new set is acquired before the old one is
    // released.
    if (step_ && step_->SurfaceData.get() != DataSet) {
        TSurfaceData* next = step_->SurfaceData.get();
        if (next)
            next->Acquire();
        if (DataSet)
            DataSet->Release();
        DataSet = next;
    }
    // The choices are restored by index, not by name. For example, a second choice at index 3
    // stays at 3 if the new list has at least 4 items, and otherwise falls back to index 0.
    const int first = cbFirstGraph->currentIndex();
    const int second = cbSecondGraph->currentIndex();
    FillChoosers();
    {
        QSignalBlocker b1(cbFirstGraph), b2(cbSecondGraph);
        cbFirstGraph->setCurrentIndex(first >= 0 && first < cbFirstGraph->count() ? first : 0);
        cbSecondGraph->setCurrentIndex(second >= 0 && second < cbSecondGraph->count() ? second : 0);
        // If both choosers now show one channel, the second falls back to "None".
        if (cbFirstGraph->currentText() == cbSecondGraph->currentText())
            cbSecondGraph->setCurrentIndex(0);
    }
    // A graph whose channel has gone is switched off: no pointer to a freed channel stays.
    Graphs[0].Channel = ChannelNamedBy(cbFirstGraph, DataSet);
    Graphs[0].Enabled = Graphs[0].Channel != nullptr;
    // An index below 1 in the second chooser means no channel for graph 2.
    Graphs[1].Channel = cbSecondGraph->currentIndex() < 1 ? nullptr : ChannelNamedBy(cbSecondGraph, DataSet);
    Graphs[1].Enabled = Graphs[1].Channel != nullptr;
    rbActivate1->setEnabled(Graphs[0].Enabled);
    rbActivate2->setEnabled(Graphs[1].Enabled);
    // If the active graph lost its channel while the other graph has one, the other graph becomes
    // active.
    const int other = 1 - ActiveGraph;
    if (!Graphs[std::size_t(ActiveGraph)].Enabled && Graphs[std::size_t(other)].Enabled) {
        ActiveGraph = static_cast<std::int16_t>(other);
        (other ? rbActivate2 : rbActivate1)->setChecked(true);
    }

    if (step_) {
        std::string caption = windowTitle().toUtf8().toStdString();
        // The caption after its last '#' is replaced by the step number; for example, "Profile #3"
        // becomes "Profile #5" for step 5. A caption without '#' stays as it is.
        const auto hash = caption.rfind('#');
        if (hash != std::string::npos) {
            caption = caption.substr(0, hash + 1) + std::to_string(step_->StepNumber);
            SetCaption(caption);
        }
    }
    Update();
}

// =====================================================================================
// Graph controls

void TProfileForm::cbFirstGraphChange(QComboBox* sender)
{
    // The second chooser drives graph index 1, and any other sender drives graph index 0.
    const int g = sender == cbSecondGraph ? 1 : 0;
    int slot = -1;
    TSPMData* channel = ChannelNamedBy(sender, DataSet, &slot);
    // A channel that is found in the set but not present there changes nothing.
    if (slot >= 0 && !(DataSet && DataSet->Present.Contains(slot)))
        return;
    if (cbFirstGraph->currentText() == cbSecondGraph->currentText()) {
        // Both would show one channel: the sender steps to its neighbour.
        const int index = sender->currentIndex();
        // For example, with both choosers at index 2 the sender moves to 1; at index 0 it moves to
        // 1 if the list has that many items.
        const int next = index > 0 ? index - 1 : index + 1;
        if (next < sender->count()) {
            QSignalBlocker block(sender);
            sender->setCurrentIndex(next);
        }
        channel = ChannelNamedBy(sender, DataSet, &slot);
    }
    QRadioButton* own = g ? rbActivate2 : rbActivate1;
    QRadioButton* other = g ? rbActivate1 : rbActivate2;
    QRadioButton* passed = own;
    if (channel) {
        own->setEnabled(true);
        own->setChecked(true);
        Graphs[std::size_t(g)].Channel = channel;
        Sample(g);
        // A graph sampled anew has its tilt again.
        if ((g ? cbEliminateTilt2 : cbEliminateTilt1)->isChecked())
            ApplyTilt(g, true);
        Graphs[std::size_t(g)].Enabled = true;
    } else {
        other->setChecked(true);
        own->setEnabled(false);
        Graphs[std::size_t(g)].Enabled = false;
        passed = other;
    }
    // rbActivate1Click activates the passed graph only if it is enabled, so with both graphs off
    // no graph is activated.
    rbActivate1Click(passed);
    Redraw();
}

void TProfileForm::Activate(int g)
{
    // Inside one BeginUpdate/EndUpdate pair, DrawMarkers runs once before ActiveGraph changes and
    // once after.
    Image->BeginUpdate();
    DrawMarkers();
    ActiveGraph = static_cast<std::int16_t>(g);
    {
        QRadioButton* radio = g ? rbActivate2 : rbActivate1;
        if (!radio->isChecked()) {
            QSignalBlocker block(radio);
            radio->setChecked(true);
        }
    }
    DrawMarkers();
    DrawStatusLine();
    PaintSwatches();
    Image->EndUpdate();
}

void TProfileForm::rbActivate1Click(QRadioButton* sender)
{
    const int g = sender == rbActivate2 ? 1 : 0;
    if (Graphs[std::size_t(g)].Enabled)
        Activate(g);
}

void TProfileForm::PhaseImageDblClick(QObject* sender)
{
    const std::size_t g = sender == PhaseImage ? 1 : 0;
    ColorDialog.Color = Graphs[g].Color;
    if (!platform::ColorDialogs().Run(ColorDialog))
        return;
    // Only the low 24 bits of the chosen colour are kept; for example, 0x80FF0000 becomes
    // 0xFF0000.
    Graphs[g].Color = ColorDialog.Color & 0xFFFFFF;
    Redraw();
    PaintSwatches();
}

void TProfileForm::PhaseImageMouseUp(QObject* sender, platform::TMouseButton, platform::TShiftState,
                                     int, int)
{
    const int g = sender == PhaseImage ? 1 : 0;
    if (!Graphs[std::size_t(g)].Enabled)
        return;
    QRadioButton* radio = g ? rbActivate2 : rbActivate1;
    radio->setChecked(true);
    rbActivate1Click(radio);
}

void TProfileForm::cbNormalize1Click(QCheckBox* sender)
{
    Redraw();
    Graphs[sender == cbNormalize2 ? 1 : 0].Bookmarks->Relabel();
}

void TProfileForm::ApplyTilt(int g, bool on)
{
    const std::size_t k = std::size_t(g);
    // n is the point count held within the buffer length; for example, 300 points in a 257-float
    // buffer give 257.
    const int n = std::clamp(PointCount, 0, BufferLength);
    CurrentBuffer = Graphs[k].Buffer.data();
    if (on) {
        // The samples are copied before tilt removal so that switching it off can restore them
        // exactly. Slope is moved to SavedSlope and then set to 0.
        Graphs[k].TiltedSamples.assign(Graphs[k].Buffer.begin(), Graphs[k].Buffer.begin() + n);
        processing::EliminateTilt(Graphs[k].Buffer.data(), n, Graphs[k].Slope);
        Graphs[k].SavedSlope = Graphs[k].Slope;
        Graphs[k].Slope = 0;
    } else {
        Graphs[k].Slope = Graphs[k].SavedSlope;
        if (int(Graphs[k].TiltedSamples.size()) == n) {
            // The samples exactly as they were before the tilt went.
            std::copy(Graphs[k].TiltedSamples.begin(), Graphs[k].TiltedSamples.end(), Graphs[k].Buffer.begin());
        } else {
            // When no kept copy of the same count exists, the tilt is added back from the saved
            // slope: point i gains i × Slope.
            for (int i = 0; i < n; ++i)
                Graphs[k].Buffer[std::size_t(i)] = static_cast<float>(Graphs[k].Buffer[std::size_t(i)] + i * Graphs[k].Slope);
        }
        Graphs[k].TiltedSamples.clear();
    }
    // Min and Max are recomputed either way, because adding or removing tilt changes the graph's
    // range.
    const processing::TProfileRange range = processing::ProfileRange(Graphs[k].Buffer.data(), n);
    Graphs[k].Min = range.Min;
    Graphs[k].Max = range.Max;
}

void TProfileForm::cbEliminateTilt1Click(QCheckBox* sender)
{
    ApplyTilt(sender == cbEliminateTilt2 ? 1 : 0, sender->isChecked());
    Redraw();
}

void TProfileForm::rbTwoMarkersClick()
{
    SetTwoMarkers(rbTwoMarkers->isChecked());
}

void TProfileForm::SetTwoMarkers(bool on)
{
    Image->BeginUpdate();
    // Marker 2 is drawn once under the old setting and once under the new one, inside one update.
    DrawMarker(2);
    TwoMarkers = on;
    DrawMarker(2);
    Image->EndUpdate();
}

void TProfileForm::btBookmarkClick()
{
    TBookmarks& marks = *Graphs[std::size_t(ActiveGraph)].Bookmarks;
    // Nothing happens without points or when the active graph is off.
    if (PointCount < 1 || !Graphs[std::size_t(ActiveGraph)].Enabled)
        return;
    // The bookmark goes at the last marker position, first kept within the points; for example,
    // 150 with 120 points becomes 119.
    LastMarker = std::clamp(LastMarker, 0, PointCount - 1);
    marks.DrawMark(marks.Add(LastMarker));
}

void TProfileForm::btnCalibrateClick()
{
    const TBookmarks& marks = *Graphs[std::size_t(ActiveGraph)].Bookmarks;
    // At least two bookmarks are needed. Their point indexes and the point count give the fraction
    // that the calibration dialog starts from.
    if (marks.Count() < 2)
        return;
    std::vector<int> indexes;
    for (int i = 0; i < marks.Count(); ++i)
        indexes.push_back(marks.Items(i)->PointIndex);
    TFCalibrateLength dialog(this);
    dialog.Fraction = processing::MarkSpacingFraction(indexes, PointCount);
    platform::ExecModal(dialog);
}

void TProfileForm::btCloseClick()
{
    // Closing hides the pane, which erases the segment from the view once.
    CloseWindow();
}

// =====================================================================================

void TProfileForm::SaveReport(const std::string& path)
{
    WriteProfileReport(this, path);
}

TStepWindow* NewProfileWindow(TObjectSPM* step, QMdiArea* area)
{
    // No window is made without a step, a data set, or the step's current channel.
    if (!step || !step->SurfaceData)
        return nullptr;
    const int channel = step->CurrentChannel();
    if (!step->SurfaceData->Channel(channel))
        return nullptr;
    // The step's stored segment gives the start and end points, and the window is shown before it
    // is returned.
    const TRect32 s = step->ProfileSegment;
    auto* window = new TProfileForm(step, channel, s.Left, s.Top, s.Right, s.Bottom, area);
    window->Show();
    return window;
}
