/*
 * Drives the link-data dialog of the main window through scripted user actions. Each test queues
 * handlers on modals, which run against each modal dialog in turn, and file answers on dialogs,
 * which the open dialogs use in order. It then calls OpenClick or ADataLinkExecute and checks the
 * step's surface data afterwards. The helpers write scans whose values encode channel, row and
 * column, so the first value read back from a channel shows which file it came from. Handlers must
 * be queued before the call that raises the dialogs, in the order those dialogs appear, nested
 * choosers included.
 */
#include <gtest/gtest.h>

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <cstring>
#include <filesystem>

#include "app/AppFixture.h"
#include "app/LinkData.h"
#include "app/SelectMatrix.h"
#include "app/SelectMode.h"
#include "data/DataFixtures.h"
#include "data/ObjectFile.h"
#include "support/DialogEntries.h"

using appfixture::MainWindowTest;

namespace {

// A scan of width × height whose channel c holds base + 1000·c + 10·row + column.
std::string WriteSet(const testsupport::ScratchDir& dir, const char* name, int slot, int width, int height,
                     ChannelSet channels, int base)
{
    // The data set is built in memory under the target path and then saved through the format at
    // index slot of FileFormats; the tests write SPM1 files with slot 1 and SPM0 files with slot
    // 0.
    TSurfaceData data(dir.File(name));
    data.Header.FormatVersion = 1;
    data.Header.Width = static_cast<std::uint16_t>(width);
    data.Header.Height = static_cast<std::uint16_t>(height);
    // Each channel of the set gets its own matrix. For channels {0, 2} with base 0, channel 2
    // holds 2000 at row 0, column 0, and that is the value FirstValue reads back.
    for (int c = NextChannel(NoChannel, channels); c != NoChannel; c = NextChannel(c, channels))
        datafixtures::AddChannel(data, c, width, height, [=](int r, int col) { return base + 1000 * c + 10 * r + col; });
    // The save is checked with EXPECT_EQ because ASSERT cannot be used in a function that returns
    // a value; the path is returned even when the save fails.
    EXPECT_EQ(SaveWithFormat(FileFormats[slot].get(), dir.File(name), &data, &channels), fmtOk);
    return dir.File(name);
}

// An MSS file of width × height: topography 1..n, frequency 5001..5000+n.
std::string WriteMss(const testsupport::ScratchDir& dir, const char* name, int width, int height)
{
    // Only the height at offset 4 and the width at offset 6 are set in the zeroed header, each
    // cast to one byte. The value words are appended after the header.
    std::vector<std::uint8_t> bytes(232, 0);
    bytes[4] = static_cast<std::uint8_t>(height);
    bytes[6] = static_cast<std::uint8_t>(width);
    // For 8 × 6 this writes 48 topography words, 1..48, and then 48 frequency words, 5001..5048;
    // the test reads back 5001 for the linked frequency channel.
    for (int i = 0; i < width * height; ++i)
        testsupport::Put<std::uint16_t>(bytes, static_cast<std::uint16_t>(1 + i));
    for (int i = 0; i < width * height; ++i)
        testsupport::Put<std::uint16_t>(bytes, static_cast<std::uint16_t>(5001 + i));
    testsupport::WriteBytes(dir.File(name), bytes);
    return dir.File(name);
}

// Returns element 0, which is row 0, column 0, of a channel's matrix, or -1 when the data set has
// no matrix for that channel; the read sits between Lock and Unlock of that channel.
std::int32_t FirstValue(const TObjectSPM* step, int channel)
{
    TSPMData* ch = step->SurfaceData->Channel(channel);
    if (!ch)
        return -1;
    ch->Lock();
    const std::int32_t v = ch->Data[0];
    ch->Unlock();
    return v;
}

// Appends " +" to each checked row, so a single vector comparison checks labels, order and check
// states together.
std::vector<std::string> ItemTexts(const QListWidget* list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list->count(); ++i)
        texts.push_back(list->item(i)->text().toStdString() +
                        (list->item(i)->checkState() == Qt::Checked ? " +" : ""));
    return texts;
}

