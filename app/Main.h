#pragma once
// The program's single main window: an MDI frame with the menus, tool bar and choosers
// through which every document command starts. Main.cpp builds the window and runs its own
// commands; the step-window kinds' commands are ViewCommands, the file commands
// FileCommands, the Process menu ProcessCommands, the "File:" and "Step:" choosers
// StepChoosers, and the documents' and views' host operations MainHosts.cpp.

#include <QMainWindow>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "data/DocumentHost.h"
#include "data/Fileformat.h"
#include "platform/core/Dialogs.h"
#include "views/SavableWindow.h"
#include "views/ViewHost.h"

class QAction;
class QActionGroup;
class QComboBox;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QWidget;
class TObjectFile;
class TObjectSPM;
class TPlugInManager;

//! Message numbers the main window reacts to.
constexpr int WM_USER = 0x0400;
constexpr int FileOpenRequestMessage = 0x83F0;

class TMainForm : public QMainWindow, public IDocumentHost, public IViewHost {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;

    // Fields.
    std::unique_ptr<TPlugInManager> PlugInManager;
    TObjectFile* CurrentFile = nullptr;
    std::string FileVersion;
    std::string BuildNumber;
    //! Steps that plug-ins opened from files (IPlugIn::OpenFile): they belong to the main
    //! window, to no file, and stay until the program ends.
    std::vector<std::unique_ptr<TObjectSPM>> PlugInSteps;

    // Menus.
    QMenu* File1;
    QMenu* DataProc;
    QMenu* Process;
    QMenu* PlugInsMenu;
    QMenu* Window1;
    QMenu* Help1;
    QMenu* ZoomMenu;
    QMenu* FlatteningMenu;
    QAction* Open;
    QAction* Save;
    QAction* DataLinkItem;
    QAction* OptionsMenu;
    QAction* Exit;
    QAction* Create2DMenu;
    QAction* Create3DMenu;
    QAction* ProfileMenu;
    QAction* HeightsDistributionMenu;
    QAction* HistogramMenu;
    QAction* StatisticMenu;
    QAction* ViewLayoutMenu;
    QAction* N100;
    QAction* N200;
    QAction* N400;
    QAction* N800;
    QAction* NormalizeItem;
    QAction* ArithmeticItem;
    QAction* CutMenu;
    QAction* Tile1;
    QAction* Cascade1;
    QAction* ArrangeAll;
    QAction* About1;
    QMenu* PopupMenu2DBtn;

    // Actions.
    QAction* AView2D;
    QAction* AView3D;
    QAction* AProfile;
    QAction* AHeightsDistribution;
    QAction* AAngleAnalysis;
    QAction* ASurfaceInfo;
    QAction* ADataLink;

    // Tool bar and choosers.
    QToolBar* ToolBarFile;
    QToolButton* OpenBtn;
    QToolButton* SaveBtn;
    QToolButton* View2DBtn;
    QToolButton* View3DBtn;
    QToolButton* ProfileBtn;
    QToolButton* HeightsBtn;
    QToolButton* HistogramBtn;
    QToolButton* StatisticBtn;
    QToolButton* SetupSurfaceBtn;
    QToolButton* RectBtn;
    QWidget* ToolPanel;
    QComboBox* cbZoom2D;
    QWidget* Panel1;
    QComboBox* cbObjectFile;
    QToolButton* sbCloseFile;
    QComboBox* cbObjectStep;
    QToolButton* sbCloseStep;
    QDockWidget* Panel2;
    QMdiArea* MdiArea;

    platform::FileDialogRequest OpenDialog;
    platform::FileDialogRequest SaveDialog;

    void ReadVersionInfo();
    void EnableDocumentCommands(bool on);
    //! Registers an opened file in the "File:" chooser and opens its first view.
    void AddFileToList(TObjectFile* file);
    //! Opens an SPM0 or SPM1 file after testing its kind by its first 16-bit word.
    void OpenSPMFile(const std::string& path) override;
    //! Opens the SPM file named by the registry stand-in's "FileName" value.
    void OpenFileFromRegistry();
    //! Opens a file named to the program (on its command line, or by a second start) as
    //! File > Open opens it under "All supported files"; a name of any other extension goes
    //! the SPM road, whose kind test and messages decide.
    void OpenNamedFile(const std::string& path);
    //! Opens named files one after another in the order given, from the event loop (after
    //! the window has been set up); names that come while one is being opened wait for it.
    //! Where more than one of them is missing or cannot be read, those are told of in one box
    //! of each kind (`ShowUnopenedFiles`) once the others have been opened.
    void OpenFilesLater(const std::vector<std::string>& paths);
    //! Opens a file through a format slot (1 SPM1, 0 SPM0, 2 MSS); false when the file
    //! could not be read (nothing is then added).
    bool OpenWithFormat(int formatIndex, const std::string& path);
    //! The opened files, in chooser order.
    std::vector<TObjectFile*> Files() const override;
    //! The current step of the current file, null when none.
    TObjectSPM* CurrentStep() const override;
    //! Closes one step of an opened file as the Close button beside "Step:" does: running
    //! plug-ins hear of it first, and a file's last step closes the file.
    void CloseStep(TObjectSPM* step);
    //! Posts a window message (queued, as from the message loop) to the main window.
    void PostWindowMessage(int message);
    //! Sends a window message (handled at once by the window's own dispatch).
    void SendWindowMessage(int message);
    //! The MDI child windows.
    QMdiArea* Mdi() const { return MdiArea; }

