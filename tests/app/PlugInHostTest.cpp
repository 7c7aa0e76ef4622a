/*
 * Exercises the host interface that the program hands a running plug-in. Each test installs the
 * test plug-in through PlugInTest, opens a scan and starts a function from the Functions menu. The
 * plug-in then either runs a scripted sequence whose results come back as reports beginning with
 * "script ", or keeps running so the test can call the host interface itself. HostTest keeps the
 * scan's step and its lock counts from before the start, and TwoPlugInsTest starts two copies
 * whose answer to "delete" the test sets. Most tests end by comparing Counts with the earlier
 * snapshot to show that every lock and reference was given back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "app/LinkData.h"
#include "app/PlugInFixture.h"
#include "support/DialogEntries.h"

using namespace plugintest;

namespace {

// Renders one double through a printf format into a 64-byte buffer, so an expected report line can
// be built at the precision the format asks for; longer output is cut to 63 characters.
std::string Format(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Lists a combo box's entries in order, as the step chooser shows them ("1. Load", "2. Scripted").
std::vector<std::string> Items(const QComboBox* box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
        items.push_back(box->itemText(i).toStdString());
    return items;
}

std::vector<std::int32_t> Values(TSPMData* ch)
{
    // Locks before the copy and unlocks after it, so reading values leaves every lock count as it
    // was and later Counts comparisons still hold.
    ch->Lock();
    std::vector<std::int32_t> v(ch->Data, ch->Data + ch->SampleCount());
    ch->Unlock();
    return v;
}

//! Every channel header of a step, to tell that a call changed nothing.
std::string Headers(const TObjectSPM* step)
{
    // Concatenates the raw bytes of each present channel's header; two equal strings mean that no
    // byte of any header changed between the snapshots.
    std::string bytes;
    for (int c = 0; c < ChannelCount; ++c)
        if (const TSPMData* ch = step->SurfaceData->Channel(c))
            bytes.append(reinterpret_cast<const char*>(&ch->Header), sizeof ch->Header);
    return bytes;
}

class HostTest : public PlugInTest {
protected:
    //! Starts a plug-in that keeps running on a freshly opened scan; its host interface.
    IPlugIn* StartHost()
    {
        // The only function gets menu tag 0, so Click(0) starts it on the step that OpenScan made
        // current; the start report fills Log().Host.
        StartWith({tpAskHost});
        step = OpenScan();
        // Taken before the start, so these counts do not include the plug-in's own hold on the
        // step.
        before = Counts(step);
        Click(0);
        return Log().Host;
    }

    TObjectSPM* step = nullptr;
    std::vector<int> before;
};

}  // namespace

TEST_F(PlugInTest, AScriptedRunReadsAndWritesTheStepsData)
{
    StartWith({tpScripted});
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    TSPMData* ch0 = step->SurfaceData->Channel(0);
    // The sum is read through Values, which locks and unlocks, so the snapshot in before still
    // matches afterwards.
    long long sum = 0;
    for (std::int32_t v : Values(ch0))
        sum += v;
    const double rawPerColour = ch0->RawPerColour;
    // The script runs to its end inside the click: all its results are in the log when Click
    // returns, with one start report and no stop.
    Click(0);

    EXPECT_EQ(Script(), (std::vector<std::string>{
                            "size 8 6",
                            "sum " + std::to_string(sum),
                            "same matrix 1",
                            "steps 2.5 3.5 0.5",
                            "xy unit [nm]",
                            "z unit [vol]",
                            "loaded 1 1 0 0",
                            "selection 0 0 7 5",
                            "free 20",
                            "add 5 1",
                            "new step 1",
                            "free in new 20",
                            "add 0",
                            "extra 3 2",
                            "reserved 1",
                            "handles 1 1 1",
                            Format("raw per colour %.9g", rawPerColour),
                        }));
    EXPECT_EQ(Texts(), std::vector<std::string>{"start 5 0 0"});

    // Object 0 got its Z unit and nothing else; every lock and reference is given back.
    EXPECT_STREQ(ch0->Header.ZUnit, "vol");
    EXPECT_EQ(Counts(step), before);
    // The new step: the copy's topography as written, the added channel shown.
    TObjectFile* file = main->CurrentFile;
    ASSERT_EQ(file->Steps.size(), 2u);
    EXPECT_EQ(Items(main->cbObjectStep), (std::vector<std::string>{"1. Load", "2. Scripted"}));
    TObjectSPM* added = file->Steps[1].Step.get();
    // The 48 samples of the 8 × 6 copy, each written as i - 500, so the range runs from -500 up to
    // 47 - 500 = -453.
    std::vector<std::int32_t> written(48);
    for (int i = 0; i < 48; ++i)
        written[static_cast<std::size_t>(i)] = i - 500;
    TSPMData* copy0 = added->SurfaceData->Channel(0);
    ASSERT_TRUE(copy0);
    EXPECT_EQ(Values(copy0), written);
    EXPECT_EQ(copy0->Header.Min, -500);  // updated through UpdateChannel
    EXPECT_EQ(copy0->Header.Max, -453);
    TSPMData* extra = added->SurfaceData->Channel(20);
    ASSERT_TRUE(extra);
    EXPECT_EQ(Values(extra), (std::vector<std::int32_t>{0, 10, 20, 30, 40, 50}));
    EXPECT_EQ(extra->Header.Max, 50);
    EXPECT_EQ(extra->Header.XStep, 2.5f);
    EXPECT_EQ(extra->Header.ZScale, 1.0f);
    EXPECT_STREQ(extra->Header.XYUnit, "nm");
    EXPECT_STREQ(ChannelNames[20], "Extra");
    EXPECT_TRUE(added->Views[20]);
    // Counts gives one entry per channel, -1 where absent, then the set's own count; 31 entries
    // are thirty channels and the set. Channels 0, 2 and 20 are present and unlocked.
    std::vector<int> shown(31, -1);
    shown[0] = 0;
    shown[2] = 0;
    shown[20] = 0;
    shown[30] = 1;  // the view of channel 20 holds the new step now
    EXPECT_EQ(Counts(added), shown);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(HostTest, EveryOperationAnswersItsFailureValueForWhatItCannotReach)
{
    IPlugIn* host = StartHost();
    ASSERT_TRUE(host);
    // Object 1 is closed: a new step that the user closed, which the plug-in let go.
    ASSERT_EQ(host->NewStep(0, "Closed"), 1);
    main->CloseStep(main->CurrentFile->Steps[1].Step.get());
    ASSERT_EQ(main->CurrentFile->Steps.size(), 1u);
    // Cleared so that the loop's check sees only boxes raised by the calls under test.
    messages.Clear();
    const std::string headers = Headers(step);

    struct Case {
        const char* what;
        std::int32_t object;
        std::int32_t channel;
    };
    // Objects past the list, negative or closed; then channels the scan lacks (it has 0 and 2), a
    // negative one, one at the table's end and ones far past it.
    const Case cases[] = {
        {"bad object", 5, 0},       {"negative object", -1, 0}, {"closed object", 1, 0},
        {"absent channel", 0, 5},   {"channel -1", 0, -1},      {"channel 30", 0, 30},
        {"markers member", 0, 101}, {"channel 255", 0, 255},
    };
    for (const Case& c : cases) {
        const std::int32_t o = c.object, ch = c.channel;
        EXPECT_EQ(host->LockData(o, ch), nullptr) << c.what;
        EXPECT_EQ(host->GetHeight(o, ch), 0) << c.what;
        EXPECT_EQ(host->GetWidth(o, ch), 0) << c.what;
        EXPECT_EQ(host->GetXStep(o, ch), 0.0) << c.what;
        EXPECT_EQ(host->GetYStep(o, ch), 0.0) << c.what;
        EXPECT_EQ(host->GetZScale(o, ch), 0.0) << c.what;
        EXPECT_EQ(host->GetRawPerColour(o, ch), 0.0) << c.what;
        EXPECT_EQ(host->GetXYUnit(o, ch), nullptr) << c.what;
        EXPECT_EQ(host->GetZUnit(o, ch), nullptr) << c.what;
        EXPECT_EQ(host->GetChannelPalette(o, ch), nullptr) << c.what;
        EXPECT_FALSE(host->IsChannelLoaded(o, ch)) << c.what;
        host->SetXStep(o, ch, 9);
        host->SetYStep(o, ch, 9);
        host->SetZScale(o, ch, 9);
        host->SetXYUnit(o, ch, "um");
        host->SetZUnit(o, ch, nullptr);
        host->UpdateChannel(o, ch);
        // Even on object 0, a copy into channel 0 is refused with 1, just as AddChannel refuses
        // slots below 20 further down.
        EXPECT_EQ(host->AddChannelLikeData(o, 0, "x"), 1) << c.what;
        // Object-wide calls go only to the unreachable objects. On object 0, the view and deletion
        // calls go to each bad channel except 5, whose view call shows a box and is checked after
        // the loop.
        if (o != 0) {
            const TPlugInRect r = host->GetSelection(o);
            EXPECT_EQ(std::vector<int>({r.Left, r.Top, r.Right, r.Bottom}), std::vector<int>(4, 0)) << c.what;
            EXPECT_EQ(host->NewStep(o, "x"), -1) << c.what;
            EXPECT_EQ(host->FindFreeUserChannel(o), -1) << c.what;
            EXPECT_EQ(host->AddChannel(o, 25, 4, 4, "x"), 1) << c.what;
            EXPECT_EQ(host->AddChannelLikeData(o, 25, "x"), 1) << c.what;
            host->UpdateChannelAndShow(o, 0);
            host->UpdateAll(o);
            host->DeleteChannel(o, 0);
            host->CloseObject(o);
        } else if (ch != 5) {
            host->UpdateChannelAndShow(o, ch == 255 ? -1 : ch);  // names no channel: no view, no box
            host->DeleteChannel(o, ch);
        }
        // After each case the scan's headers, the message list and the step count must all be as
        // they were.
        EXPECT_EQ(Headers(step), headers) << c.what;
        EXPECT_TRUE(messages.Texts().empty()) << c.what;
        EXPECT_EQ(main->CurrentFile->Steps.size(), 1u) << c.what;
    }
    // An absent channel's view is reported as the view command reports it.
    host->UpdateChannelAndShow(0, 5);
    // Only this call raises a box: channel 5 is a valid number, but the scan has no data for it.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Data of Amplitude backward is not loaded"});
    // Sizes and slots that AddChannel refuses; a null text is empty.
    const std::tuple<int, int, int> refused[] = {{5, 8, 6},  {19, 8, 6}, {30, 4, 4},     {-1, 4, 4},
                                                 {25, 0, 4}, {25, 4, 0}, {25, 65536, 1}, {25, 1, -3}};
    for (auto [channel, width, height] : refused)
        EXPECT_EQ(host->AddChannel(0, channel, width, height, "x"), 1) << channel << " " << width << "x" << height;
    // None of the refused calls left a channel behind in slot 25.
    EXPECT_FALSE(host->IsChannelLoaded(0, 25));
    host->SetZUnit(0, 0, nullptr);
    EXPECT_STREQ(host->GetZUnit(0, 0), "");
    // A width of 65535 with a height of 1 is accepted, one below the refused 65536.
    EXPECT_EQ(host->AddChannel(0, 29, 65535, 1, nullptr), 0);
    EXPECT_EQ(host->GetWidth(0, 29), 65535);
    messages.Clear();
    // A null path opens nothing: it answers -1 with the same box as a missing file.
    EXPECT_EQ(host->OpenFile(nullptr), -1);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"File not found"});
    EXPECT_EQ(host->GetReserved(), nullptr);
}

// A set whose reload from its swap file failed holds shells: the updates and the deletion
// answer as for what they cannot reach, with no box, and the channels stay listed.
TEST_F(HostTest, UpdatesAndDeletionOnASetWhoseReloadFailedAnswerWithoutABox)
{
    IPlugIn* host = StartHost();
    ASSERT_EQ(host->NewStep(0, "Out"), 1);
    TObjectSPM* out = main->CurrentFile->Steps[1].Step.get();
    TSurfaceData& data = *out->SurfaceData;
    // Release swaps the set out to its swap file.
    data.Release();
    ASSERT_TRUE(data.SwappedOut);
    testsupport::WriteBytes(data.SwapFile, {1, 0, 0});  // damaged behind our back
    // Acquire cannot reload the damaged bytes, so the set stays swapped out and its channels are
    // shells.
    data.Acquire();
    ASSERT_TRUE(data.SwappedOut);
    messages.Clear();
    // Snapshots of the channel list and the present set, to show that the calls below removed
    // nothing.
    const std::size_t listed = data.ChannelList.size();
    const ChannelSet present = data.Present;

    // Each update, view and deletion is tried on the swapped-out object 1, including the step's
    // own deletion; none may raise a box or drop a channel.
    host->UpdateAll(1);
    host->UpdateChannel(1, 0);
    host->UpdateChannel(1, 255);
    host->UpdateChannelAndShow(1, 0);
    host->DeleteChannel(1, 0);
    host->DeleteChannel(1, 2);
    out->DeleteChannel(0);  // the step's own deletion, refused by the set
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(data.ChannelList.size(), listed);
    EXPECT_TRUE(data.Present == present);
    EXPECT_EQ(main->CurrentFile->Steps.size(), 2u);
}

TEST_F(HostTest, LockingThriceLocksOnceAndTheEndUnlocks)
{
    IPlugIn* host = StartHost();
    std::int32_t* first = host->LockData(0, 2);
    ASSERT_TRUE(first);
    // Each later lock of the same channel returns the same pointer without raising its count.
    EXPECT_EQ(host->LockData(0, 2), first);
    EXPECT_EQ(host->LockData(0, 2), first);
    // Expected: channel 2's block locked once, and the set's count one above its value before the
    // start.
    auto locked = before;
    locked[2] = 1;
    ++locked.back();
    EXPECT_EQ(Counts(step), locked);
    first[0] = 4242;  // written in place
    EXPECT_EQ(Values(step->SurfaceData->Channel(2))[0], 4242);
    // RequestStop answers 1; the plug-in is removed from the message loop, so events must run
    // before its locks are given back.
    EXPECT_EQ(host->RequestStop(), 1);
    QApplication::processEvents();
    EXPECT_EQ(Counts(step), before);
}

TEST_F(HostTest, NewStepsFollowTheFilesStepCounter)
{
    IPlugIn* host = StartHost();
    // With the file's counter at 4, the next new steps are numbered 5 and 6, while NewStep still
    // answers the object indices 1 and 2.
    main->CurrentFile->StepCounter = 4;
    EXPECT_EQ(host->NewStep(0, "Plugged"), 1);
    EXPECT_EQ(host->NewStep(1, "Again"), 2);
    EXPECT_EQ(Items(main->cbObjectStep), (std::vector<std::string>{"1. Load", "5. Plugged", "6. Again"}));
    // The newest step becomes the file's current step.
    EXPECT_EQ(main->CurrentFile->CurrentStep, main->CurrentFile->Steps[2].Step.get());
    EXPECT_EQ(main->CurrentFile->Steps[2].Step->StepNumber, 6);
    // Another file's new step does not enter the chooser of the current one.
    OpenScan("other.spm");
    // Object 0 still names the first file's step, and its new step takes object index 3.
    EXPECT_EQ(host->NewStep(0, "Elsewhere"), 3);
    EXPECT_EQ(Items(main->cbObjectStep), std::vector<std::string>{"1. Load"});
}

TEST_F(HostTest, FindsTheFirstFreeUserChannel)
{
    IPlugIn* host = StartHost();
    // Slots 20 and up are the user channels, and the lowest free one is answered.
    EXPECT_EQ(host->FindFreeUserChannel(0), 20);
    ASSERT_EQ(host->AddChannel(0, 20, 2, 2, ""), 0);
    ASSERT_EQ(host->AddChannel(0, 21, 2, 2, ""), 0);
    EXPECT_EQ(host->FindFreeUserChannel(0), 22);
    for (int c = 22; c < 30; ++c)
        ASSERT_EQ(host->AddChannelLikeData(0, c, ""), 0);
    EXPECT_EQ(host->FindFreeUserChannel(0), -1);
    EXPECT_EQ(host->GetWidth(0, 29), 8);
}

TEST_F(HostTest, OpensFilesAsObjectsOfItsOwn)
{
    IPlugIn* host = StartHost();
    auto data = datafixtures::SmallFileSet();
    datafixtures::AddChannel(*data, 1, 8, 6, [](int r, int c) { return r - c; });
    // A file with channels 0 to 2, where channel 1 is r - c over 8 × 6, saved in format 1 with all
    // three channels.
    ChannelSet three{0, 1, 2};
    const std::string path = dir.File("three.spm");
    ASSERT_EQ(SaveWithFormat(FileFormats[1].get(), path, data.get(), &three), fmtOk);
    const std::size_t dialogsSoFar = modals.Titles().size();
    // With "+" before the path, the file opens without the Link data dialog and channel 1 stays
    // unloaded; without it, the dialog is shown and channel 1 loads.
    EXPECT_EQ(host->OpenFile(("+" + path).c_str()), 1);
    EXPECT_EQ(modals.Titles().size(), dialogsSoFar);  // no link-data dialog
    EXPECT_TRUE(host->IsChannelLoaded(1, 0));
    EXPECT_FALSE(host->IsChannelLoaded(1, 1));
    EXPECT_TRUE(host->IsChannelLoaded(1, 2));
    EXPECT_EQ(host->OpenFile(path.c_str()), 2);
    EXPECT_EQ(modals.Titles().size(), dialogsSoFar + 1);
    EXPECT_EQ(modals.Titles().back(), "Link data");
    EXPECT_TRUE(host->IsChannelLoaded(2, 1));
    // Opened files are held in PlugInSteps, outside every chooser and owned by no file, so NewStep
    // on them fails.
    ASSERT_EQ(main->PlugInSteps.size(), 2u);
    EXPECT_EQ(Items(main->cbObjectFile).size(), 1u);  // in no chooser
    EXPECT_EQ(main->PlugInSteps[0]->Owner, nullptr);
    EXPECT_EQ(host->NewStep(1, "x"), -1);  // it belongs to no file

    // Failures are told before -1.
    testsupport::WriteBytes(dir.File("bad.spm"), {7, 0, 0, 0});
    // Neither a missing file nor a damaged one gets an index; each is reported in a box, in the
    // order tried.
    for (const std::string& p : {dir.File("none.spm"), dir.File("bad.spm")})
        EXPECT_EQ(host->OpenFile(p.c_str()), -1);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"File not found", "Error format file"}));

    // Shown, then closed: its view goes with it; an object's index is never reused.
    host->UpdateChannelAndShow(1, 2);
    EXPECT_TRUE(main->PlugInSteps[0]->Views[2]);
    host->CloseObject(1);
    EXPECT_EQ(main->PlugInSteps.size(), 1u);
    EXPECT_TRUE(host->IsChannelLoaded(1, 1));  // the third file moved down
    EXPECT_FALSE(host->IsChannelLoaded(2, 0));
    // A cancelled dialog answers -1, and a chosen file opens as a new object.
    dialogs.Cancel();
    EXPECT_EQ(host->OpenFileDialog(), -1);
    dialogs.Choose(path, AllSupportedFilesIndex());
    EXPECT_EQ(host->OpenFileDialog(), 3);
    EXPECT_EQ(dialogs.Requests().back().FilterIndex, testsupport::OpenEntryFor(".spm"));
}

namespace {

//! Two copies of the test plug-in that keep running and answer _DeleteData with `answer`.
class TwoPlugInsTest : public PlugInTest {
protected:
    // Two libraries under their own names, so each is loaded on its own; their functions get tags
    // 0 and 1 in name order.
    void SetUp() override
    {
        Install("a.inf", FunctionsInf("A.dll", {tpAskHost}), "A.so");
        Install("b.inf", FunctionsInf("B.dll", {tpAskHost}), "B.so");
        Restart();
        // Set after Restart: records each host in start order and answers "delete" with answer,
        // which a test sets to 1 to make a plug-in ask to stop.
        Log().Answer = [this](IPlugIn* h, const std::string& event, std::int32_t, std::int32_t) {
            if (event.rfind("start", 0) == 0)
                hosts.push_back(h);
            return event == "delete" ? answer : 0;
        };
    }

    std::vector<IPlugIn*> hosts;
    std::int32_t answer = 0;
};

}  // namespace

TEST_F(TwoPlugInsTest, ClosingObjectsShiftsLaterOnesAndTellsTheOtherPlugIns)
{
    OpenScan();
    Click(0);
    ASSERT_EQ(hosts.size(), 1u);
    IPlugIn* a = hosts[0];
    // Two new steps of the first plug-in, at indices 1 and 2. The last one becomes current, so the
    // second plug-in starts on step B and sees it as its object 0.
    ASSERT_EQ(a->NewStep(0, "A"), 1);
    ASSERT_EQ(a->NewStep(0, "B"), 2);
    ASSERT_EQ(main->CurrentStep(), main->CurrentFile->Steps[2].Step.get());
    Click(1);  // the second plug-in starts on step B
    ASSERT_EQ(hosts.size(), 2u);
    IPlugIn* b = hosts[1];
    // The second plug-in's lock on step B's matrix, used to follow that object when indices shift.
    std::int32_t* matrixOfB = b->LockData(0, 0);
    ASSERT_TRUE(matrixOfB);

    // Closing object 1 (step A) moves step B from index 2 to 1 for the first plug-in.
    a->CloseObject(1);
    EXPECT_EQ(Items(main->cbObjectStep), (std::vector<std::string>{"1. Load", "3. B"}));
    EXPECT_EQ(a->LockData(1, 0), matrixOfB);  // index 2 moved down to 1
    EXPECT_FALSE(a->IsChannelLoaded(2, 0));
    a->CloseObject(1);  // step B: the other plug-in hears of it, the caller does not
    // The second plug-in hears "delete" on its object 0 with channel -1, the whole object; from
    // then on its object 0 reaches nothing.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 6 0 0", "start 6 0 0", "delete 0 -1"}));
    EXPECT_EQ(b->GetWidth(0, 0), 0);
    ASSERT_EQ(main->CurrentFile->Steps.size(), 1u);

    a->CloseObject(0);  // the file's last step closes the file
    EXPECT_TRUE(main->Files().empty());
    EXPECT_EQ(main->CurrentFile, nullptr);
    EXPECT_FALSE(a->IsChannelLoaded(0, 0));
    main->close();
    // Closing the window stops both plug-ins, which adds two stop reports.
    EXPECT_EQ(Texts().size(), 5u);  // both stopped
}

TEST_F(TwoPlugInsTest, APlugInHearsWhenAChannelItLockedIsReplacedOrDropped)
{
    TObjectSPM* step = OpenScan();
    const auto before = Counts(step);
    Click(0);
    Click(1);
    ASSERT_EQ(hosts.size(), 2u);
    IPlugIn* a = hosts[0];
    IPlugIn* b = hosts[1];
    // The first plug-in puts a 2 × 2 channel into slot 20, and the second locks it.
    ASSERT_EQ(a->AddChannel(0, 20, 2, 2, ""), 0);
    std::int32_t* old = b->LockData(0, 20);
    ASSERT_TRUE(old);

    // Replaced by the other plug-in: told, and the new channel is locked afresh.
    ASSERT_EQ(a->AddChannel(0, 20, 3, 3, ""), 0);
    EXPECT_EQ(Texts().back(), "delete 0 20");
    std::int32_t* fresh = b->LockData(0, 20);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(step->SurfaceData->Channel(20)->Block->LockCount(), 1);
    // Replaced by itself: no word, and its lock went with the old channel.
    ASSERT_EQ(b->AddChannel(0, 20, 4, 4, ""), 0);
    EXPECT_EQ(Texts().back(), "delete 0 20");
    EXPECT_EQ(Texts().size(), 3u);
    EXPECT_EQ(step->SurfaceData->Channel(20)->Block->LockCount(), 0);
    ASSERT_TRUE(b->LockData(0, 20));
    // Deleted by the other: told; deleted by itself: unlocked first.
    a->DeleteChannel(0, 20);
    EXPECT_EQ(Texts().size(), 4u);
    EXPECT_FALSE(b->IsChannelLoaded(0, 20));

    // A data link drops channel 2, which the second plug-in locked; it asks to go.
    ASSERT_TRUE(b->LockData(0, 2));
    // From here on, the second plug-in answers "delete" with 1, asking to stop.
    answer = 1;
    // The Link data dialog is answered by unchecking every entry for channel 2 and pressing OK.
    modals.Then([](QDialog& d) {
        auto& form = static_cast<TLinkDataForm&>(d);
        for (int i = 0; i < form.clbData->count(); ++i)
            if (form.LinkList[static_cast<std::size_t>(i)].Locate.Channel == 2)
                form.clbData->item(i)->setCheckState(Qt::Unchecked);
        form.btOK->click();
    });
    main->ADataLinkExecute();
    // The second plug-in hears of channel 2 and stops, while the first stays running.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"start 6 0 0", "start 6 0 0", "delete 0 20", "delete 0 20",
                                                 "delete 0 2", "stop 0 0"}));
    EXPECT_EQ(Manager().Running.size(), 1u);
    EXPECT_FALSE(a->IsChannelLoaded(0, 2));
    main->close();
    // After both stops the counts match the snapshot, except for the dropped channel 2.
    auto after = before;
    after[2] = -1;  // channel 2 is gone
    EXPECT_EQ(Counts(step), after);
}