// Handlers receive a plain QDialog; the test knows it is the link form only from the order in
// which the handlers were queued.
TLinkDataForm& Form(QDialog& d) { return static_cast<TLinkDataForm&>(d); }

//! Sets the check of the entry of a channel.
void Check(TLinkDataForm& form, int channel, bool on)
{
    // LinkList runs row for row with clbData, so the row whose entry locates the channel gets the
    // check. A channel with no entry changes nothing.
    for (int i = 0; i < form.clbData->count(); ++i)
        if (form.LinkList[static_cast<std::size_t>(i)].Locate.Channel == channel)
            form.clbData->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

class LinkDataTest : public MainWindowTest {
protected:
    //! Opens a scan of 8 × 6 with channels 0 and 2 (values from 0); its step.
    TObjectSPM* Open()
    {
        // The scan is written with slot 1, and its answer is queued before OpenClick so that the
        // click uses it; a handler queued before this call runs on the link dialog that the load
        // raises.
        dialogs.Choose(WriteSet(dir, "scan.spm", 1, 8, 6, {0, 2}, 0), testsupport::OpenEntryFor(".spm"));
        main->OpenClick();
        return main->CurrentStep();
    }
};

}  // namespace

TEST_F(LinkDataTest, RunsAfterALoadWhereDroppingAChannelKeepsItOut)
{
    // Queued before Open, this handler runs inside OpenClick; both channels of the newly loaded
    // file start checked.
    modals.Then([](QDialog& d) {
        TLinkDataForm& form = Form(d);
        EXPECT_EQ(ItemTexts(form.clbData),
                  (std::vector<std::string>{"Topography (scan.spm) +", "Phase (scan.spm) +"}));
        // Dropping the phase, channel 2, and pressing OK leaves the step without it, without
        // PhaseAvailable, and with a 2-D popup menu of one action.
        Check(form, 2, false);
        form.btOK->click();
    });
    TObjectSPM* step = Open();
    ASSERT_TRUE(step);
    EXPECT_EQ(modals.Titles(), std::vector<std::string>{"Link data"});
    EXPECT_FALSE(step->SurfaceData->Present.Contains(2));
    EXPECT_FALSE(step->ViewSettings.PhaseAvailable);
    EXPECT_EQ(main->PopupMenu2DBtn->actions().size(), 1);
    // Cancel after a load keeps everything the load brought.
    dialogs.Choose(dir.File("scan.spm"), testsupport::OpenEntryFor(".spm"));
    main->OpenClick();
    EXPECT_TRUE(main->CurrentStep()->SurfaceData->Present.Contains(2));
}