    // IDocumentHost.
    void SetCurrentFile(TObjectFile* file) override;
    void FillStepChooser(TObjectFile* file, const std::vector<std::string>& texts, int selected) override;
    void AppendStepChooser(const std::string& text) override;
    void ClearStepChooser() override;
    int StepChooserIndex() const override;
    void RunLinkDataDialog(TObjectSPM* step) override;
    TStepWindow* CreateChannelView(TObjectSPM* step, int channel) override;
    const TStepWindowKind* StepWindowKind(int kind) const override;
    TStepWindow* CreateStepWindow(TObjectSPM* step, int kind) override;
    TStepWindow* CreateCropTool(TObjectSPM* step) override;
    void BuildViewMenu(TObjectSPM* step, const std::vector<std::pair<std::string, int>>& items,
                       int zoomIndex) override;
    void ShowZoomIndex(int zoomIndex) override;  // IViewHost's too
    void AttachViewLayout(TObjectSPM* step) override;
    void StepDestroyed(TObjectSPM* step) override;

    // IViewHost.
    QWidget* HostWindow() override { return this; }
    void PopUpViewMenu(const QPoint& globalPos) override;
    void HideViewLayoutDock() override;
    void ViewLayoutGone() override;
    void Zoom3DChanged(TObjectSPM* step) override;
    void SetStatisticChecked(bool checked) override;
    TObjectFile* ActiveFile() const override { return CurrentFile; }

public slots:
    void OpenClick();
    void SaveClick();
    void ADataLinkExecute();
    void OptionsMenuClick();
    void ExitClick();
    void ACallNoStepFunction();
    void SetupSurfaceBtnClick();
    void NormalizeItemClick();
    void ArithmeticItemClick();
    void RectBtnClick();
    void FlatteningItemClick();
    void Tile1Click();
    void Cascade1Click();
    void ArrangeAllClick();
    void About1Click();
    void cbObjectFileChange();
    void sbCloseFileClick();
    void sbCloseStepClick();
    void cbObjectStepClick();
    void PlugInItemClick();
    void ReleaseFinishedPlugIn();
    void FormCreate();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void BuildMenus();
    void BuildToolBar();
    void BuildChoosers();
    void CloseFile(TObjectFile* file);
    void ZoomItemClick();
    void ImportBitmap(const std::string& path);
    //! Opens `path` as the open dialog's choice (`OpenDialogChoice`) opens it.
    void OpenAs(TOpenChoice choice, const std::string& path);
    void OpenPendingFiles();
    bool ApplicationEvents1Message(int message);
    void StartFileOpenListener();

    //! A step-window kind's controls, by kind (made from `ViewCommands()`).
    struct TKindControls {
        QAction* Action = nullptr;
        QAction* MenuItem = nullptr;
        QToolButton* Button = nullptr;
    };
    std::vector<TKindControls> kindControls_;
    TObjectFile* stepChooserFile_ = nullptr;  //!< whose StepComboClick the step chooser calls
    TObjectSPM* viewMenuStep_ = nullptr;      //!< the step the view menu and zoom act on
    QActionGroup* zoomGroup_ = nullptr;
    class TOpenRequestServer* listener_ = nullptr;
    std::deque<std::string> pendingFiles_;  //!< named files still to be opened, in order
    bool openingPending_ = false;           //!< a named file is being opened
    bool filling_ = false;
    bool formClosed_ = false;
};

//! The single main window.
extern TMainForm* MainForm;

//! The local socket over which other programs ask the running Morvane to open the file
//! named in the registry stand-in (`OpenRequestSocketPath`, app/OpenRequest.h). A client
//! connects and writes "0x83F0".
std::string FileOpenRequestSocketName();
