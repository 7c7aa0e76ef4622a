/*
 * Checks how a surface data set moves its channel samples to a swap file in the temporary folder
 * and back as its lock count falls to zero and rises again, and what happens when writing,
 * reloading or removing those files fails. It also checks deep copies and crops of a set,
 * including allocation failures forced inside the parallel passes, channel lookup by name, grid
 * steps and per-channel statistics. Tests that swap use a fixture that points the global temporary
 * folder at a scratch directory and records every user message. Most tests build their data from
 * the fixture helper SmallSet, which fills slots 0, 2 and 20.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "data/Fileformat.h"
#include "data/Options.h"
#include "data/Surfacedata.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Parallel.h"
#include "data/DataFixtures.h"
#include "support/TestSupport.h"

namespace {

using namespace datafixtures;

// Fixture for the swap tests: swap files go to a fresh scratch folder, and every message shown to
// the user is collected so its text can be checked.
class SurfaceDataSwap : public ::testing::Test {
protected:
    void SetUp() override { GlobalOptions.TempDir = temp.Path(); }
    // Clearing the folder keeps later tests from writing into a scratch directory that no longer
    // exists.
    void TearDown() override { GlobalOptions.TempDir.clear(); }
    testsupport::ScratchDir temp;
    platform::MessageRecorder messages;
};

}  // namespace

TEST_F(SurfaceDataSwap, ReleaseToZeroAndAcquireGiveBackEverythingInNewObjects)
{
    // The set comes back with a lock count of one, so the first Release drops it to zero and swaps
    // it out.
    auto data = SmallSet();
    TSPMData* ch2 = data->Channels[2].get();
    // A marker and a palette are added first so the test can check that this extra channel state
    // also survives the round trip through the swap file.
    ch2->Markers->Add(5, 1, 2, 3);
    ch2->BuildPalette();
    const auto before0 = Values(*data->Channels[0]);
    const auto before2 = Values(*ch2);
    const auto before20 = Values(*data->Channels[20]);
    const double rq2 = ch2->Rq, rku2 = ch2->Rku;
    const std::int32_t markers2 = ch2->Markers->GetCount();

    data->Release();
    ASSERT_TRUE(data->SwappedOut);
    EXPECT_EQ(data->LockCount, 0);
    // Exactly one file is written for the whole set, not one per channel.
    ASSERT_EQ(temp.List().size(), 1u);
    EXPECT_EQ(temp.List()[0].substr(0, 3), "TMP");
    EXPECT_TRUE(data->Channels[0]->SwappedOut);
    // The channel keeps its object while swapped out, but its sample block is freed.
    EXPECT_FALSE(data->Channels[0]->Block);

    data->Release();  // already out: nothing, not even the count
    EXPECT_EQ(data->LockCount, 0);

    // Reloading deletes the swap file and must report nothing.
    data->Acquire();
    ASSERT_FALSE(data->SwappedOut);
    EXPECT_EQ(data->LockCount, 1);
    EXPECT_TRUE(temp.List().empty());
    EXPECT_TRUE(messages.Texts().empty());
    EXPECT_EQ(Values(*data->Channels[0]), before0);
    EXPECT_EQ(Values(*data->Channels[2]), before2);
    EXPECT_EQ(Values(*data->Channels[20]), before20);
    EXPECT_EQ(data->Channels[20]->Header.Width, 5);
    EXPECT_EQ(data->Channels[2]->Rq, rq2);
    EXPECT_EQ(data->Channels[2]->Rku, rku2);
    EXPECT_EQ(data->Channels[2]->Markers->GetCount(), markers2);
    EXPECT_EQ(data->Channels[2]->SourceFile, "src.spm");
    EXPECT_EQ(data->Header.FormatVersion, 1);
    // One bit per occupied slot (0, 2 and 20), plus the top bit, must be carried through
    // unchanged.
    EXPECT_EQ(data->Header.ChannelMask, 0x80000000u | 1u | 4u | (1u << 20));
    // Reserved header bytes are compared byte for byte to show the header is restored as a whole.
    EXPECT_EQ(std::memcmp(data->Header.Reserved2, "carried", 7), 0);
    EXPECT_TRUE(data->Present.Contains(MarkersChannel));

    data->Acquire();  // in memory: only counts
    EXPECT_EQ(data->LockCount, 2);
}

TEST_F(SurfaceDataSwap, CountsAboveOneOnlyCountAndDestructionRemovesThePendingSwapFile)
{
    auto data = SmallSet();
    // The count goes 1 to 2 and back to 1, so nothing is swapped yet.
    data->Acquire();
    data->Release();
    EXPECT_FALSE(data->SwappedOut);
    EXPECT_TRUE(temp.List().empty());
    data->Release();
    EXPECT_TRUE(data->SwappedOut);
    EXPECT_EQ(temp.List().size(), 1u);
    // Destroying a swapped-out set must delete its swap file as well.
    data.reset();
    EXPECT_TRUE(temp.List().empty());
}

TEST_F(SurfaceDataSwap, AFailedSwapOutKeepsTheDataAndLeavesNoFile)
{
    auto data = SmallSet();
    // A folder that does not exist makes creating the swap file fail.
    GlobalOptions.TempDir = temp.File("no-such-folder/");
    data->Release();
    EXPECT_FALSE(data->SwappedOut);
    // Exactly one message is shown, with an error caption.
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"ошибка создания файла"});
    EXPECT_EQ(messages.Recorded()[0].Caption, "Error");
    // Sample 9 (row 1, column 1 of the 8-wide grid) is still readable, so the samples were kept in
    // memory.
    EXPECT_EQ(Values(*data->Channels[0])[9], 101);
    // Every later release tries again; the user has been told once for this set, while
    // another set gets its own message once.
    auto other = SmallSet();
    // The other set's first failure shows its own message, so the final list holds exactly two
    // entries, not eight.
    other->Release();
    for (int k = 0; k < 3; ++k) {
        data->Acquire();
        data->Release();
        other->Acquire();
        other->Release();
    }
    EXPECT_FALSE(data->SwappedOut);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"ошибка создания файла", "ошибка создания файла"}));
    // With a usable folder again, the next release of the same set swaps out normally.
    GlobalOptions.TempDir = temp.Path();
    data->Acquire();
    data->Release();
    EXPECT_TRUE(data->SwappedOut);
}

TEST(SurfaceData, AnAllocationFailureInsideACopyOrCropAnswersWithTheMemoryMessage)
{
    platform::MessageRecorder messages;
    auto src = SmallSet();
    TSurfaceData copy("");
    // The second channel's share of each pass fails while the others run.
    platform::FailParallelItemForTesting(1);
    EXPECT_FALSE(copy.CopyFrom(*src));
    platform::FailParallelItemForTesting(1);
    EXPECT_FALSE(copy.CropFrom(*src, 0, 0, 3, 3));
    // SIZE_MAX is given so that later passes in this test run without a forced failure.
    platform::FailParallelItemForTesting(SIZE_MAX);
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{LoadErrorText(fmtErrorMemory), LoadErrorText(fmtErrorMemory)}));
    // After a failed copy or crop the target is left empty, with no channels and a zero width.
    for (const auto& ch : copy.Channels)
        EXPECT_FALSE(ch);
    EXPECT_EQ(copy.Header.Width, 0);
    // The source is whole, and a copy without the failure succeeds.
    ASSERT_TRUE(copy.CopyFrom(*src));
    EXPECT_EQ(Values(*copy.Channels[2]), Values(*src->Channels[2]));
}

// The clean-up of leftovers passes over the swap files of this very run.
TEST_F(SurfaceDataSwap, TheLeftoverCleanUpKeepsTheSwapFilesOfTheRunningProgram)
{
    auto data = SmallSet();
    const auto before = Values(*data->Channels[0]);
    data->Release();
    ASSERT_TRUE(data->SwappedOut);
    // A swap-file-named stray is written next to the live swap file.
    testsupport::WriteBytes(temp.File("TMP60000.$$$"), {1, 2, 3});  // an ended run's
    RemoveLeftoverSwapFiles();
    // Only the live swap file remains; the stray is gone.
    ASSERT_EQ(temp.List(), std::vector<std::string>{platform::ExtractFileName(data->SwapFile)});
    data->Acquire();
    ASSERT_FALSE(data->SwappedOut);
    // The kept file still reloads exactly.
    EXPECT_EQ(Values(*data->Channels[0]), before);
    EXPECT_TRUE(temp.List().empty());
    EXPECT_TRUE(messages.Texts().empty());
}

// A swap file damaged behind the program's back or put back as a FIFO (which must not block
// the reload) is a read error, one put back as a folder an open error; either leaves the
// set out.
TEST_F(SurfaceDataSwap, AReloadFailureLeavesTheSetOut)
{
    // Each case names the way the swap file is damaged and the one message it should produce.
    struct Damage {
        const char* name;
        std::function<void(const std::string&)> damage;
        const char* message;
    };
    const Damage damages[] = {
        {"damaged", [](const std::string& path) { testsupport::WriteBytes(path, {1, 0, 0}); }, "ошибка чтения"},
        {"FIFO", [](const std::string& path) { ::unlink(path.c_str()); ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         "ошибка чтения"},
        {"folder", [](const std::string& path) { ::unlink(path.c_str()); ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); },
         "ошибка открытия файла"},
    };
    for (const auto& [name, damage, message] : damages) {
        messages.Clear();
        auto data = SmallSet();
        data->Release();
        ASSERT_TRUE(data->SwappedOut) << name;
        const std::string swap = data->SwapFile;
        damage(swap);
        // EndsWithoutWaitingOn checks that Acquire returns instead of hanging on the swap path.
        EXPECT_TRUE(testsupport::EndsWithoutWaitingOn({swap}, [&] { data->Acquire(); })) << name;
        EXPECT_TRUE(data->SwappedOut) << name;
        // The count still rises to one even though the reload failed and the set stays swapped
        // out.
        EXPECT_EQ(data->LockCount, 1) << name;
        EXPECT_EQ(messages.Texts(), std::vector<std::string>{message}) << name;
        // The set is destroyed before the damaged path is removed. Both rmdir and unlink are
        // called because the path may now be a folder or a file; the call that does not fit simply
        // fails.
        data.reset();
        ::rmdir(swap.c_str());
        ::unlink(swap.c_str());
    }
}

TEST(SurfaceData, CopyIsDeepAndNamesChannelsBySlot)
{
    platform::MessageRecorder messages;
    auto src = SmallSet();
    // The header name and the channel name are both changed, to show that the copy takes its
    // channel name from the slot and its header from the source.
    std::strcpy(src->Channels[0]->Header.Name, "Custom");
    src->Channels[0]->Name = "Custom";
    src->Channels[0]->Markers->Add(7, 9, 9, 9);
    src->Channels[0]->BuildPalette();
    TSurfaceData copy("");
    ASSERT_TRUE(copy.CopyFrom(*src));
    EXPECT_EQ(copy.Channels[0]->Name, "Topography");
    EXPECT_STREQ(copy.Channels[0]->Header.Name, "Custom");
    EXPECT_NE(copy.Channels[0].get(), src->Channels[0].get());
    EXPECT_EQ(Values(*copy.Channels[2]), Values(*src->Channels[2]));
    // The copy also carries the marker added just above.
    EXPECT_EQ(copy.Channels[0]->Markers->GetCount(), 4);
    EXPECT_EQ(copy.Channels[0]->Mean, src->Channels[0]->Mean);
    EXPECT_EQ(copy.ChannelList.size(), 3u);
    // The third entry of the channel list points at slot 20.
    EXPECT_EQ(copy.ChannelList[2].Locate.Channel, 20);
    EXPECT_EQ(copy.SourceFile, "src.spm");
    EXPECT_EQ(copy.Header.Width, 8);
    // The copy is independent of its source.
    src->Channels[0]->Lock();
    src->Channels[0]->SetValue(0, 0, 777);
    src->Channels[0]->Unlock();
    // The copy's first sample stays 0, so the two sets share no sample storage.
    EXPECT_EQ(Values(*copy.Channels[0])[0], 0);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST(SurfaceData, CropCutsInstrumentChannelsAndKeepsUserChannelsWhole)
{
    auto src = std::make_unique<TSurfaceData>("big.spm");
    src->Header.Width = 256;
    src->Header.Height = 256;
    // Slot 0 stores r*1000+c, so each sample shows its own row and column.
    AddChannel(*src, 0, 256, 256, [](int r, int c) { return r * 1000 + c; });
    AddChannel(*src, 20, 64, 64, [](int r, int c) { return r + c; });
    TSurfaceData cut("");
    // The corners are inclusive: columns 10 to 109 give 100, rows 20 to 69 give 50.
    ASSERT_TRUE(cut.CropFrom(*src, 10, 20, 109, 69));
    EXPECT_EQ(cut.Header.Width, 100);
    EXPECT_EQ(cut.Header.Height, 50);
    TSPMData& c0 = *cut.Channels[0];
    EXPECT_EQ(c0.Header.Width, 100);
    EXPECT_EQ(c0.Header.Height, 50);
    EXPECT_EQ(c0.Header.XStep, 2.5f);
    const auto v = Values(c0);
    // The first sample comes from row 20, column 10; the last from row 69, column 109.
    EXPECT_EQ(v[0], 20 * 1000 + 10);
    EXPECT_EQ(v[49 * 100 + 99], 69 * 1000 + 109);
    // Min and max are recomputed from the cut region, not copied from the source.
    EXPECT_EQ(c0.Header.Min, 20010);
    EXPECT_EQ(c0.Header.Max, 69109);
    // Slot 20 is not cut, so it stays 64 by 64 with identical samples.
    EXPECT_EQ(cut.Channels[20]->Header.Width, 64);
    EXPECT_EQ(Values(*cut.Channels[20]), Values(*src->Channels[20]));
}

TEST(SurfaceData, CropClipsItsRectangleToTheSourceAndRefusesAnEmptyOne)
{
    auto src = SmallSet();
    TSurfaceData cut("");
    // Columns are clipped to 0..7 and rows run from 4 to the source's last row, which leaves two
    // rows.
    ASSERT_TRUE(cut.CropFrom(*src, -5, 4, 100, 100));
    EXPECT_EQ(cut.Header.Width, 8);
    EXPECT_EQ(cut.Header.Height, 2);
    // 400 is the source sample at row 4, column 0.
    EXPECT_EQ(Values(*cut.Channels[0])[0], 400);
    TSurfaceData none("");
    // A rectangle that lies wholly outside the 8-wide source leaves nothing to cut, so the crop is
    // refused and no channel is created.
    EXPECT_FALSE(none.CropFrom(*src, 20, 20, 30, 30));
    EXPECT_FALSE(none.Channels[0]);
}

TEST(SurfaceData, CopyOrCropOfASwappedOutSetIsRefusedWithOneMessage)
{
    testsupport::ScratchDir temp;
    GlobalOptions.TempDir = temp.Path();
    platform::MessageRecorder messages;
    auto src = SmallSet();
    // Releasing the set's only lock swaps it out before the copy and crop are attempted.
    src->Release();
    ASSERT_TRUE(src->SwappedOut);
    TSurfaceData copy("");
    EXPECT_FALSE(copy.CopyFrom(*src));
    EXPECT_FALSE(copy.CropFrom(*src, 0, 0, 3, 3));
    EXPECT_FALSE(copy.Channels[0]);
    // Each refused operation reports one message.
    EXPECT_EQ(messages.Texts(), (std::vector<std::string>{"Lock data", "Lock data"}));
    // Channel operations on the shells refuse once each, never per sample.
    messages.Clear();
    src->ComputeStatistics(NoChannel);
    // At most one message for each of the three channels.
    EXPECT_LE(messages.Count(), 3u);
    src->DeleteChannel(0);  // nothing while out
    EXPECT_TRUE(src->Channels[0]);
    GlobalOptions.TempDir.clear();
}

TEST(SurfaceData, FindsChannelsByExactNameAndAnswersSteps)
{
    auto data = SmallSet();
    EXPECT_EQ(data->IndexOfChannel("Phase"), 2);
    // The lookup is case sensitive.
    EXPECT_EQ(data->IndexOfChannel("phase"), -1);
    EXPECT_EQ(data->FindChannel("Tip"), data->Channels[20].get());
    EXPECT_EQ(data->FindChannel("Nothing"), nullptr);
    // Steps and unit are read from channel 0's header.
    EXPECT_EQ(data->GetXStep(), 2.5f);
    EXPECT_EQ(data->GetYStep(), 3.5f);
    EXPECT_STREQ(data->GetXYUnit(), "nm");
    data->DeleteChannel(2);
    EXPECT_FALSE(data->Channels[2]);
    EXPECT_FALSE(data->Present.Contains(2));
    data->DeleteChannel(0);
    // After channel 0 is deleted, the step falls back to zero.
    EXPECT_EQ(data->GetXStep(), 0.0f);  // no channel 0: no step, no crash
}

TEST(SurfaceData, StatisticsOfEveryChannelMatchOneByOne)
{
    auto a = SmallSet();
    auto b = SmallSet();
    // -1 is set as a marker, so the EXPECT_NE below proves that every channel was really
    // recomputed.
    for (auto* d : {a.get(), b.get()})
        for (auto& ch : d->Channels)
            if (ch)
                ch->Mean = ch->Rq = -1;
    // NoChannel computes every occupied slot in one call; b does them one slot at a time.
    a->ComputeStatistics(NoChannel);
    for (int c : {0, 2, 20})
        b->ComputeStatistics(c);
    for (int c : {0, 2, 20}) {
        EXPECT_EQ(a->Channels[c]->Mean, b->Channels[c]->Mean) << c;
        EXPECT_EQ(a->Channels[c]->Rq, b->Channels[c]->Rq) << c;
        EXPECT_NE(a->Channels[c]->Rq, -1) << c;
    }
}

// The file reports name: a channel's own source file, the data set's for a channel the
// program made, nothing without either.
TEST(ChannelSourceFile, IsTheChannelsOwnElseTheDataSetsFile)
{
    TSurfaceData set("/data/scan.spm");
    TSPMData loaded(2, 2, 0);
    loaded.SourceFile = "/other/first.spm";
    TSPMData made(2, 2, 0);
    EXPECT_EQ(ChannelSourceFile(loaded, &set), "/other/first.spm");
    EXPECT_EQ(ChannelSourceFile(made, &set), "/data/scan.spm");
    // With no set and no file of its own, the name is empty.
    EXPECT_EQ(ChannelSourceFile(made, nullptr), "");
    TSurfaceData unnamed("");
    EXPECT_EQ(ChannelSourceFile(made, &unnamed), "");
}

// A cut of a channel smaller than the set keeps zeros where the channel holds nothing; every
// cut channel, of several bands of rows, gets the range and the statistics that computing
// them afresh gives, exactly.
TEST(SurfaceData, CropTakesTheRangeAndStatisticsOfItsCutAsAFreshPassDoes)
{
    auto src = std::make_unique<TSurfaceData>("big.spm");
    src->Header.Width = 300;
    src->Header.Height = 260;
    // Slot 0 covers the whole set with scattered signed values.
    AddChannel(*src, 0, 300, 260,
               [](int r, int c) { return (r * 7919 + c * 104729) % 90001 - 45000; });
    // Slot 1 is only 150 by 100, smaller than the cut region, so the cut is padded with zeros.
    AddChannel(*src, 1, 150, 100, [](int r, int c) { return 5 + r * 3 + c; });
    // Spans that are counted, with the extremes of the source as they are and stale.
    AddChannel(*src, 2, 300, 260, [](int r, int c) { return (r * 31 + c * 17) % 1500 - 700; });
    AddChannel(*src, 3, 300, 260, [](int r, int c) { return (r * 13 + c * 7) % 900 + r / 9; });
    // This makes the source's stored max too low, so a crop that copied it instead of recomputing
    // it would fail the checks below.
    src->Channels[3]->Header.Max -= 40;
    TSurfaceData cut("");
    // Columns 120 to 279 and rows 40 to 239, inclusive, give a cut of 160 by 200.
    ASSERT_TRUE(cut.CropFrom(*src, 120, 40, 279, 239));
    ASSERT_EQ(cut.Header.Width, 160);
    ASSERT_EQ(cut.Header.Height, 200);

    const auto small = Values(*cut.Channels[1]);
    ASSERT_EQ(small.size(), 160u * 200u);
    // Slot 1 has columns up to 149, so the cut holds data in its first 30 columns (0..29) and only
    // the first 60 rows (source rows 40..99).
    EXPECT_EQ(small[0], 5 + 40 * 3 + 120);
    EXPECT_EQ(small[29], 5 + 40 * 3 + 149);
    EXPECT_EQ(small[30], 0);                    // past the channel's last column
    EXPECT_EQ(small[std::size_t(60) * 160], 0); // past its last row
    // The padding zeros set the minimum; the maximum is the channel's last sample, at row 99 and
    // column 149.
    EXPECT_EQ(cut.Channels[1]->Header.Min, 0);
    EXPECT_EQ(cut.Channels[1]->Header.Max, 5 + 99 * 3 + 149);

    for (int slot : {0, 1, 2, 3}) {
        TSPMData& got = *cut.Channels[slot];
        // A fresh channel with the same samples and ZScale is ranged and measured from scratch, so
        // every field must match exactly.
        TSPMData fresh(got.Header.Width, got.Header.Height, slot);
        fresh.Header.ZScale = got.Header.ZScale;
        // Lock is held while GetData is written, as in the copy test.
        fresh.Lock();
        const auto values = Values(got);
        std::memcpy(fresh.GetData(), values.data(), values.size() * sizeof(std::int32_t));
        fresh.Unlock();
        fresh.ComputeRange();
        fresh.ComputeStatistics();
        EXPECT_EQ(got.Header.Min, fresh.Header.Min) << slot;
        EXPECT_EQ(got.Header.Max, fresh.Header.Max) << slot;
        EXPECT_EQ(got.Mean, fresh.Mean) << slot;
        EXPECT_EQ(got.Ra, fresh.Ra) << slot;
        EXPECT_EQ(got.Rq, fresh.Rq) << slot;
        EXPECT_EQ(got.Rsk, fresh.Rsk) << slot;
        EXPECT_EQ(got.Rku, fresh.Rku) << slot;
        // Every cut channel must also have a palette built.
        EXPECT_TRUE(got.HasPalette) << slot;
    }
}