TEST_F(LinkDataTest, TopographyStaysCheckedAndUncheckingPhaseDeletesIt)
{
    TObjectSPM* step = Open();
    // The count before the dialog is the baseline: running the dialog adds exactly one lock and
    // gives it back when the dialog ends.
    const int held = step->SurfaceData->LockCount;
    modals.Then([&](QDialog& d) {
        TLinkDataForm& form = Form(d);
        EXPECT_EQ(step->SurfaceData->LockCount, held + 1);  // held while the dialog runs
        Check(form, 0, false);
        // The attempt to uncheck topography is undone, so the default entry stays checked.
        EXPECT_EQ(form.clbData->item(form.DefaultIndex)->checkState(), Qt::Checked);
        Check(form, 2, false);
        form.btOK->click();
    });
    main->ADataLinkExecute();
    EXPECT_TRUE(step->SurfaceData->Present.Contains(0));
    EXPECT_FALSE(step->SurfaceData->Present.Contains(2));
    EXPECT_FALSE(step->SurfaceData->Channel(2));
    EXPECT_FALSE(step->ViewSettings.PhaseAvailable);
    EXPECT_EQ(step->SurfaceData->ChannelList.size(), 2u);  // the entry stays, unchecked
    EXPECT_EQ(step->SurfaceData->LockCount, held);
    // Checked again, the phase comes back from its file.
    modals.Then([](QDialog& d) {
        Check(Form(d), 2, true);
        Form(d).btOK->click();
    });
    main->ADataLinkExecute();
    // 2000 is channel 2 at base 0, so the phase was read again from scan.spm.
    EXPECT_EQ(FirstValue(step, 2), 2000);
    EXPECT_TRUE(step->ViewSettings.PhaseAvailable);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(LinkDataTest, LinksChannelsOfAnotherSpm1FileAndAnMssFile)
{
    TObjectSPM* step = Open();
    // more.spm holds channels 0, 1 and 20 at base 100, so its channel 1 starts at 1100.
    const std::string more = WriteSet(dir, "more.spm", 1, 8, 6, {0, 1, 20}, 100);
    WriteMss(dir, "a.afm", 8, 6);
    dialogs.Choose(more, testsupport::OpenEntryFor(".spm"));
    // The MSS file is chosen under all supported files, so its extension selects the format.
    dialogs.Choose(dir.File("a.afm"), AllSupportedFilesIndex());
    // The link handler is queued first and the two choosers after it. Each Load click raises a
    // Select matrix chooser while the link form is still open, more.spm's first and a.afm's
    // second.
    modals.Then([](QDialog& d) {
        TLinkDataForm& form = Form(d);
        form.btLoad->click();  // more.spm: the choice below
        form.btLoad->click();  // a.afm
        EXPECT_EQ(ItemTexts(form.clbData), (std::vector<std::string>{"Topography (scan.spm) +", "Phase (scan.spm) +",
                                                                     "Topography backward (more.spm)",
                                                                     "Tip (more.spm)", "Frequency (a.afm)"}));
        // Links added by Load start unchecked; checking channels 1 and 4 makes them present, while
        // the tip stays linked but absent.
        Check(form, 1, true);
        Check(form, 4, true);
        form.btOK->click();
    });
    modals.Then([](QDialog& d) {
        auto& chooser = static_cast<TSelectMatrixForm&>(d);
        // Row 0, topography, is left unchecked, so only channels 1 and 20 of more.spm are linked.
        ASSERT_EQ(chooser.clbData->count(), 3);  // channels 0, 1 and 20 of the file
        EXPECT_EQ(chooser.clbData->item(0)->text().toStdString(), "Topography");
        chooser.clbData->item(1)->setCheckState(Qt::Checked);
        chooser.clbData->item(2)->setCheckState(Qt::Checked);
        chooser.btOK->click();
    });
    modals.Then([](QDialog& d) {
        auto& chooser = static_cast<TSelectMatrixForm&>(d);
        ASSERT_EQ(chooser.clbData->count(), 2);  // topography and frequency
        chooser.clbData->item(1)->setCheckState(Qt::Checked);
        chooser.btOK->click();
    });
    main->ADataLinkExecute();
    EXPECT_EQ(modals.Titles(),
              (std::vector<std::string>{"Link data", "Link data", "Select matrix", "Select matrix"}));
    EXPECT_TRUE(messages.Texts().empty());
    // 1100 is base 100 plus 1000 for channel 1, so the data came from more.spm; 5001 is the MSS
    // file's first frequency word.
    EXPECT_EQ(FirstValue(step, 1), 1100);
    EXPECT_EQ(FirstValue(step, 4), 5001);
    EXPECT_FALSE(step->SurfaceData->Present.Contains(20));  // linked, left unchecked
    EXPECT_TRUE(step->SurfaceData->Available.Contains(20));
    EXPECT_EQ(step->SurfaceData->ChannelList[2].Locate.Path, more);
    // The MSS link records format index 2.
    EXPECT_EQ(step->SurfaceData->ChannelList[4].Locate.FormatIndex, 2);
    EXPECT_EQ(main->PopupMenu2DBtn->actions().size(), 4);
}

TEST_F(LinkDataTest, RelinkingReplacesOnOkKeepsOnCancelAndAsksFirst)
{
    TObjectSPM* step = Open();
    const std::string spm0 = WriteSet(dir, "phase0.spm", 0, 8, 6, {2}, 300);
    // Each run queues, in order: the phase0.spm answer, No and then Yes for the question asked by
    // the chooser's OK, the link handler, and the mode chooser handler.
    auto relink = [&](bool ok) {
        dialogs.Choose(spm0, AllSupportedFilesIndex());
        messages.Answer(platform::MessageResult::No);
        messages.Answer(platform::MessageResult::Yes);
        modals.Then([ok](QDialog& d) {
            Form(d).btLoad->click();
            // phase0.spm supplies a channel the step already has, so Load marks it in Relinked.
            EXPECT_EQ(Form(d).Relinked, ChannelSet{2});
            (ok ? Form(d).btOK : Form(d).btCancel)->click();
        });
        modals.Then([](QDialog& d) {
            auto& chooser = static_cast<TSelectModeForm&>(d);
            ASSERT_EQ(chooser.lbData->count(), 6);  // channels 0 to 5, the phase selected
            EXPECT_EQ(chooser.lbData->currentRow(), 2);
            chooser.btOK->click();  // "No": stays open
            EXPECT_NE(chooser.result(), QDialog::Accepted);
            chooser.btOK->click();  // "Yes"
        });
        main->ADataLinkExecute();
    };
    relink(false);
    // Cancel keeps the phase as it was read from scan.spm: the value 2000 and the same source
    // path.
    EXPECT_EQ(FirstValue(step, 2), 2000);
    EXPECT_EQ(step->SurfaceData->ChannelList[1].Locate.Path, dir.File("scan.spm"));
    // One run asks the question twice: the No keeps the chooser open, and the Yes closes it.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>(2, "Phase loaded. Continue?")));
    EXPECT_EQ(messages.Recorded()[0].Caption, "Warning!");
    relink(true);
    // 2300 is base 300 plus 1000 for channel 2; OK moved the phase's source to the SPM0 file,
    // format index 0.
    EXPECT_EQ(FirstValue(step, 2), 2300);
    EXPECT_EQ(step->SurfaceData->ChannelList[1].Locate.Path, spm0);
    EXPECT_EQ(step->SurfaceData->ChannelList[1].Locate.FormatIndex, 0);
}

TEST_F(LinkDataTest, AFailedRelinkLeavesTheStepAsItWas)
{
    TObjectSPM* step = Open();
    const std::string spm0 = WriteSet(dir, "phase0.spm", 0, 8, 6, {2}, 300);
    WriteSet(dir, "tip.spm", 0, 3, 3, {20}, 7);
    dialogs.Choose(spm0, testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(dir.File("tip.spm"), testsupport::OpenEntryFor(".spm"));
    modals.Then([&](QDialog& d) {
        Form(d).btLoad->click();  // the phase, relinked
        Form(d).btLoad->click();  // a new tip, checked below
        Check(Form(d), 20, true);
        // Both files are removed before OK, so the reads that OK triggers fail.
        std::filesystem::remove(spm0);
        std::filesystem::remove(dir.File("tip.spm"));
        Form(d).btOK->click();
    });
    // The first chooser belongs to the phase and accepts its preselection; the second belongs to
    // tip.spm and picks row 0.
    modals.Then([](QDialog& d) { static_cast<TSelectModeForm&>(d).btOK->click(); });
    modals.Then([](QDialog& d) {
        auto& chooser = static_cast<TSelectModeForm&>(d);
        chooser.lbData->setCurrentRow(0);
        chooser.btOK->click();
    });
    // This Yes answers the phase question raised by the first chooser's OK.
    messages.Answer(platform::MessageResult::Yes);
    main->ADataLinkExecute();
    // The phase keeps its values and its source; the tip whose file went stays absent.
    EXPECT_EQ(FirstValue(step, 2), 2000);
    EXPECT_EQ(step->SurfaceData->ChannelList[1].Locate.Path, dir.File("scan.spm"));
    EXPECT_FALSE(step->SurfaceData->Present.Contains(20));
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Phase loaded. Continue?", "Error open file"}));
}

TEST_F(LinkDataTest, AFileOfAnotherSizeOffersOnlyUserChannels)
{
    TObjectSPM* step = Open();
    // All three files are 3 × 2 against the scan's 8 × 6, so Load offers only channels usable at
    // another size.
    WriteSet(dir, "small0.spm", 0, 3, 2, {0}, 40);
    WriteSet(dir, "small1.spm", 1, 3, 2, {0, 2}, 40);
    WriteSet(dir, "user1.spm", 1, 3, 2, {0, 21}, 60);
    // small0.spm is queued twice: on the first Load nothing is selected, and on the second its
    // matrix is linked.
    dialogs.Choose(dir.File("small0.spm"), testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(dir.File("small0.spm"), testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(dir.File("small1.spm"), testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(dir.File("user1.spm"), testsupport::OpenEntryFor(".spm"));
    modals.Then([](QDialog& d) {
        Form(d).btLoad->click();  // nothing selected: nothing linked
        EXPECT_EQ(Form(d).LinkList.size(), 2u);
        Form(d).btLoad->click();  // the tip
        // small1.spm has only channels 0 and 2, so no chooser opens and the message is shown.
        Form(d).btLoad->click();  // no user channel: "Error matrix size"
        Form(d).btLoad->click();  // its channel 21 only
        Check(Form(d), 20, true);
        Check(Form(d), 21, true);
        Form(d).btOK->click();
    });
    modals.Then([](QDialog& d) {
        auto& chooser = static_cast<TSelectModeForm&>(d);
        ASSERT_EQ(chooser.lbData->count(), 1);
        EXPECT_EQ(chooser.lbData->item(0)->text().toStdString(), "Tip");
        EXPECT_EQ(chooser.lbData->selectedItems().size(), 0);
        chooser.btOK->click();
    });
    modals.Then([](QDialog& d) {
        auto& chooser = static_cast<TSelectModeForm&>(d);
        chooser.lbData->setCurrentRow(0);
        chooser.btOK->click();
    });
    modals.Then([](QDialog& d) {
        auto& chooser = static_cast<TSelectMatrixForm&>(d);
        ASSERT_EQ(chooser.clbData->count(), 1);
        chooser.clbData->item(0)->setCheckState(Qt::Checked);
        chooser.btOK->click();
    });
    main->ADataLinkExecute();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error matrix size"});
    // Every queued handler was used, which confirms that small1.spm raised no chooser.
    EXPECT_EQ(modals.Left(), 0u);
    TSPMData* tip = step->SurfaceData->Channel(20);
    ASSERT_TRUE(tip);
    EXPECT_EQ(tip->Header.Width, 3);
    // 40 is base 40 plus 0 for channel 0: the SPM0 file's matrix, written as channel 0, was linked
    // as channel 20.
    EXPECT_EQ(FirstValue(step, 20), 40);  // the SPM0 file's one matrix
    // 21060 is base 60 plus 21000 for channel 21 of user1.spm.
    EXPECT_EQ(FirstValue(step, 21), 21060);
    // The step keeps its 8-wide size; only the linked tip is 3 wide.
    EXPECT_EQ(step->SurfaceData->Header.Width, 8);
    EXPECT_EQ(step->SurfaceData->Channel(0)->Header.Width, 8);
}

TEST_F(LinkDataTest, AddLinkRefusesWhatItCannotLink)
{
    Open();
    // gone.spm is never written. bad.spm's bytes fail the format check, and short.spm is too short
    // to read.
    testsupport::WriteBytes(dir.File("bad.spm"), {9, 0, 0, 0});
    testsupport::WriteBytes(dir.File("short.spm"), {0});
    dialogs.Choose(dir.File("gone.spm"), testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(dir.File("bad.spm"), testsupport::OpenEntryFor(".spm"));
    dialogs.Choose(dir.File("short.spm"), AllSupportedFilesIndex());
    dialogs.Choose(dir.File("scan.spm"), testsupport::OpenEntryFor(".bmp"));  // a bitmap entry links nothing
    dialogs.Cancel();
    modals.Then([](QDialog& d) {
        // Five clicks use the five queued answers, and none adds to the two entries of the open
        // scan.
        for (int i = 0; i < 5; ++i)
            Form(d).btLoad->click();
        EXPECT_EQ(Form(d).LinkList.size(), 2u);
        Form(d).btOK->click();
    });
    main->ADataLinkExecute();
    // Only the first three answers produce messages; the bitmap entry and the cancelled dialog add
    // nothing.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"File not found", "Error format file", "Error read file"}));
    EXPECT_EQ(messages.Recorded()[0].Caption, "Error load file");
}
