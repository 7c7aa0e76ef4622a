/*
 * Tests how the plug-in manager reads the plug-in folder at Restart, builds the Functions menu and
 * the file-format table, and loads, starts, stops and unloads plug-in libraries. The test plug-in
 * reports through MorvaneTestPlugInEvent, which the test executable exports. That function stores
 * each report in Log() and returns the fixture's Answer, or 0 when none is set. Tests install
 * description files, restart, click menu items, then compare the reports, message boxes, loaded
 * modules and lock counts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <filesystem>

#include "app/PlugInFixture.h"
#include "data/Fileformat.h"
#include "platform/core/IniFile.h"
#include "platform/core/Modules.h"
#include "support/DialogEntries.h"
#include "support/TestSupport.h"

using namespace plugintest;
namespace fs = std::filesystem;

// The test plug-in reports here (tests/plugins/TestPlugInHook.h); the executable exports it.
extern "C" __attribute__((used, visibility("default"))) std::int32_t
MorvaneTestPlugInEvent(IPlugIn* host, const char* event, std::int32_t object, std::int32_t channel)
{
    // A null event is stored as empty text.
    const std::string text = event ? event : "";
    // Any report beginning with "start" updates Host, so Log().Host always names the host of the
    // latest start.
    if (text.rfind("start", 0) == 0)
        Log().Host = host;
    Log().Events.push_back({text, object, channel});
    // With no Answer set, every report is answered with 0.
    return Log().Answer ? Log().Answer(host, text, object, channel) : 0;
}

namespace {

// A submenu gives "[text|tip]" followed by its own layout indented by two spaces, recursively; a
// plain item gives "text|tip|tag".
std::vector<std::string> MenuLayout(const QMenu* menu)
{
    std::vector<std::string> lines;
    for (const QAction* a : menu->actions()) {
        if (a->menu()) {
            lines.push_back("[" + a->text().toStdString() + "|" + a->statusTip().toStdString() + "]");
            for (const std::string& inner : MenuLayout(a->menu()))
                lines.push_back("  " + inner);
        } else {
            lines.push_back(a->text().toStdString() + "|" + a->statusTip().toStdString() + "|" +
                            std::to_string(a->data().toInt()));
        }
    }
    return lines;
}

}  // namespace

TEST_F(PlugInTest, BuildsTheFunctionsMenuFromTheDescriptionFilesInSortedOrder)
{
    // b.inf asks for a submenu with two functions, which appear under its Name and Description.
    Install("b.inf", "[PlugIn]\nType=1\nFile=Test.dll\nAmountFuncs=2\nSubMenu=yes\nName=Tools\n"
                     "Description=All tools\n[Function1]\nName=Rough\nHint=Roughness\nCode=7\n"
                     "[Function2]\nName=Fine\nCode=8\n");
    // A.INF sorts first. Its section and key names are matched in any case, its library name is
    // quoted, its function name is trimmed, and "$10" is read as hexadecimal 16.
    Install("A.INF", "[plugin]\ntype=1\nfile=\"Test.dll\"\namountfuncs=1\nSubMenu=Yes\nName=Ignored\n"
                     "[function1]\nname=  First  \nhint=H\ncode=$10\n");
    // Type 7 is not a menu type, and d.inf names a library that is not installed; neither adds a
    // function.
    Install("c.inf", "[PlugIn]\nType=7\nFile=Test.dll\nAmountFuncs=1\n[Function1]\nName=Never\n");
    Install("d.inf", FunctionsInf("Missing.dll", {1}));
    // Three functions are declared but only one section is given: the other two appear with an
    // empty name and hint and code 0.
    Install("e.inf", "[PlugIn]\nType=1\nFile=Test.dll\nAmountFuncs=3\n[Function1]\nName=One\nCode=1\n");
    // Only files ending in .inf are read, and a directory with that ending is passed over.
    Install("notes.txt", FunctionsInf("Test.dll", {1}));
    fs::create_directory(PlugInsDir() + "folder.inf");
    Restart();

    EXPECT_TRUE(main->PlugInsMenu->menuAction()->isVisible());
    // Tags run from 0 to 5 through the menu in order, submenus included; A.INF's single function
    // is not put in a submenu despite SubMenu=Yes.
    EXPECT_EQ(MenuLayout(main->PlugInsMenu), (std::vector<std::string>{
                                                 "First|H|0",
                                                 "[Tools|All tools]",
                                                 "  Rough|Roughness|1",
                                                 "  Fine||2",
                                                 "One||3",
                                                 "||4",
                                                 "||5",
                                             }));
    ASSERT_EQ(Manager().Functions.size(), 6u);
    const TPlugInInfo& first = *Manager().Functions[0];
    EXPECT_EQ(first.InfFile, "A.INF");
    EXPECT_EQ(first.LibraryPath, PlugInsDir() + "Test.so");  // ".dll" stands for ".so"
    EXPECT_EQ(first.Code, 16);
    std::vector<int> codes;
    for (const auto& f : Manager().Functions)
        codes.push_back(f->Code);
    EXPECT_EQ(codes, (std::vector<int>{16, 7, 8, 1, 0, 0}));
    EXPECT_TRUE(messages.Texts().empty());
    // No type-0 file was installed, so no format slot was added.
    EXPECT_EQ(FileFormatCount, FirstPlugInFormat);
}

TEST_F(PlugInTest, OneUnusableDescriptionFileShowsTheMenuEmpty)
{
    // A lone type-7 file: the menu is shown, empty, and no box appears.
    Install("seven.inf", "[PlugIn]\nType=7\nFile=Test.dll\n");
    Restart();
    EXPECT_TRUE(main->PlugInsMenu->menuAction()->isVisible());
    EXPECT_TRUE(main->PlugInsMenu->actions().isEmpty());
    EXPECT_TRUE(messages.Texts().empty());
}

// Description files that cannot be read (a link that leads nowhere, a link to a FIFO, which
// must not block the scan, a file too large) are skipped without a box, as unusable ones are.
TEST_F(PlugInTest, UnreadableDescriptionFilesAreSkippedSilentlyAndTheOthersStillWork)
{
    Install("good.inf", FunctionsInf("Test.dll", {tpFinish}));
    fs::create_symlink(PlugInsDir() + "nowhere", PlugInsDir() + "broken.inf");
    ASSERT_EQ(::mkfifo((PlugInsDir() + "pipe").c_str(), 0600), 0);
    fs::create_symlink(PlugInsDir() + "pipe", PlugInsDir() + "pipe.inf");
    // A header plus MaxFileBytes of filler, so the file is larger than the ini reader accepts.
    Install("huge.inf", "[PlugIn]\nType=1\nFile=Test.dll\nAmountFuncs=1\n" +
                            std::string(std::size_t(platform::TIniFile::MaxFileBytes), ';'));
    EXPECT_TRUE(testsupport::EndsWithoutWaitingOn({PlugInsDir() + "pipe"}, [&] { Restart(); }));
    EXPECT_TRUE(messages.Recorded().empty());
    // Only good.inf adds a function, and it still starts.
    EXPECT_EQ(Manager().Functions.size(), 1u);
    OpenScan();
    Click(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"start 1 0 0"});
}

TEST_F(PlugInTest, CapsTheNumberOfMenuFunctions)
{
    // A declared count far beyond the limit is cut to MaxFunctions entries, each with a menu item.
    Install("many.inf", "[PlugIn]\nType=1\nFile=Test.dll\nAmountFuncs=2000000000\n");
    Restart();
    EXPECT_EQ(Manager().Functions.size(), std::size_t(TPlugInManager::MaxFunctions));
    EXPECT_EQ(main->PlugInsMenu->actions().size(), TPlugInManager::MaxFunctions);
}

TEST_F(PlugInTest, TypeZeroFilesAddFormatsToBothDialogsUntilTheTableIsFull)
{
    // Eight type-0 files with SomeMatrix alternating 0 and 1, enough to fill the table.
    for (int i = 0; i < 8; ++i)
        Install("f" + std::to_string(i) + ".inf",
                "[PlugIn]\nType=0\nFile=Test.dll\nDescription=Format " + std::to_string(i) +
                    "\nExt=*.f" + std::to_string(i) + "\nSomeMatrix=" + std::to_string(i % 2) + "\n");
    Restart();
    // The files fill the slots from FirstPlugInFormat on in name order, the last that fits
    // in the table's last slot.
    const int first = FirstPlugInFormat, last = MaxFileFormats - 1;
    const std::pair<std::string, std::string> firstEntry{"Format 0", "*.f0"};
    const std::pair<std::string, std::string> lastEntry{"Format " + std::to_string(last - first),
                                                        "*.f" + std::to_string(last - first)};
    // The table ends full; slot first + 1 holds f1, whose SomeMatrix is 1.
    ASSERT_EQ(FileFormatCount, MaxFileFormats);
    EXPECT_EQ(FileFormats[first]->Kind, 1);
    EXPECT_EQ(FileFormats[first]->LibraryPath, PlugInsDir() + "Test.so");
    EXPECT_EQ(FileFormats[first]->FilterText, firstEntry.first);
    EXPECT_EQ(FileFormats[last]->Extension, lastEntry.second);
    EXPECT_EQ(FileFormats[first + 1]->MultiMatrix, 1);
    EXPECT_FALSE(FileFormats[last]->GetInfoProc);  // no library is loaded for a format
    // The open filter's last entry is the one for the last slot.
    const auto filters = platform::SplitFilter(main->OpenDialog.Filter);
    ASSERT_EQ(filters.size(), std::size_t(testsupport::OpenEntryOfSlot(last)));
    EXPECT_EQ(filters[std::size_t(testsupport::OpenEntryOfSlot(first) - 1)], firstEntry);
    EXPECT_EQ(filters.back(), lastEntry);
    // Format files add no menu function.
    EXPECT_TRUE(main->PlugInsMenu->actions().isEmpty());

    OpenScan();
    // The save dialog is cancelled; only its filter request is read.
    dialogs.Cancel();
    main->SaveClick();
    const auto save = platform::SplitFilter(dialogs.Requests().back().Filter);
    ASSERT_GE(save.size(), std::size_t(testsupport::SaveEntryOfSlot(last)));
    EXPECT_EQ(save[std::size_t(testsupport::SaveEntryOfSlot(first) - 1)], firstEntry);
    EXPECT_EQ(save[std::size_t(testsupport::SaveEntryOfSlot(last) - 1)], lastEntry);
}

TEST_F(PlugInTest, OnlyANameEndingExactlyInDotSoIsStarted)
{
    // Both libraries exist under these names, but only the one ending in .so is started; the .DLL
    // one is neither started nor left loaded, and no box appears.
    Install("lib.inf", FunctionsInf("Tool.dll", {tpFinish}), "Tool.so");
    Install("pkg.inf", FunctionsInf("Tool.DLL", {tpFinish}), "Tool.DLL");
    Restart();
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    Click(0);  // lib.inf: Tool.so
    EXPECT_EQ(Texts(), std::vector<std::string>{"start 1 0 0"});
    Click(1);  // pkg.inf: loaded as a package, bound, never started
    EXPECT_EQ(Texts(), std::vector<std::string>{"start 1 0 0"});
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_FALSE(platform::ModuleLoaded(PlugInsDir() + "Tool.DLL"));
    EXPECT_EQ(Counts(step), before);
}

TEST_F(PlugInTest, AFinishedPlugInIsUnloadedBeforeTheClickReturns)
{
    StartWith({tpFinish});
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    // A plug-in that finishes reports only its start; its library and its hold on the step are
    // gone when the click returns.
    Click(0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"start 1 0 0"});  // and no stop
    EXPECT_FALSE(platform::ModuleLoaded(PlugInsDir() + "Test.so"));
    EXPECT_TRUE(Manager().Running.empty());
    EXPECT_EQ(Counts(step), before);
}

TEST_F(PlugInTest, LoadFailuresAreToldAndLeaveNothingLoaded)
{
    Install("nodelete.inf", FunctionsInf("NoDelete.dll", {tpKeepRunning}), "NoDelete.so",
            MORVANE_TEST_PLUGIN_NO_DELETE);
    Install("vanished.inf", FunctionsInf("Vanished.dll", {tpKeepRunning}), "Vanished.so");
    Install("zgood.inf", FunctionsInf("Test.dll", {tpFinish}));
    Restart();
    fs::remove(PlugInsDir() + "Vanished.so");
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    // Each failing click shows one box: the first library lacks a function the host looks up, and
    // the second was removed after Restart.
    Click(0);
    Click(1);
    const auto boxes = messages.Recorded();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Text, "Couldn't find one or more function in plugin");
    EXPECT_EQ(boxes[1].Text, "Couldn't find the Plugin!");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.Caption, "Morvane");
        EXPECT_EQ(box.Icon, platform::MessageIcon::None);
        EXPECT_EQ(box.Buttons, platform::MessageButtons::Ok);
    }
    EXPECT_TRUE(Texts().empty());
    // Neither failed library is left loaded, and neither holds the step.
    EXPECT_FALSE(platform::ModuleLoaded(PlugInsDir() + "NoDelete.so"));
    EXPECT_TRUE(Manager().Running.empty());
    EXPECT_EQ(Counts(step), before);
    Click(2);  // the others still work
    EXPECT_EQ(Texts(), std::vector<std::string>{"start 1 0 0"});
}

TEST_F(PlugInTest, ARunningPlugInIsStoppedBeforeAnyFileWhenTheProgramCloses)
{
    StartWith({tpKeepRunning});
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    Click(0);
    ASSERT_EQ(Manager().Running.size(), 1u);
    EXPECT_TRUE(platform::ModuleLoaded(PlugInsDir() + "Test.so"));
    auto held = before;
    ++held.back();
    EXPECT_EQ(Counts(step), held);  // the plug-in holds the step's data set

    // Records how many files are open when the stop arrives; one means the plug-in is stopped
    // before any file closes.
    std::size_t filesAtStop = 0;
    Log().Answer = [&](IPlugIn*, const std::string& event, std::int32_t, std::int32_t) {
        if (event == "stop")
            filesAtStop = main->Files().size();
        return 0;
    };
    main->close();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 2 0 0", "stop 0 0"}));
    EXPECT_EQ(filesAtStop, 1u);
    EXPECT_EQ(Counts(step), before);
    EXPECT_FALSE(platform::ModuleLoaded(PlugInsDir() + "Test.so"));
    main->SendWindowMessage(WM_USER);  // no manager any more: ignored
}

TEST_F(PlugInTest, TwoStopRequestsRemoveThePlugInOnce)
{
    StartWith({tpStopTwice});
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    Click(0);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 4 0 0", "requested 1 1"}));
    ASSERT_EQ(Manager().Running.size(), 1u);  // removed later, from the message loop
    // Running the loop delivers the stop: exactly one stop report follows, and both Running and
    // Pending end empty.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 4 0 0", "requested 1 1", "stop 0 0"}));
    EXPECT_TRUE(Manager().Running.empty());
    EXPECT_TRUE(Manager().Pending.empty());
    EXPECT_EQ(Counts(step), before);
}

TEST_F(PlugInTest, StopRequestsOfTwoPlugInsAreBothCarriedOut)
{
    Install("a.inf", FunctionsInf("A.dll", {tpAskHost}), "A.so");
    Install("b.inf", FunctionsInf("B.dll", {tpAskHost}), "B.so");
    Restart();
    std::vector<IPlugIn*> hosts;
    Log().Answer = [&](IPlugIn* host, const std::string& event, std::int32_t, std::int32_t) {
        if (event.rfind("start", 0) == 0)
            hosts.push_back(host);
        return 0;
    };
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    Click(0);
    Click(1);
    ASSERT_EQ(hosts.size(), 2u);
    // Both requests answer 1, and one turn of the loop stops both plug-ins.
    EXPECT_EQ(hosts[0]->RequestStop(), 1);
    EXPECT_EQ(hosts[1]->RequestStop(), 1);  // does not displace the first request
    QApplication::processEvents();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 6 0 0", "start 6 0 0", "stop 0 0", "stop 0 0"}));
    EXPECT_TRUE(Manager().Running.empty());
    EXPECT_EQ(Counts(step), before);
}

TEST_F(PlugInTest, ClosingAStepThatAPlugInUsesAsksItFirst)
{
    struct Case {
        int code;
        std::vector<std::string> events;
        std::size_t running;
    };
    const Case cases[] = {
        {tpKeepRunning, {"start 2 0 0", "delete 0 -1"}, 1},
        {tpRemoveOnDelete, {"start 3 0 0", "delete 0 -1", "stop 0 0"}, 0},
    };
    for (const Case& c : cases) {
        StartWith({c.code});  // stops the plug-in of the case before
        // Cleared after the restart, so only this case's reports are compared.
        Log() = Reports{};
        TObjectSPM* step = OpenScan();
        Click(0);
        bool viewOpenWhenAsked = false;
        // Records whether the step's view of channel 0 is still open when the plug-in hears of the
        // deletion, showing that it is asked before the view closes.
        Log().Answer = [&](IPlugIn*, const std::string& event, std::int32_t, std::int32_t) {
            if (event == "delete")
                viewOpenWhenAsked = step->Views[0] != nullptr;
            return 0;
        };
        main->sbCloseFileClick();
        EXPECT_EQ(Texts(), c.events) << c.code;
        EXPECT_TRUE(viewOpenWhenAsked) << c.code;
        ASSERT_EQ(Manager().Running.size(), c.running) << c.code;
        // tpKeepRunning stays listed after its delete report, while tpRemoveOnDelete stops and
        // leaves Running.
        if (c.running) {
            // It carries on without that object: every call with it fails.
            IPlugIn* host = Log().Host;
            EXPECT_EQ(host->GetWidth(0, 0), 0);
            EXPECT_EQ(host->LockData(0, 0), nullptr);
            EXPECT_EQ(host->NewStep(0, "x"), -1);
        }
    }
}
