/*
 * Checks the main window end to end. It covers the state of the commands with and without a
 * document, the tool bar pictures, opening each format and refusing bad files, and the names and
 * entries the save dialog offers. It also covers closing steps and files, open requests from other
 * programs through a local socket or window messages, and the removal of swap files at start.
 * Every test uses the MainWindowTest fixture, whose queued dialog answers and recorded message
 * boxes let the window run without a user. The two helpers test a group of commands as all on or
 * all off.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/AppFixture.h"
#include "data/DataFixtures.h"
#include "data/Fileformat.h"
#include "data/ObjectFile.h"
#include "data/Options.h"
#include "platform/core/Files.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/QtServices.h"
#include "support/DialogEntries.h"
#include "support/TestSupport.h"

using appfixture::MainWindowTest;
using namespace datafixtures;
using appfixture::WriteScan;
using appfixture::Items;

namespace {

// True when the commands that need only an open document are all enabled. View 3D, profile,
// heights, histogram, statistics, layout, close-step and plug-ins are not part of this check.
bool DocumentCommandsEnabled(const TMainForm& m)
{
    return m.SaveBtn->isEnabled() && m.View2DBtn->isEnabled() && m.RectBtn->isEnabled() &&
           m.Save->isEnabled() && m.DataProc->isEnabled() && m.Process->isEnabled() &&
           m.ADataLink->isEnabled() && m.sbCloseFile->isEnabled() && m.cbZoom2D->isEnabled();
}

// The stricter check: each document command, including those left out above, must be disabled.
bool DocumentCommandsDisabled(const TMainForm& m)
{
    return !m.SaveBtn->isEnabled() && !m.View2DBtn->isEnabled() && !m.View3DBtn->isEnabled() &&
           !m.ProfileBtn->isEnabled() && !m.HistogramBtn->isEnabled() && !m.StatisticBtn->isEnabled() &&
           !m.SetupSurfaceBtn->isEnabled() && !m.RectBtn->isEnabled() && !m.HeightsBtn->isEnabled() &&
           !m.Save->isEnabled() && !m.DataProc->isEnabled() && !m.Process->isEnabled() &&
           !m.PlugInsMenu->isEnabled() && !m.ADataLink->isEnabled() && !m.sbCloseFile->isEnabled() &&
           !m.sbCloseStep->isEnabled() && !m.cbZoom2D->isEnabled();
}

}  // namespace

TEST_F(MainWindowTest, StartsWithItsCaptionFiltersAndNoDocument)
{
    // Both the caption and FileVersion end in BuildNumber, which must not be empty.
    EXPECT_EQ(main->windowTitle().toStdString(), "Morvane 1.0   build " + main->BuildNumber);
    EXPECT_FALSE(main->BuildNumber.empty());
    EXPECT_EQ(main->FileVersion, "1.0.0." + main->BuildNumber);
    EXPECT_TRUE(DocumentCommandsDisabled(*main));
    EXPECT_FALSE(main->PlugInsMenu->menuAction()->isVisible());
    EXPECT_EQ(main->CurrentFile, nullptr);
    EXPECT_EQ(main->OpenDialog.Filter, DialogFilter(TFileDialog::Open));
    EXPECT_EQ(main->OpenDialog.FilterIndex, AllSupportedFilesIndex());
    EXPECT_EQ(FileFormatCount, FirstPlugInFormat);  // the built-in formats alone
    EXPECT_EQ(main->Open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(main->ADataLink->shortcut(), QKeySequence("F12"));
    EXPECT_EQ(main->findChild<QAction*>("FlatteningParaboloidItem")->text(), "Paraboloi&d");
    EXPECT_EQ(main->RectBtn->toolTip(), "Cut surface");
    EXPECT_EQ(main->StatisticBtn->toolTip(), "SPM info");
    EXPECT_TRUE(main->N100->isChecked());
    // The 2-D zoom box offers four doublings starting from 100%.
    EXPECT_EQ(Items(main->cbZoom2D), (std::vector<std::string>{"100%", "200%", "400%", "800%"}));
}

// Every tool button shows a picture of its own from the program's resources, with its text
// as the tool tip; the list below holds every button of the tool bar.
TEST_F(MainWindowTest, ToolButtonsShowTheirOwnPicturesWithTheirTextsAsTips)
{
    const struct {
        QToolButton* Button;
        const char* Tip;
    } buttons[] = {
        {main->OpenBtn, "Open"},
        {main->SaveBtn, "Save"},
        {main->View2DBtn, "View 2D"},
        {main->View3DBtn, "View 3D"},
        {main->ProfileBtn, "View profile"},
        {main->HeightsBtn, "Height distribution"},
        {main->HistogramBtn, "Angle analysis"},
        {main->StatisticBtn, "SPM info"},
        {main->SetupSurfaceBtn, "View layout"},
        {main->RectBtn, "Cut surface"},
    };
    // Each button on the bar, apart from Qt's own buttons named with qt_, must be in the list, so
    // a new button without an entry makes the test fail.
    for (const QToolButton* button : main->ToolBarFile->findChildren<QToolButton*>()) {
        if (!button->objectName().startsWith("qt_")) {  // the bar's own extension button
            EXPECT_TRUE(std::any_of(std::begin(buttons), std::end(buttons),
                                    [&](const auto& b) { return b.Button == button; }))
                << button->objectName().toStdString() << " is missing from the list";
        }
    }
    std::vector<QImage> pictures;
    for (const auto& b : buttons) {
        EXPECT_EQ(b.Button->toolTip().toStdString(), b.Tip);
        EXPECT_EQ(b.Button->toolButtonStyle(), Qt::ToolButtonIconOnly) << b.Tip;
        // The icon is drawn at 24 × 24. More than 48 of its 576 pixels must be visible, and no two
        // buttons may give equal images.
        const QImage picture = b.Button->icon().pixmap(QSize(24, 24)).toImage();
        ASSERT_EQ(picture.size(), QSize(24, 24)) << b.Tip;
        int drawn = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                drawn += qAlpha(picture.pixel(x, y)) > 0 ? 1 : 0;
        EXPECT_GT(drawn, 48) << b.Tip; // a picture, not an empty square
        for (const QImage& other : pictures)
            EXPECT_NE(picture, other) << b.Tip;
        pictures.push_back(picture);
    }
}

TEST_F(MainWindowTest, OpensAnSpm1FileAndSavesItStepAsSpm1AndSpm0)
{
    // Slot 1 writes an SPM1 scan carrying the note that the file box then shows after the name.
    const std::string path = WriteScan(dir, "scan.spm", 1, "the note");
    dialogs.Choose(path, testsupport::OpenEntryFor(".spm"));
    main->OpenClick();
    ASSERT_NE(main->CurrentFile, nullptr);
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(Items(main->cbObjectFile), std::vector<std::string>{"scan.spm - the note"});
    EXPECT_EQ(Items(main->cbObjectStep), std::vector<std::string>{"1. Load"});
    EXPECT_TRUE(DocumentCommandsEnabled(*main));
    EXPECT_FALSE(main->PlugInsMenu->menuAction()->isVisible());  // enabling does not show it
    EXPECT_EQ(main->PopupMenu2DBtn->actions().size(), 2);
    TObjectSPM* step = main->CurrentStep();
    ASSERT_TRUE(step);
    ASSERT_TRUE(step->CurrentView);  // the first channel's view holds the data set now
    // One lock is held by the first channel's view.
    EXPECT_EQ(step->SurfaceData->LockCount, 1);
    EXPECT_FALSE(step->SurfaceData->SwappedOut);

    // Save as SPM1 and as SPM0 (the channel of no view: channel 0).
    const std::string saveFilter = DialogFilter(TFileDialog::Save);
    // out1 is typed without an extension under the SPM1 entry, and the dialog adds .spm, which is
    // why out1.spm is read below.
    dialogs.Choose(dir.File("out1"), testsupport::FilterEntryNamed(saveFilter, "SPM file 2001 (*.spm)"));
    main->SaveClick();
    dialogs.Choose(dir.File("out0.bmp"), testsupport::FilterEntryNamed(saveFilter, "SPM file (*.spm)"));
    main->SaveClick();
    // There are three requests: the open and the two saves, so requests[1] is the first save.
    const auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].Title, "Сохранить как...");
    // The active child is a 2-D view: its picture is offered too.
    EXPECT_EQ(requests[1].Filter, saveFilter + "|Bitmap file (*.bmp)|*.bmp");
    EXPECT_EQ(requests[1].FilterIndex, testsupport::SavePictureEntry());
    EXPECT_EQ(requests[1].FileName, "scan.bmp"); // the bitmap entry's extension
    EXPECT_TRUE(requests[1].OverwritePrompt);

    // The reference files are saved directly, between Acquire and Release; the window's two saves
    // must match their bytes.
    step->SurfaceData->Acquire();
    ChannelSet all = step->SurfaceData->Present;
    ASSERT_EQ(SaveWithFormat(FileFormats[1].get(), dir.File("ref1.spm"), step->SurfaceData.get(), &all), fmtOk);
    ChannelSet zero{0};
    ASSERT_EQ(SaveWithFormat(FileFormats[0].get(), dir.File("ref0.spm"), step->SurfaceData.get(), &zero), fmtOk);
    step->SurfaceData->Release();
    EXPECT_EQ(testsupport::ReadBytes(dir.File("out1.spm")), testsupport::ReadBytes(dir.File("ref1.spm")));
    // The SPM entry writes SPM0 whatever the typed extension says.
    EXPECT_EQ(testsupport::ReadBytes(dir.File("out0.bmp")), testsupport::ReadBytes(dir.File("ref0.spm")));
    EXPECT_TRUE(messages.Texts().empty());
}

// Save offers the file's own name with the extension of the entry it preselects, whichever
// way it is asked for: accepting the defaults puts the 2-D view's picture into scan.bmp and
// the reports into scan.txt beside the scan, which stays as it was. With no entry of the
// window's own the SPM entries offer scan.spm.
TEST_F(MainWindowTest, AcceptingSavesDefaultsNeverWritesAPictureOrAReportIntoTheScan)
{
    const std::string path = WriteScan(dir, "scan.spm", 1);
    const auto scan = testsupport::ReadBytes(path);
    dialogs.Choose(path, testsupport::OpenEntryFor(".spm"));
    main->OpenClick();
    ASSERT_TRUE(main->CurrentStep());
    // The window is made active so that Ctrl+S reaches its active child, the 2-D view.
    QApplication::setActiveWindow(main.get());

    // AcceptIn accepts the next dialog's defaults inside the scratch folder.
    dialogs.AcceptIn(dir.Path());
    QTest::keyClick(main->MdiArea->activeSubWindow()->widget(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Requests().size(), 2u) << "Ctrl+S runs the save dialog";
    main->AProfile->trigger();
    dialogs.AcceptIn(dir.Path());
    QTest::mouseClick(main->SaveBtn, Qt::LeftButton);
    main->ASurfaceInfo->trigger();
    dialogs.AcceptIn(dir.Path());
    main->Save->trigger();
    // Once every child is closed, the last Save has no entry of its own window; it is cancelled,
    // so nothing is written.
    main->MdiArea->closeAllSubWindows();
    QApplication::processEvents();
    dialogs.Cancel();
    main->Save->trigger();

    const auto requests = dialogs.Requests();
    ASSERT_EQ(requests.size(), 5u);
    // The last Save, with no window's entry, keeps the index of the one before, past its entries.
    const std::vector<std::pair<std::string, int>> offered{{"scan.bmp", testsupport::SavePictureEntry()},
                                                           {"scan.txt", testsupport::SaveReportEntry(true)},
                                                           {"scan.txt", testsupport::SaveReportEntry(false)},
                                                           {"scan.spm", testsupport::SaveReportEntry(false)}};
    // Requests are offset by one because requests[0] is the open.
    for (std::size_t i = 0; i < offered.size(); ++i) {
        EXPECT_EQ(requests[i + 1].FileName, offered[i].first) << i;
        EXPECT_EQ(requests[i + 1].FilterIndex, offered[i].second) << i;
    }
    // The dialog adds each entry's own extension to a name typed without one.
    std::vector<std::string> extensions;
    DialogFilter(TFileDialog::Save, &extensions);
    extensions.insert(extensions.end(), {".bmp", ".txt"});
    EXPECT_EQ(requests[2].FilterExtensions, extensions);

    // The scan's bytes are unchanged, scan.bmp loads as a bitmap, and scan.txt holds both the
    // profile report and the information report.
    EXPECT_EQ(testsupport::ReadBytes(path), scan);
    platform::TBitmap picture;
    EXPECT_TRUE(picture.LoadFromFile(dir.File("scan.bmp")));
    const auto bytes = testsupport::ReadBytes(dir.File("scan.txt"));
    const std::string reports(bytes.begin(), bytes.end());
    EXPECT_NE(reports.find("\n Profile  [0;0] - [7;5] of file  scan.spm ()"), std::string::npos)
        << reports;
    EXPECT_NE(reports.find("\n Information  -  scan.spm"), std::string::npos) << reports;
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(MainWindowTest, OpensMssAndSpm0FilesByTheirExtensionUnderAllSupportedFiles)
{
    // Height 2 goes at offset 4 and width 3 at offset 6, followed by 12 words, which are two
    // matrices of 2 × 3.
    std::vector<std::uint8_t> mss(232, 0);
    mss[4] = 2;
    mss[6] = 3;
    for (int i = 0; i < 12; ++i)
        testsupport::Put<std::uint16_t>(mss, static_cast<std::uint16_t>(i));
    testsupport::WriteBytes(dir.File("a.afm"), mss);
    // The upper-case name still opens under all supported files.
    const std::string spm0 = WriteScan(dir, "SCAN.SPM", 0);
    testsupport::WriteBytes(dir.File("scan.txt"), {0, 0});
    dialogs.Choose(dir.File("a.afm"), AllSupportedFilesIndex());
    dialogs.Choose(spm0, AllSupportedFilesIndex());
    dialogs.Choose(dir.File("scan.txt"), AllSupportedFilesIndex());
    main->OpenClick();
    main->OpenClick();
    main->OpenClick();  // an unknown extension does nothing
    EXPECT_EQ(Items(main->cbObjectFile), (std::vector<std::string>{"a.afm", "SCAN.SPM"}));
    // The file opened last becomes the current one.
    EXPECT_EQ(main->CurrentFile->Path, spm0);
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(Items(main->cbObjectStep), std::vector<std::string>{"1. Load"});
}

TEST_F(MainWindowTest, RefusesSpmFilesThatCannotBeOpened)
{
    struct Case { const char* name; std::vector<std::uint8_t> bytes; std::vector<std::string> texts; const char* caption; };
    const Case cases[] = {
        {"missing.spm", {}, {"File not found"}, "Error load file"},
        {"empty.spm", {}, {"Error read file"}, "Error"},
        {"one.spm", {0}, {"Error read file"}, "Error"},
        {"two.spm", {2, 0, 0, 0}, {"Error format file"}, "Error"},
        {"big.spm", {0, 1}, {"Error format file"}, "Error"},
        {"bad1.spm", {1, 0, 0}, {"Error read file", "ошибка чтения"}, "Error"},
    };
    for (const Case& c : cases) {
        messages.Clear();
        // missing.spm is the one case never written, which is why its caption is Error load file
        // while the others show Error.
        if (std::string(c.name) != "missing.spm")
            testsupport::WriteBytes(dir.File(c.name), c.bytes);
        // OpenSPMFile is called directly, without the open dialog.
        main->OpenSPMFile(dir.File(c.name));
        EXPECT_EQ(messages.Texts(), c.texts) << c.name;
        if (!messages.Recorded().empty()) {
            EXPECT_EQ(messages.Recorded()[0].Caption, c.caption) << c.name;
        }
        // Each refusal leaves no file open and all document commands disabled.
        EXPECT_EQ(main->cbObjectFile->count(), 0) << c.name;
        EXPECT_TRUE(DocumentCommandsDisabled(*main)) << c.name;
    }
}

TEST_F(MainWindowTest, ClosingTheOnlyStepClosesTheFileAndTheOtherFileBecomesCurrent)
{
    dialogs.Choose(WriteScan(dir, "a.spm", 1), testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(WriteScan(dir, "b.spm", 1), testsupport::OpenEntryFor(".spm"));
    main->OpenClick();
    main->OpenClick();
    ASSERT_EQ(main->cbObjectFile->count(), 2);
    // b.spm is made current before its only step is closed.
    main->cbObjectFile->setCurrentIndex(1);
    main->sbCloseStepClick();  // b has one step: the file goes
    EXPECT_EQ(Items(main->cbObjectFile), std::vector<std::string>{"a.spm"});
    ASSERT_NE(main->CurrentFile, nullptr);
    EXPECT_EQ(main->CurrentFile->Path, dir.File("a.spm"));
    EXPECT_EQ(Items(main->cbObjectStep), std::vector<std::string>{"1. Load"});
    EXPECT_TRUE(DocumentCommandsEnabled(*main));
    main->sbCloseFileClick();
    EXPECT_EQ(main->CurrentFile, nullptr);
    EXPECT_EQ(main->cbObjectFile->count(), 0);
    EXPECT_TRUE(DocumentCommandsDisabled(*main));
    EXPECT_TRUE(main->PopupMenu2DBtn->actions().isEmpty());  // nothing bound to a closed step
}

TEST_F(MainWindowTest, ClosingAStepOfSeveralKeepsTheFile)
{
    dialogs.Choose(WriteScan(dir, "a.spm", 1), testsupport::OpenEntryFor(".spm"));
    main->OpenClick();
    // The loaded step's data set is acquired around AddStep, and each step's set is released once
    // afterwards.
    main->CurrentFile->CurrentStep->SurfaceData->Acquire();
    TObjectSPM* copy = main->CurrentFile->AddStep("Copy");
    ASSERT_TRUE(copy);
    copy->SurfaceData->Release();
    main->CurrentFile->Steps[0].Step->SurfaceData->Release();
    EXPECT_EQ(Items(main->cbObjectStep), (std::vector<std::string>{"1. Load", "2. Copy"}));
    // Closing the second step leaves one step, and the remaining step becomes current.
    main->cbObjectStep->setCurrentIndex(1);
    main->sbCloseStepClick();
    EXPECT_EQ(Items(main->cbObjectStep), std::vector<std::string>{"1. Load"});
    ASSERT_EQ(main->CurrentFile->Steps.size(), 1u);
    EXPECT_EQ(main->CurrentFile->CurrentStep, main->CurrentFile->Steps[0].Step.get());
}

TEST_F(MainWindowTest, AnotherProgramsOpenRequestOpensTheFileNamedInTheSettingsStore)
{
    const std::string path = WriteScan(dir, "remote.spm", 1);
    // The request carries no path; the window reads it from this value in the settings store.
    ASSERT_TRUE(platform::WriteRegistryString("SOFTWARE\\SPM\\Viewer", "FileName", path));
    QLocalSocket client;
    client.connectToServer(QString::fromStdString(FileOpenRequestSocketName()));
    ASSERT_TRUE(client.waitForConnected(2000));
    // The request line is written and flushed, then the loop waits up to 100 × 20 ms for the
    // window to open the file.
    client.write("0x83F0\n");
    client.flush();
    for (int i = 0; i < 100 && main->cbObjectFile->count() == 0; ++i)
        QTest::qWait(20);
    EXPECT_EQ(Items(main->cbObjectFile), std::vector<std::string>{"remote.spm"});
}

// A FIFO named as a scan, by the open dialog or by another program's open request, is
// refused as unreadable without waiting for a writer; so is a FIFO in the place of the
// settings store that names the file.
TEST_F(MainWindowTest, FifosNamedAsScansOrSettingsAreRefusedWithoutWaiting)
{
    const std::string spm = dir.File("x.spm"), afm = dir.File("x.afm");
    const std::string store = platform::WindowsFolder() + "SOFTWARE/SPM/Viewer.conf";
    // Both scan names are FIFOs with no writer, and the settings store names the first of them.
    ASSERT_EQ(::mkfifo(spm.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(afm.c_str(), 0600), 0);
    ASSERT_TRUE(platform::WriteRegistryString("SOFTWARE\\SPM\\Viewer", "FileName", spm));
    // The steps run inside EndsWithoutWaitingOn, which reports whether they finished without
    // blocking on the listed paths.
    const bool inTime = testsupport::EndsWithoutWaitingOn({spm, afm, store}, [&] {
        // The sent request reaches the window at once, and the FIFO it names is refused as
        // unreadable.
        main->SendWindowMessage(FileOpenRequestMessage);
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error read file"});
        messages.Clear();
        dialogs.Choose(afm, AllSupportedFilesIndex());
        main->OpenClick();
        EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Error read file", "ошибка чтения"}));
        messages.Clear();
        // The store file itself is replaced by a FIFO, and the request then ends in File not
        // found.
        ASSERT_EQ(::unlink(store.c_str()), 0);
        ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
        main->SendWindowMessage(FileOpenRequestMessage);
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File not found"});
    });
    EXPECT_TRUE(inTime) << "the program waited on a FIFO";
    EXPECT_EQ(main->cbObjectFile->count(), 0);
    EXPECT_TRUE(DocumentCommandsDisabled(*main));
}

TEST_F(MainWindowTest, APostedOpenRequestWithoutAValueSaysFileNotFound)
{
    // A posted message is only handled once the event queue runs, hence processEvents.
    main->PostWindowMessage(FileOpenRequestMessage);
    QApplication::processEvents();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File not found"});
    messages.Clear();
    main->SendWindowMessage(FileOpenRequestMessage);  // straight to the window's dispatch
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File not found"});
    main->SendWindowMessage(WM_USER);  // no plug-in to release: nothing
    // WM_USER added no message, so the count stays at one.
    EXPECT_EQ(messages.Count(), 1u);
}

// Swap files outlive a program that is killed. A start deletes those that no running
// program holds; a helper process stands for another Morvane that runs meanwhile.
TEST_F(MainWindowTest, AStartRemovesTheSwapFilesOfEndedProgramsOnly)
{
    const std::string temp = GlobalOptions.TempDir;
    // Two swap-named files that no running program holds are left in the temp folder.
    for (const char* name : {"TMP3.$$$", "TMP41.$$$"})
        testsupport::WriteBytes(temp + name, {1, 2, 3, 4});
    // The helper is started with swap, the temp folder and 2, and prints the paths of its files
    // one per line.
    testsupport::HelperProcess other({"swap", temp, "2"});
    ASSERT_TRUE(other.Started());
    const std::string first = other.ReadLine(), second = other.ReadLine();
    ASSERT_TRUE(platform::FileExists(first));
    ASSERT_TRUE(platform::FileExists(second));

    // The restart deletes only the two leftover files; the helper's files, still held, remain.
    Restart();
    EXPECT_FALSE(platform::FileExists(temp + "TMP3.$$$"));
    EXPECT_FALSE(platform::FileExists(temp + "TMP41.$$$"));
    EXPECT_TRUE(platform::FileExists(first));
    EXPECT_TRUE(platform::FileExists(second));
    EXPECT_TRUE(messages.Texts().empty());

    // The other program ends without deleting them: the next start does.
    ASSERT_EQ(other.CloseInputAndWait(), 0);
    Restart();
    EXPECT_FALSE(platform::FileExists(first));
    EXPECT_FALSE(platform::FileExists(second));
}
