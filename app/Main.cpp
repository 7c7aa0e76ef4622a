/*
 * Builds and runs the program's main MDI window. The constructor lays out the menus, tool bar and
 * choosers, then registers file formats, reads the options, scans plug-ins and starts listening
 * for open requests from other programs. Each step-window kind in `ViewCommands()` gets one
 * action, one View menu item and one tool button, kept by index in `kindControls_`. The menu item
 * and button only trigger the action, which opens that kind for the current step. Named files are
 * queued and opened in batches from the event loop. Window messages arrive as
 * `WindowMessageEvent`s through the application-wide event filter or `event()`.
 */
#include "Main.h"

#include <algorithm>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <stdexcept>

#include "About.h"
#include "FileCommands.h"
#include "LinkData.h"
#include "OpenRequest.h"
#include "OptionsForm.h"
#include "PlugInHost.h"
#include "Pluginmanager.h"
#include "StepChoosers.h"
#include "ViewCommands.h"
#include "data/Fileformat.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "data/Options.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/core/Version.h"
#include "platform/gui/MdiKeys.h"
#include "platform/gui/ModalDialogs.h"
#include "platform/gui/QtServices.h"
#include "platform/gui/QuietPictures.h"
#include "pictures/Pictures.h"
#include "tools/Flat.h"
#include "views/ViewLayout.h"

// The single main window, set by the constructor and cleared by the destructor only while it still
// points at that window.
TMainForm* MainForm = nullptr;

std::string FileOpenRequestSocketName() { return OpenRequestSocketPath(); }

namespace {

// The tag goes into the action's data, and slots read it back through `sender()`. It holds the
// view kind, the zoom factor or the flattening method's index. The shortcut is parsed from
// portable text such as "Ctrl+O", and one hint serves as both tool tip and status tip.
QAction* NewAction(QObject* owner, const char* name, const char* caption, const char* shortcut = nullptr,
                   const char* hint = nullptr, int tag = 0)
{
    auto* a = new QAction(QString::fromUtf8(caption), owner);
    a->setObjectName(name);
    if (shortcut)
        a->setShortcut(QKeySequence(QString::fromUtf8(shortcut)));
    if (hint) {
        a->setToolTip(QString::fromUtf8(hint));
        a->setStatusTip(QString::fromUtf8(hint));
    }
    a->setData(tag);
    return a;
}

// Tool buttons show the program's own pictures (pictures/), read straight from the
// resources; their texts are the tool tips.
QToolButton* NewToolButton(QWidget* owner, const char* name, const char* text, const char* hint,
                           const char* picture)
{
    auto* b = new QToolButton(owner);
    b->setObjectName(name);
    b->setText(QString::fromUtf8(text));
    b->setToolTip(QString::fromUtf8(hint));
    b->setAutoRaise(true);
    // The picture name picks the resource file, so "open" loads ":/toolbar/open.png".
    b->setIcon(QIcon(platform::ReadPngPicture(QStringLiteral(":/toolbar/") + QLatin1String(picture) + QStringLiteral(".png"))));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Construction

TMainForm::TMainForm(QWidget* owner) : QMainWindow(owner)
{
    // Both globals point here before anything is built; the destructor clears each only if it
    // still refers to this window.
    MainForm = this;
    SetViewHost(this);
    setObjectName("MainForm");
    MdiArea = new QMdiArea(this);
    MdiArea->setObjectName("MdiArea");
    // With history order, closing the active child activates the one used before it rather than
    // the next in creation order.
    MdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Windows larger than the workspace, or moved past its edge, stay within reach.
    MdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    MdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(MdiArea);
    platform::CloseKeysCloseTheActiveChild(*MdiArea);  // Ctrl+F4 closes the active window
    // Menus must come first: the tool bar gives `View2DBtn` the `PopupMenu2DBtn` menu made here
    // and connects its buttons to the actions in `kindControls_`.
    BuildMenus();
    BuildToolBar();
    BuildChoosers();

    OpenDialog.FileMustExist = true;
    SaveDialog.Save = true;
    SaveDialog.OverwritePrompt = true;
    SaveDialog.Title = "Сохранить как...";

    // The constructor proper.
    ReadVersionInfo();
    // Formats are registered before `DialogFilter` builds the open filter, and options are read
    // before the plug-in scan uses `GlobalOptions.PlugInsDir`.
    RegisterBuiltInFormats();
    InitGlobalOptions(platform::ProgramFolder());
    RemoveLeftoverSwapFiles();
    PlugInManager = std::make_unique<TPlugInManager>(*this);
    PlugInManager->Scan(GlobalOptions.PlugInsDir);
    OpenDialog.Filter = DialogFilter(TFileDialog::Open);

    SetDocumentHost(this);
    // Installed on the application, so `eventFilter` sees window-message events addressed to any
    // object, not only this window.
    qApp->installEventFilter(this);
    StartFileOpenListener();
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Removing the filter first keeps window messages from reaching the window while it is being
    // torn down.
    qApp->removeEventFilter(this);
    // Running plug-ins stop while every document they use still exists.
    PlugInManager.reset();
    // The documents go first, with their windows, while the window still stands.
    const auto files = Files();
    cbObjectFile->clear();
    CurrentFile = nullptr;
    stepChooserFile_ = nullptr;
    viewMenuStep_ = nullptr;
    for (TObjectFile* f : files)
        delete f;
    PlugInSteps.clear();
    SetDocumentHost(nullptr);
    // Formats are cleared only after every document that might use them has gone.
    ClearFileFormats();
    if (MainForm == this)
        MainForm = nullptr;
    if (ViewHost() == this)
        SetViewHost(nullptr);
}

void TMainForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu");
    File1 = bar->addMenu("&File");
    File1->setObjectName("File1");
    DataProc = bar->addMenu("&View");
    DataProc->setObjectName("DataProc");
    Process = bar->addMenu("&Process");
    Process->setObjectName("Process");
    PlugInsMenu = bar->addMenu("&Functions");
    PlugInsMenu->setObjectName("PlugInsMenu");
    // The Functions menu starts hidden.
    PlugInsMenu->menuAction()->setVisible(false);
    Window1 = bar->addMenu("&Windows");
    Window1->setObjectName("Window1");
    Help1 = bar->addMenu("&Help");
    Help1->setObjectName("Help1");

    // Actions of the action list.
    kindControls_.resize(ViewCommands().size());
    for (const TViewCommand& c : ViewCommands()) {
        // The kind is the entry's offset in the table, so the third entry gives 2. That number
        // becomes the action's data, which `ACallNoStepFunction` passes to `OpenWindow`.
        const int kind = int(&c - ViewCommands().data());
        QAction* action = kindControls_[kind].Action =
            NewAction(this, c.ActionName, c.Text, nullptr, c.Hint, kind);
        // The table's member pointer names the window field, such as `AView2D`, that receives this
        // action. Entries with a null pointer fill no field.
        if (c.Action)
            this->*c.Action = action;
        connect(action, &QAction::triggered, this, &TMainForm::ACallNoStepFunction);
    }
    ADataLink = NewAction(this, "ADataLink", "&Data link", "F12");
    connect(ADataLink, &QAction::triggered, this, &TMainForm::ADataLinkExecute);
    // Added to the window as well, so F12 reaches the action through the window.
    addAction(ADataLink);  // its shortcut works while the menu item is hidden in a disabled menu

    Open = NewAction(this, "Open", "&Open...", "Ctrl+O");
    Save = NewAction(this, "Save", "&Save", "Ctrl+S");
    OptionsMenu = NewAction(this, "OptionsMenu", "O&ptions");
    Exit = NewAction(this, "Exit", "&Exit", "Alt+F4");
    File1->addAction(Open);
    File1->addAction(Save);
    DataLinkItem = ADataLink;
    File1->addAction(DataLinkItem);
    File1->addAction(OptionsMenu);
    File1->addSeparator();
    File1->addAction(Exit);
    connect(Open, &QAction::triggered, this, &TMainForm::OpenClick);
    connect(Save, &QAction::triggered, this, &TMainForm::SaveClick);
    connect(OptionsMenu, &QAction::triggered, this, &TMainForm::OptionsMenuClick);
    connect(Exit, &QAction::triggered, this, &TMainForm::ExitClick);

    // The View menu's items act through the actions.
    for (TKindControls& kind : kindControls_) {
        const TViewCommand& c = ViewCommands()[std::size_t(&kind - kindControls_.data())];
        QAction* item = kind.MenuItem = NewAction(this, c.MenuItemName, c.Text);
        if (c.MenuItem)
            this->*c.MenuItem = item;
        // The menu item carries the same kind number and only triggers the action, so one handler
        // serves menu, button and action.
        item->setData(kind.Action->data());
        connect(item, &QAction::triggered, kind.Action, &QAction::trigger);
        DataProc->addAction(item);
    }
    ViewLayoutMenu = NewAction(this, "ViewLayoutMenu", "&View layout");
    DataProc->addAction(ViewLayoutMenu);
    connect(ViewLayoutMenu, &QAction::triggered, this, &TMainForm::SetupSurfaceBtnClick);
    ZoomMenu = DataProc->addMenu("&Zoom");
    ZoomMenu->setObjectName("ZoomMenu");
    zoomGroup_ = new QActionGroup(this);
    // The tag is the zoom factor (1, 2, 4, 8) that `ZoomItemClick` hands to `ZoomClick`;
    // `ShowZoomIndex` instead picks these actions by position 0 to 3. The group is exclusive, so
    // checking one unchecks the rest.
    N100 = NewAction(this, "N100", "100%", nullptr, nullptr, 1);
    N200 = NewAction(this, "N200", "200%", nullptr, nullptr, 2);
    N400 = NewAction(this, "N400", "400%", nullptr, nullptr, 4);
    N800 = NewAction(this, "N800", "800%", nullptr, nullptr, 8);
    for (QAction* a : {N100, N200, N400, N800}) {
        a->setCheckable(true);
        zoomGroup_->addAction(a);
        ZoomMenu->addAction(a);
        connect(a, &QAction::triggered, this, &TMainForm::ZoomItemClick);
    }
    N100->setChecked(true);

    NormalizeItem = NewAction(this, "NormalizeItem", "&Normalize");
    ArithmeticItem = NewAction(this, "ArithmeticItem", "&Arithmetic");
    CutMenu = NewAction(this, "CutMenu", "&Cut");
    Process->addAction(NormalizeItem);
    Process->addAction(ArithmeticItem);
    Process->addAction(CutMenu);
    connect(NormalizeItem, &QAction::triggered, this, &TMainForm::NormalizeItemClick);
    connect(ArithmeticItem, &QAction::triggered, this, &TMainForm::ArithmeticItemClick);
    connect(CutMenu, &QAction::triggered, this, &TMainForm::RectBtnClick);
    FlatteningMenu = Process->addMenu("&Flattening");
    FlatteningMenu->setObjectName("FlatteningMenu");
    for (const TFlatteningMethod& method : FlatteningMethods()) {
        // The action's data is the method's index in `FlatteningMethods()`.
        QAction* a = NewAction(this, method.Command, method.Text, nullptr, nullptr,
                               int(&method - FlatteningMethods().data()));
        FlatteningMenu->addAction(a);
        connect(a, &QAction::triggered, this, &TMainForm::FlatteningItemClick);
    }

    Tile1 = NewAction(this, "Tile1", "&Tile");
    Cascade1 = NewAction(this, "Cascade1", "&Cascade");
    ArrangeAll = NewAction(this, "ArrangeAll", "&Arrange All");
    Window1->addAction(Tile1);
    Window1->addAction(Cascade1);
    Window1->addAction(ArrangeAll);
    connect(Tile1, &QAction::triggered, this, &TMainForm::Tile1Click);
    connect(Cascade1, &QAction::triggered, this, &TMainForm::Cascade1Click);
    connect(ArrangeAll, &QAction::triggered, this, &TMainForm::ArrangeAllClick);
    // The window list of the MDI children follows the fixed items.
    connect(Window1, &QMenu::aboutToShow, this, [this] {
        for (QAction* a : Window1->actions())
            if (a->property("windowListItem").toBool())
                Window1->removeAction(a), delete a;
        const auto windows = MdiArea->subWindowList();
        if (!windows.isEmpty())
            Window1->addSeparator()->setProperty("windowListItem", true);
        int n = 1;
        for (QMdiSubWindow* w : windows) {
            QAction* item = Window1->addAction(QString("&%1 %2").arg(n++).arg(w->windowTitle()));
            item->setProperty("windowListItem", true);
            item->setCheckable(true);
            item->setChecked(w == MdiArea->activeSubWindow());
            connect(item, &QAction::triggered, this, [this, w] { MdiArea->setActiveSubWindow(w); });
        }
    });

    About1 = NewAction(this, "About1", "&About...");
    Help1->addAction(About1);
    connect(About1, &QAction::triggered, this, &TMainForm::About1Click);

    // Starts empty; `BuildViewMenu` fills it with the current step's channels.
    PopupMenu2DBtn = new QMenu(this);
    PopupMenu2DBtn->setObjectName("PopupMenu2DBtn");
}

void TMainForm::BuildToolBar()
{
    ToolBarFile = new QToolBar("ToolBarFile", this);
    addToolBar(ToolBarFile);
    ToolBarFile->setObjectName("ToolBarFile");
    ToolBarFile->setMovable(false);
    RegisterPictures();
    ToolBarFile->setIconSize(QSize(24, 24));
    OpenBtn = NewToolButton(this, "OpenBtn", "Open", "Open", "open");
    SaveBtn = NewToolButton(this, "SaveBtn", "Save", "Save", "save");
    for (TKindControls& kind : kindControls_) {
        const TViewCommand& c = ViewCommands()[std::size_t(&kind - kindControls_.data())];
        // The table's member pointer stores the button in its named field; `View2DBtn`, used just
        // below, is set only through this loop.
        kind.Button = NewToolButton(this, c.ButtonName, c.ButtonText, c.Hint, c.Picture);
        if (c.Button)
            this->*c.Button = kind.Button;
    }
    SetupSurfaceBtn = NewToolButton(this, "SetupSurfaceBtn", "Layout", "View layout", "layout");
    RectBtn = NewToolButton(this, "RectBtn", "Cut", "Cut surface", "cut");
    View2DBtn->setMenu(PopupMenu2DBtn);
    // Clicking the button's face triggers the 2-D action, while its arrow opens the channel menu.
    View2DBtn->setPopupMode(QToolButton::MenuButtonPopup);
    ToolBarFile->addWidget(OpenBtn);
    ToolBarFile->addWidget(SaveBtn);
    for (const TKindControls& kind : kindControls_) {
        ToolBarFile->addWidget(kind.Button);
        connect(kind.Button, &QToolButton::clicked, kind.Action, &QAction::trigger);
    }
    ToolBarFile->addWidget(SetupSurfaceBtn);
    ToolBarFile->addWidget(RectBtn);
    connect(OpenBtn, &QToolButton::clicked, this, &TMainForm::OpenClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TMainForm::SaveClick);
    connect(SetupSurfaceBtn, &QToolButton::clicked, this, &TMainForm::SetupSurfaceBtnClick);
    connect(RectBtn, &QToolButton::clicked, this, &TMainForm::RectBtnClick);
}

void TMainForm::FormCreate()
{
    ReadVersionInfo();
    OpenDialog.FilterIndex = AllSupportedFilesIndex();
    setWindowTitle(QString::fromStdString("Morvane 1.0   build " + BuildNumber));
    // Document commands stay disabled until a file is open.
    EnableDocumentCommands(false);
    CurrentFile = nullptr;
    // The view-layout window, docked at the right edge.
    ViewLayoutForm = new TViewLayoutForm(Panel2);
    Panel2->setWindowTitle("View layout");
    Panel2->setWidget(ViewLayoutForm);
    Panel2->show();
}

void TMainForm::ReadVersionInfo()
{
    // An empty version clears `FileVersion` but leaves `BuildNumber` as it was.
    const std::string version = platform::ProgramFileVersion();
    if (version.empty()) {
        FileVersion.clear();
        return;
    }
    FileVersion = version;
    const auto dot = version.rfind('.');
    // With no dot the whole version string is the build number.
    BuildNumber = dot == std::string::npos ? version : version.substr(dot + 1);
}

void TMainForm::EnableDocumentCommands(bool on)
{
    // Open, Options, Exit and the Windows and Help menus are not touched and stay available
    // without a document.
    for (QToolButton* b : {SaveBtn, SetupSurfaceBtn, RectBtn})
        b->setEnabled(on);
    for (const TKindControls& kind : kindControls_)
        kind.Button->setEnabled(on);
    Save->setEnabled(on);
    DataProc->setEnabled(on);
    // Each menu is disabled along with its menu-bar entry, so the entry greys out and will not
    // open.
    DataProc->menuAction()->setEnabled(on);
    Process->setEnabled(on);
    Process->menuAction()->setEnabled(on);
    PlugInsMenu->setEnabled(on);
    PlugInsMenu->menuAction()->setEnabled(on);
    // Disabling the action also stops its F12 shortcut.
    ADataLink->setEnabled(on);
    sbCloseFile->setEnabled(on);
    sbCloseStep->setEnabled(on);
    cbZoom2D->setEnabled(on);
}

// ---------------------------------------------------------------------------------
// Documents

void TMainForm::OpenFilesLater(const std::vector<std::string>& paths)
{
    // An empty list queues nothing. Otherwise the names are appended and `OpenPendingFiles` is
    // queued to run from the event loop after the current handler returns. A queued call that
    // finds the list empty, or an opening already under way, does nothing.
    if (paths.empty())
        return;
    pendingFiles_.insert(pendingFiles_.end(), paths.begin(), paths.end());
    QMetaObject::invokeMethod(this, &TMainForm::OpenPendingFiles, Qt::QueuedConnection);
}

void TMainForm::OpenPendingFiles()
{
    // Opening may run dialogs, whose loops take later events: the file being opened
    // finishes first, and the loop below then opens what came meanwhile.
    if (openingPending_)
        return;
    openingPending_ = true;
    while (!pendingFiles_.empty()) {
        // The names pending now are one batch; names that come while it opens (its dialogs
        // and boxes run event loops) make the next. Where more than one file of the batch is
        // missing or cannot be read, they are told of in one box of each kind once the others
        // have been opened, however many there are; a single one shows what File > Open shows.
        std::deque<std::string> batch;
        // Swapping takes every pending name and leaves the queue empty for names that arrive
        // during this batch.
        batch.swap(pendingFiles_);
        std::vector<TFileAccess> access;
        for (const std::string& path : batch)
            access.push_back(FileAccess(path));
        // Gathering starts only when more than one file of the batch is unusable. In a batch of
        // five with two missing and one unreadable, the two readable files open first, then one
        // box lists the two missing and another the unreadable one. A lone bad file goes through
        // `OpenNamedFile`, which reports it itself.
        const bool gather =
            std::count_if(access.begin(), access.end(), [](TFileAccess a) { return a != TFileAccess::Readable; }) > 1;
        std::vector<std::string> missing, unreadable;
        for (std::size_t i = 0; i < batch.size(); ++i) {
            const std::string& path = batch[i];
            if (gather && access[i] != TFileAccess::Readable) {
                (access[i] == TFileAccess::Missing ? missing : unreadable).push_back(path);
                continue;
            }
            try {
                OpenNamedFile(path);
            } catch (const std::exception& e) {
                // One file's failure is reported and the loop goes on.
                platform::ShowError(e.what());  // the next files are opened all the same
            }
        }
        if (!missing.empty())
            ShowUnopenedFiles(TFileAccess::Missing, missing);
        if (!unreadable.empty())
            ShowUnopenedFiles(TFileAccess::Unreadable, unreadable);
    }
    openingPending_ = false;
}

void TMainForm::OpenFileFromRegistry()
{
    // Reads the "FileName" value under "SOFTWARE\SPM\Viewer" and opens it as an SPM file.
    OpenSPMFile(platform::ReadRegistryString("SOFTWARE\\SPM\\Viewer", "FileName"));
}

bool TMainForm::ApplicationEvents1Message(int message)
{
    // Returns false for any other message, so the event filter passes the event on.
    if (message != FileOpenRequestMessage)
        return false;
    // The program comes to the front first; whatever happens then, the message is handled.
    raise();
    activateWindow();
    try {
        OpenFileFromRegistry();
    } catch (const std::exception& e) {
        platform::ShowError(e.what());
    }
    return true;
}

void TMainForm::PostWindowMessage(int message) { platform::PostWindowMessage(this, message); }

void TMainForm::SendWindowMessage(int message) { platform::SendWindowMessage(this, message); }

bool TMainForm::eventFilter(QObject* watched, QEvent* e)
{
    // Only events with the Posted flag are tried here. A posted open request is consumed before
    // `event()` sees it, while other messages continue to normal delivery.
    if (e->type() == platform::WindowMessageEvent::EventType()) {
        auto* m = static_cast<platform::WindowMessageEvent*>(e);
        if (m->Posted && ApplicationEvents1Message(m->Message))
            return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

bool TMainForm::event(QEvent* e)
{
    // Every window-message event is consumed here, whatever its number. WM_USER releases a
    // finished plug-in and an open request opens the registry file, without raising the window or
    // catching errors.
    if (e->type() == platform::WindowMessageEvent::EventType()) {
        const int message = static_cast<platform::WindowMessageEvent*>(e)->Message;
        if (message == WM_USER)
            ReleaseFinishedPlugIn();
        else if (message == FileOpenRequestMessage)
            OpenFileFromRegistry();
        return true;
    }
    return QMainWindow::event(e);
}

void TMainForm::StartFileOpenListener()
{
    // The first callback turns a client's open request into a posted `FileOpenRequestMessage`. The
    // second receives file names, brings the window forward and queues them.
    listener_ = new TOpenRequestServer(
        this, [this] { PostWindowMessage(FileOpenRequestMessage); },
        [this](const std::vector<std::string>& names) {
            raise();
            activateWindow();
            OpenFilesLater(names);
        });
    listener_->Listen(QString::fromStdString(FileOpenRequestSocketName()));
}

void TMainForm::ADataLinkExecute()
{
    // Nothing happens without a current step that has surface data.
    TObjectSPM* step = CurrentStep();
    if (!step || !step->SurfaceData)
        return;
    // The dialog works on the step's channels: the data set is held while it runs.
    TSurfaceData* data = step->SurfaceData.get();
    // The `Release` at the end matches this `Acquire`, and the dialog runs only while the data is
    // not swapped out.
    data->Acquire();
    if (!data->SwappedOut) {
        TLinkDataForm dialog(this, data);
        if (platform::ExecModal(dialog) == QDialog::Accepted) {
            // After acceptance, phase is available only when channel 2 is both listed in `Present`
            // and actually returned by `Channel(2)`.
            step->ViewSettings.PhaseAvailable = data->Present.Contains(2) && data->Channel(2);
            step->BuildViewMenu();
            step->UpdateAll();
            if (PlugInManager)
                PlugInManager->DataChanged(step);
        }
        // Failures are shown whether the dialog was accepted or cancelled.
        dialog.ShowFailures();
    }
    data->Release();
}

void TMainForm::OptionsMenuClick()
{
    TOptionsForm dialog(this);
    platform::ExecKeepingFocus(dialog);
}

void TMainForm::ExitClick() { close(); }

// The sender's data is the kind number set in `BuildMenus`; without a current step, or when not
// called from an action, nothing opens.
void TMainForm::ACallNoStepFunction()
{
    auto* action = qobject_cast<QAction*>(sender());
    if (TObjectSPM* step = CurrentStep(); step && action)
        step->OpenWindow(action->data().toInt());
}

void TMainForm::SetupSurfaceBtnClick()
{
    // The dock is shown only when it holds a widget.
    if (Panel2->widget())
        Panel2->show();
    if (ViewLayoutForm)
        ViewLayoutForm->show();
}

void TMainForm::Tile1Click() { MdiArea->tileSubWindows(); }

void TMainForm::Cascade1Click() { MdiArea->cascadeSubWindows(); }

// Only minimised children move, left to right with no wrapping. Two 160-pixel-wide ones, 30 high,
// in a 600-pixel-high viewport go to (0,570) and (160,570).
void TMainForm::ArrangeAllClick()
{
    // Minimised children line up along the bottom edge.
    int x = 0;
    for (QMdiSubWindow* w : MdiArea->subWindowList())
        if (w->isMinimized()) {
            w->move(x, MdiArea->viewport()->height() - w->height());
            x += w->width();
        }
}

void TMainForm::About1Click()
{
    TAboutForm about(this);
    about.VersionLabel->setText(QString::fromStdString(FileVersion));
    platform::ExecKeepingFocus(about);
}

void TMainForm::PlugInItemClick()
{
    auto* item = qobject_cast<QAction*>(sender());
    // The item's data is the plug-in index that `Start` receives.
    if (item && PlugInManager)
        PlugInManager->Start(item->data().toInt());
}

void TMainForm::ReleaseFinishedPlugIn()
{
    // Runs when WM_USER arrives, removing plug-ins the manager holds as pending.
    if (PlugInManager)
        PlugInManager->RemovePending();
}

void TMainForm::closeEvent(QCloseEvent* e)
{
    // Running plug-ins are stopped while every document still exists.
    PlugInManager.reset();
    formClosed_ = true;
    QMainWindow::closeEvent(e);
}
