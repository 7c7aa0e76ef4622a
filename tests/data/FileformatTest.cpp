/*
 * Tests the table of file formats and the dispatch functions that read info, load and save through
 * a slot. They cover the built-in slots and the dialog filters built from them, which open-dialog
 * entry opens which path, and the status-to-text tables. They also cover entries from description
 * files, which read and write nothing, and round trips of SPM0, SPM1 and MSS data with markers,
 * cut files, failed allocations and scans that are not regular files. The Dispatch fixture fills
 * the global format table before each test and empties it afterwards. Its Save and Open helpers
 * call the same slot functions the program uses, and a message recorder catches every error that
 * is shown.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>

#include "data/DataFixtures.h"
#include "data/Fileformat.h"
#include "data/FormatTables.h"
#include "data/Options.h"
#include "data/Spm1format.h"
#include "platform/core/Messages.h"
#include "platform/core/Parallel.h"
#include "support/DialogEntries.h"
#include "support/TestSupport.h"

using namespace datafixtures;

namespace {

class Dispatch : public ::testing::Test {
protected:
    // FileFormats is a global table, so every test starts from the registered built-ins and leaves
    // nothing behind for the next one.
    void SetUp() override { RegisterBuiltInFormats(); }
    void TearDown() override { ClearFileFormats(); }

    // Writes the set through a format slot and answers the path.
    std::string Save(TSurfaceData& data, int slot, ChannelSet channels, const char* name)
    {
        const std::string path = dir.File(name);
        // This uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(SaveWithFormat(FileFormats[slot].get(), path, &data, &channels), fmtOk);
        return path;
    }

    // A fresh data set that reads the file's info and then the channels it offers.
    std::unique_ptr<TSurfaceData> Open(const std::string& path, int slot, std::int32_t* status)
    {
        // A data set is made from the path, and its info is read before anything is loaded.
        auto data = std::make_unique<TSurfaceData>(path);
        *status = ReadInfoWithFormat(FileFormats[slot].get(), slot, data.get());
        // On failure the data set comes back as it is, so the caller can check the status and what
        // the info step left in it.
        if (*status != fmtOk)
            return data;
        ChannelSet channels = data->Available;
        // Only data channels are requested. MarkersChannel, which Available may list, is left out
        // of the request.
        channels.Exclude(MarkersChannel);
        *status = LoadWithFormat(FileFormats[slot].get(), path, data.get(), &channels);
        // LoadWithFormat narrows the request to what it actually loaded, as
        // AFailedLoadTouchesNoSlot checks. Present records that narrowed set.
        data->Present = channels;
        return data;
    }

    testsupport::ScratchDir dir;
    platform::MessageRecorder messages;
};

}  // namespace

TEST(FormatTable, PlacesTheBuiltInFormats)
{
    RegisterBuiltInFormats();
    // Registration fills exactly the built-in slots, so the count equals the first slot left for
    // plug-ins.
    ASSERT_EQ(FileFormatCount, FirstPlugInFormat);
    EXPECT_EQ(FileFormats[0]->FilterText, "SPM format (*.spm;*.ppm)|*.spm;*.ppm");
    EXPECT_EQ(FileFormats[1]->FilterText, "SPM format 2001 (*.spm)|*.spm");
    EXPECT_EQ(FileFormats[2]->FilterText, "MSS format (*.afm)|*.afm");
    EXPECT_EQ(FileFormats[0]->Extension, ".spm");
    EXPECT_EQ(FileFormats[2]->Extension, ".afm");
    EXPECT_EQ(FileFormats[0]->MultiMatrix, 0);
    EXPECT_EQ(FileFormats[1]->MultiMatrix, 1);
    for (int i = 0; i < FirstPlugInFormat; ++i) {
        // Every built-in slot has kind 0 and all three procedures set.
        EXPECT_EQ(FileFormats[i]->Kind, 0);
        EXPECT_TRUE(FileFormats[i]->GetInfoProc && FileFormats[i]->LoadProc && FileFormats[i]->SaveProc);
    }
    EXPECT_FALSE(FileFormats[FirstPlugInFormat]);
    // Clearing resets the count and empties the slots, including slot 0.
    ClearFileFormats();
    EXPECT_EQ(FileFormatCount, 0);
    EXPECT_FALSE(FileFormats[0]);
}

// The dialogs' filters are built from the table: byte for byte the texts the program has
// always shown, the entries of description files (8-bit texts) after them in slot order.
TEST(FormatTable, DialogFiltersComeFromTheTable)
{
    RegisterBuiltInFormats();
    // The open filter leaves out the 2001 slot and adds a BMP entry plus an "All supported files"
    // entry. The save filter lists only the two SPM slots, under texts of their own.
    const std::string open = "SPM format (*.spm;*.ppm)|*.spm;*.ppm|MSS format (*.afm)|*.afm|BMP format (*.bmp)|*.bmp|"
                             "All supported files|*.spm;*.ppm;*.afm;*.bmp";
    const std::string save = "SPM file (*.spm)|*.spm|SPM file 2001 (*.spm)|*.spm";
    // One extension comes back per save entry, in filter order.
    const std::vector<std::string> saved = {".spm", ".spm"};
    std::vector<std::string> extensions;
    EXPECT_EQ(DialogFilter(TFileDialog::Open), open);
    EXPECT_EQ(DialogFilter(TFileDialog::Save, &extensions), save);
    EXPECT_EQ(extensions, saved);

    const int first = FirstPlugInFormat;
    // Plug-in entries are placed straight into the table after the built-ins, and FileFormatCount
    // is raised to cover them.
    FileFormats[first] = std::make_unique<TFileFormat>("a.so", "Format \xE0", 0, "*.f\xE0");
    FileFormats[first + 1] = std::make_unique<TFileFormat>("b.so", "Other", 1, "*.oth");
    FileFormatCount = first + 2;
    extensions.clear();
    // The description file's 8-bit text appears converted in the filters. The extension list, by
    // contrast, keeps the raw pattern bytes, as the expected vector below shows.
    EXPECT_EQ(DialogFilter(TFileDialog::Open), open + "|Format \xD0\xB0|*.f\xD0\xB0|Other|*.oth");
    EXPECT_EQ(DialogFilter(TFileDialog::Save, &extensions), save + "|Format \xD0\xB0|*.f\xD0\xB0|Other|*.oth");
    std::vector<std::string> expected = saved;
    expected.insert(expected.end(), {"*.f\xE0", "*.oth"});
    EXPECT_EQ(extensions, expected);
    std::string more;
    // Every slot up to MaxFileFormats is filled, to check that the filter takes each entry up to
    // the table's limit without dropping any.
    for (int slot = first + 2; slot < MaxFileFormats; ++slot) {
        FileFormats[slot] = std::make_unique<TFileFormat>("c.so", "F" + std::to_string(slot), 0, "*.x");
        more += "|F" + std::to_string(slot) + "|*.x";
    }
    FileFormatCount = MaxFileFormats;
    extensions.clear();
    EXPECT_EQ(DialogFilter(TFileDialog::Save, &extensions),
              save + "|Format \xD0\xB0|*.f\xD0\xB0|Other|*.oth" + more);
    // The two built-in extensions are counted, plus one for each slot from FirstPlugInFormat up to
    // MaxFileFormats.
    EXPECT_EQ(extensions.size(), saved.size() + std::size_t(MaxFileFormats - first));
    ClearFileFormats();
}

// What each entry of the open dialog opens; under "All supported files" (shown first) the
// file's extension, in any case, picks the entry whose patterns hold it.
TEST(FormatTable, OpenDialogChoicesFollowItsEntries)
{
    RegisterBuiltInFormats();
    FileFormats[FirstPlugInFormat] = std::make_unique<TFileFormat>("a.so", "Other", 0, "*.oth");
    FileFormatCount = FirstPlugInFormat + 1;
    // The entries as the dialog shows them.
    const std::string filter = DialogFilter(TFileDialog::Open);
    // Entry indices are looked up by name, so the rows do not depend on how entries are positioned
    // in the filter.
    const int spm = testsupport::FilterEntryNamed(filter, "SPM format (*.spm;*.ppm)");
    const int mss = testsupport::FilterEntryNamed(filter, "MSS format (*.afm)");
    const int bmp = testsupport::FilterEntryNamed(filter, "BMP format (*.bmp)");
    const int all = testsupport::FilterEntryNamed(filter, "All supported files");
    const int other = testsupport::FilterEntryNamed(filter, "Other");
    EXPECT_EQ(AllSupportedFilesIndex(), all);
    // Each row gives a dialog index, a path, the expected road and the slot to expect where the
    // road carries one.
    struct Row { int index; const char* path; TOpenRoad road; int slot; };
    // A named entry ignores the extension: the SPM entry opens an .afm path as SPM, and MSS opens
    // an .spm path through slot 2. Under "All supported files" the match ignores case and uses
    // only the last name's extension. So a directory called .spm, a double extension and a bare
    // name all give None, as do plug-in entries and indices 0 and -1.
    const Row rows[] = {
        {spm, "/d/scan.afm", TOpenRoad::SpmKind, 0},  {mss, "/d/scan.spm", TOpenRoad::Slot, 2},
        {bmp, "/d/scan", TOpenRoad::Bitmap, ImportedBitmapFormat},
        {all, "/d/a.SPM", TOpenRoad::SpmKind, 0},     {all, "/d/a.Ppm", TOpenRoad::SpmKind, 0},
        {all, "/d/a.afm", TOpenRoad::Slot, 2},        {all, "/d/a.BMP", TOpenRoad::Bitmap, ImportedBitmapFormat},
        {all, "/d/a.oth", TOpenRoad::None, -1},       {all, "/d.spm/a", TOpenRoad::None, -1},
        {all, "/d/a.spm.txt", TOpenRoad::None, -1},   {all, "/d/spm", TOpenRoad::None, -1},
        {other, "/d/a.oth", TOpenRoad::None, -1},     {0, "/d/a.spm", TOpenRoad::None, -1},
        {-1, "/d/a.spm", TOpenRoad::None, -1},
    };
    for (const Row& r : rows) {
        const TOpenChoice choice = OpenDialogChoice(r.index, r.path);
        EXPECT_EQ(choice.Road, r.road) << r.index << " " << r.path;
        // The slot is checked only for the Slot and Bitmap roads. For None and SpmKind the
        // choice's Slot is not compared.
        if (r.road != TOpenRoad::None && r.road != TOpenRoad::SpmKind) {
            EXPECT_EQ(choice.Slot, r.slot) << r.index << " " << r.path;
        }
    }
    ClearFileFormats();
}

TEST(FormatTable, MessageTablesFollowTheStatus)
{
    struct Row { std::int32_t status; const char* english; const char* second; };
    // Status -8 has text only in the first table. Unknown codes, down to INT32_MIN, give empty
    // strings in both tables rather than an out-of-range lookup.
    const Row rows[] = {
        {0, "", "нет ошибок"},
        {1, "No file", "отсутствие файла"},
        {-2, "Error create file", "ошибка создания файла"},
        {-3, "Error open file", "ошибка открытия файла"},
        {-4, "Error read file", "ошибка чтения"},
        {-5, "Error write file", "ошибка записи"},
        {-6, "Invalid format file", "ошибка формата"},
        {-7, "Error memory allocate", "ошибка работы с памятью"},
        {-8, "Values out of the format's range", ""},
        {-9, "", ""},
        {INT32_MIN, "", ""},
    };
    for (const Row& r : rows) {
        EXPECT_STREQ(FormatErrorText(r.status), r.english) << r.status;
        EXPECT_STREQ(LoadErrorText(r.status), r.second) << r.status;
    }
    platform::MessageRecorder messages;
    // With a null parent, the message still appears once, in English, under the caption "Error"
    // with the error icon.
    ShowFormatError(nullptr, fmtErrorFormat);
    ASSERT_EQ(messages.Count(), 1u);
    EXPECT_EQ(messages.Recorded()[0].Text, "Invalid format file");
    EXPECT_EQ(messages.Recorded()[0].Caption, "Error");
    EXPECT_EQ(messages.Recorded()[0].Icon, platform::MessageIcon::Error);
}

TEST(FormatTable, ADescriptionFileEntryReadsAndWritesNothing)
{
    // The entry is built from a library name, a filter text, a kind and a pattern. Its procedures
    // succeed without touching anything.
    TFileFormat entry("lib.so", "Other format", 1, "*.oth");
    EXPECT_EQ(entry.Kind, 1);
    EXPECT_EQ(entry.FilterText, "Other format");
    ChannelSet available{3};
    TFileHeader header{};
    header.Width = 77;
    TChannelNameTable names{};
    std::strcpy(names[0], "kept");
    // Even for a path that does not exist, GetInfo answers fmtOk and leaves the channel set, the
    // header width and the names as they were.
    EXPECT_EQ(CallGetInfo(&entry, "/no/such/file", &available, &names, &header), fmtOk);
    EXPECT_EQ(available, ChannelSet{3});
    EXPECT_EQ(header.Width, 77);
    EXPECT_STREQ(names[0], "kept");

    auto data = SmallSet();
    ChannelSet channels{0};
    // Loading leaves channel 0 in place, and saving creates no file in the folder.
    EXPECT_EQ(LoadWithFormat(&entry, "/no/such/file", data.get(), &channels), fmtOk);
    EXPECT_TRUE(data->Channels[0]);
    testsupport::ScratchDir dir;
    ChannelSet save{0};
    EXPECT_EQ(SaveWithFormat(&entry, dir.File("x"), data.get(), &save), fmtOk);
    EXPECT_TRUE(dir.List().empty());
}

TEST_F(Dispatch, AnSpm0FileOffersOneTopographyChannel)
{
    auto data = SmallFileSet();
    // Channel 2 is saved through the SPM0 slot, yet the file offers only channel 0, named
    // Topography. SPM0 holds a single channel.
    const std::string path = Save(*data, 0, {2}, "one.spm");
    std::int32_t status;
    auto opened = Open(path, 0, &status);
    ASSERT_EQ(status, fmtOk);
    EXPECT_EQ(opened->Available, ChannelSet{0});
    ASSERT_EQ(opened->ChannelList.size(), 1u);
    EXPECT_EQ(opened->ChannelList[0].Name, "Topography");
    EXPECT_EQ(opened->ChannelList[0].Locate.Path, path);
    EXPECT_EQ(opened->ChannelList[0].Locate.Channel, 0);
    EXPECT_EQ(opened->ChannelList[0].Locate.FormatIndex, 0);
    ASSERT_TRUE(opened->Channels[0]);
    EXPECT_EQ(opened->Channels[0]->Name, "Topography");
    // SPM0 keeps no markers: the loaded channel has the default three.
    EXPECT_EQ(opened->Channels[0]->Markers->GetCount(), 3);
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(Dispatch, SavingNamesAnEmptySlotDropsItAndAsksForMarkers)
{
    auto data = SmallSet();
    // Channel 7 holds no data in SmallSet. The save removes it from the set and adds
    // MarkersChannel, and the header's ChannelMask is set to match.
    ChannelSet channels{0, 7};
    ASSERT_EQ(SaveWithFormat(FileFormats[1].get(), dir.File("a.spm"), data.get(), &channels), fmtOk);
    EXPECT_EQ(channels, (ChannelSet{0, MarkersChannel}));
    EXPECT_EQ(data->Header.ChannelMask, 0x80000001u);
}

TEST_F(Dispatch, Spm1RoundTripKeepsMarkersUserChannelsAndEveryMarker)
{
    auto data = SmallFileSet();
    TSPMData* ch0 = data->Channels[0].get();
    // More markers than the old fixed buffer of 50 could hold.
    for (int k = 0; k < 60; ++k)
        ch0->Markers->Add(k % 40, k, 2 * k % 256, 255 - k);
    ch0->BuildPalette();
    // Channel 2 keeps no markers at all: it must come back with the default palette.
    data->Channels[2]->Markers = std::make_unique<TPALETTEMARKER>();
    // The set holds two standard channels and user channel 20.
    const std::string path = Save(*data, 1, {0, 2, 20}, "all.spm");

    std::int32_t status;
    auto opened = Open(path, 1, &status);
    ASSERT_EQ(status, fmtOk);
    EXPECT_EQ(opened->Available, (ChannelSet{0, 2, 20, MarkersChannel}));
    ASSERT_TRUE(opened->Channels[0] && opened->Channels[2] && opened->Channels[20]);
    EXPECT_EQ(opened->Channels[0]->Markers->GetCount(), 63);
    // A channel saved with no markers loads with the three defaults and still gets a palette.
    EXPECT_EQ(opened->Channels[2]->Markers->GetCount(), 3);
    EXPECT_TRUE(opened->Channels[2]->HasPalette);
    EXPECT_EQ(opened->Channels[20]->Header.Width, 5);
    EXPECT_EQ(opened->Channels[20]->Header.Height, 3);
    EXPECT_EQ(Values(*opened->Channels[20]), Values(*data->Channels[20]));
    EXPECT_EQ(Values(*opened->Channels[0]), Values(*data->Channels[0]));
    EXPECT_EQ(opened->Channels[0]->Header.Min, 0);
    EXPECT_EQ(opened->Channels[0]->Header.Max, 507);
    // Each loaded channel records the file it came from.
    EXPECT_EQ(opened->Channels[0]->SourceFile, path);
    EXPECT_EQ(opened->ChannelList.size(), 3u);
}

TEST_F(Dispatch, AnUnreadableFileShowsTheEnglishTextAndKeepsTheChannelList)
{
    std::vector<std::uint8_t> spm1Word(512, 0);
    // One of the file's markers is fed to the wrong slot, so the SPM0 reader sees an invalid
    // format.
    spm1Word[0] = 1;  // an SPM1 file offered as SPM0
    testsupport::WriteBytes(dir.File("bad.spm"), spm1Word);
    TSurfaceData data(dir.File("bad.spm"));
    data.ChannelList.push_back({"kept", {}});
    // The failed read shows the English text and leaves the ChannelList built before it untouched.
    EXPECT_EQ(ReadInfoWithFormat(FileFormats[0].get(), 0, &data), fmtErrorFormat);
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Invalid format file"});
    ASSERT_EQ(data.ChannelList.size(), 1u);
    EXPECT_EQ(data.ChannelList[0].Name, "kept");

    TSurfaceData missing(dir.File("none.spm"));
    // A missing file answers fmtErrorOpen from the SPM1 slot, and its message is appended.
    EXPECT_EQ(ReadInfoWithFormat(FileFormats[1].get(), 1, &missing), fmtErrorOpen);
    EXPECT_EQ(messages.Texts().back(), "Error open file");
}

// Every reader takes regular files only: a FIFO named as a scan of each kind (which must not
// block the reader) and a device are read errors; a folder cannot be opened as a file and is
// an open error. Either way nothing is loaded and the channel list is kept.
TEST_F(Dispatch, ScansThatAreNoRegularFilesAreRefusedWithoutWaiting)
{
    // The folder named "fifo" holds the pipes. The folder named "folder" holds directories with
    // the same scan names.
    ASSERT_EQ(::mkdir(dir.File("fifo").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0700), 0);
    std::vector<std::string> fifos;
    for (const char* name : {"x.spm", "x.ppm", "x.afm"}) {
        fifos.push_back(dir.File("fifo/") + name);
        ASSERT_EQ(::mkfifo(fifos.back().c_str(), 0600), 0);
        ASSERT_EQ(::mkdir((dir.File("folder/") + name).c_str(), 0700), 0);
    }
    struct Case {
        int slot;
        const char* name;
    };
    // Slot 0 reads both .spm and .ppm, slot 1 reads .spm and slot 2 reads .afm. Each case gives a
    // FIFO and a directory below.
    const Case cases[] = {{0, "x.spm"}, {0, "x.ppm"}, {1, "x.spm"}, {2, "x.afm"}};
    struct Scan {
        int slot;
        std::string path;
        std::int32_t status;
        const char* message;
    };
    std::vector<Scan> files;
    for (const Case& c : cases) {
        files.push_back({c.slot, dir.File("fifo/") + c.name, fmtErrorRead, "Error read file"});
        files.push_back({c.slot, dir.File("folder/") + c.name, fmtErrorOpen, "Error open file"});
    }
    // /dev/null is a device, not a regular file, and is refused as a read error.
    files.push_back({1, "/dev/null", fmtErrorRead, "Error read file"});
    // The lambda runs under a guard that reports whether it finished without blocking on any of
    // the FIFOs.
    const bool inTime = testsupport::EndsWithoutWaitingOn(fifos, [&] {
        for (const auto& [slot, path, status, message] : files) {
            messages.Clear();
            TFileFormat& format = *FileFormats[slot];
            // Available starts non-empty so the test can see the reader empty it on failure.
            ChannelSet available{3};
            TFileHeader header{};
            TChannelNameTable names{};
            EXPECT_EQ(format.GetInfoProc(path.c_str(), &available, &header, &names), status) << path;
            EXPECT_TRUE(available.Empty()) << path;
            formattables::Tables t;
            // Likewise, the request must come back empty when the load fails.
            ChannelSet request{0, 4, MarkersChannel};
            EXPECT_EQ(format.LoadProc(path.c_str(), 8, 6, t.table, &t.arrays, &request), status) << path;
            EXPECT_TRUE(request.Empty()) << path;

            TSurfaceData data(path);
            data.ChannelList.push_back({"kept", {}});
            // Through the dispatcher, each failure shows exactly one message and keeps the
            // existing channel list.
            EXPECT_EQ(ReadInfoWithFormat(&format, slot, &data), status) << path;
            EXPECT_EQ(messages.Texts(), std::vector<std::string>{message}) << path;
            ASSERT_EQ(data.ChannelList.size(), 1u) << path;
        }
    });
    EXPECT_TRUE(inTime) << "a reader waited on a FIFO";
}

TEST_F(Dispatch, AFailedLoadTouchesNoSlot)
{
    auto data = SmallFileSet();
    const std::string path = Save(*data, 1, {0, 2}, "cut.spm");
    auto bytes = testsupport::ReadBytes(path);
    // The file is cut inside the second channel's samples, so the first channel's data reads fully
    // before the load fails.
    bytes.resize(224 + 2 * 336 + 2 * 8 * 6 + 10);  // the second channel's samples cut short
    testsupport::WriteBytes(path, bytes);
    TSPMData* before = data->Channels[0].get();
    ChannelSet channels{0, 2};
    EXPECT_EQ(LoadWithFormat(FileFormats[1].get(), path, data.get(), &channels), fmtErrorRead);
    // Slot 0 still holds the same object. The failed load replaced nothing, yet channel 0 is
    // dropped from the returned set.
    EXPECT_EQ(data->Channels[0].get(), before);
    EXPECT_FALSE(channels.Contains(0));
}

TEST_F(Dispatch, AnAllocationFailureWhileChannelsAreBuiltAnswersMinus7AndTouchesNoSlot)
{
    auto data = SmallFileSet();
    const std::string path = Save(*data, 1, {0, 2, 20}, "all.spm");
    TSPMData* before[] = {data->Channels[0].get(), data->Channels[2].get(), data->Channels[20].get()};
    ChannelSet channels{0, 2, 20};
    // The hook makes parallel item 2 fail as an allocation would. SIZE_MAX, set right after, turns
    // the hook off again.
    platform::FailParallelItemForTesting(2);
    EXPECT_EQ(LoadWithFormat(FileFormats[1].get(), path, data.get(), &channels), fmtErrorMemory);
    platform::FailParallelItemForTesting(SIZE_MAX);
    // The whole request comes back empty, and none of the three existing channel objects is
    // replaced.
    EXPECT_EQ(channels, ChannelSet{});
    EXPECT_EQ(data->Channels[0].get(), before[0]);
    EXPECT_EQ(data->Channels[2].get(), before[1]);
    EXPECT_EQ(data->Channels[20].get(), before[2]);
}

TEST_F(Dispatch, MssStillOpensThroughItsSlotWithDescriptionFileEntriesInstalled)
{
    // A plug-in entry is installed so the test shows that it does not take over the MSS slot.
    FileFormats[FirstPlugInFormat] = std::make_unique<TFileFormat>("x.so", "X files", 0, "*.x");
    FileFormatCount = FirstPlugInFormat + 1;
    std::vector<std::uint8_t> mss(232, 0);
    mss[4] = 2;  // height
    mss[6] = 3;  // width
    const double z = 0.25;
    std::memcpy(&mss[192], &z, 8);
    // Twelve 16-bit samples follow the header: two channels of 3 × 2 samples each, one after the
    // other.
    for (int i = 0; i < 12; ++i)
        testsupport::Put<std::uint16_t>(mss, static_cast<std::uint16_t>(60000 + i));
    testsupport::WriteBytes(dir.File("a.afm"), mss);
    std::int32_t status;
    auto opened = Open(dir.File("a.afm"), 2, &status);
    ASSERT_EQ(status, fmtOk);
    // The MSS file offers channel 0 (Topography) and then channel 4 (Frequency).
    EXPECT_EQ(opened->Available, (ChannelSet{0, 4}));
    ASSERT_EQ(opened->ChannelList.size(), 2u);
    EXPECT_EQ(opened->ChannelList[0].Name, "Topography");
    EXPECT_EQ(opened->ChannelList[1].Name, "Frequency");
    ASSERT_TRUE(opened->Channels[4]);
    EXPECT_EQ(Values(*opened->Channels[0])[0], 60000);
    // Channel 4 holds the second six samples, so its index 5 is sample 6 + 5 = 11, which is 60011.
    // Values above 32767 come back unchanged.
    EXPECT_EQ(Values(*opened->Channels[4])[5], 60011);
    EXPECT_EQ(opened->Channels[4]->Header.ZScale, 0.25f);
}

namespace {

using MarkerList = std::vector<std::array<std::int32_t, 4>>;  // position, red, green, blue

MarkerList ListOf(const TPALETTEMARKER& markers)
{
    // The markers are copied into plain arrays so that whole lists can be compared with EXPECT_EQ.
    MarkerList out(std::size_t(markers.GetCount()));
    for (std::int32_t k = 0; k < markers.GetCount(); ++k)
        markers.Get(k, out[std::size_t(k)][0], out[std::size_t(k)][1], out[std::size_t(k)][2],
                    out[std::size_t(k)][3]);
    return out;
}

// Markers that stand in the lists exactly in the given order, whatever their positions.
std::unique_ptr<TPALETTEMARKER> InOrder(const MarkerList& list)
{
    auto markers = std::make_unique<TPALETTEMARKER>();
    for (const auto& m : list) {
        // InsertAfter at Count - 1 appends to each colour list. Count is raised only after all
        // three inserts, so each list uses the same index.
        markers->Red.InsertAfter(markers->Count - 1, m[0], m[1]);
        markers->Green.InsertAfter(markers->Count - 1, m[0], m[2]);
        markers->Blue.InsertAfter(markers->Count - 1, m[0], m[3]);
        ++markers->Count;
    }
    return markers;
}

}  // namespace

TEST_F(Dispatch, LoadedMarkersAreThoseThatAddingThemInFileOrderGives)
{
    // A fixed seed makes every random marker set repeat from run to run.
    std::mt19937 rng(99);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int set = 0; set < 60; ++set) {
        // Any order a file may hold: ascending, with equal positions, or none at all.
        MarkerList stored(std::size_t(pick(1, 40)));
        // Every third set is ascending, with pairs sharing a position through k / 2 * 7: k = 0 and
        // 1 give 0, and k = 2 and 3 give 7.
        const bool ascending = set % 3 == 0;
        for (std::size_t k = 0; k < stored.size(); ++k)
            stored[k] = {ascending ? static_cast<std::int32_t>(k / 2) * 7 : pick(-3, 30), pick(0, 255),
                         pick(0, 255), pick(0, 255)};
        auto data = SmallFileSet();
        data->Channels[0]->Markers = InOrder(stored);
        const std::string path = Save(*data, 1, {0}, "order.spm");

        // The expected result is what Add builds from the markers in the order the file stores
        // them.
        TPALETTEMARKER added;
        for (const auto& m : stored)
            added.Add(m[0], m[1], m[2], m[3]);
        std::int32_t status;
        auto opened = Open(path, 1, &status);
        ASSERT_EQ(status, fmtOk);
        ASSERT_TRUE(opened->Channels[0] && opened->Channels[0]->Markers);
        EXPECT_EQ(ListOf(*opened->Channels[0]->Markers), ListOf(added)) << "set " << set;
        // For ascending input, Add keeps the stored order unchanged.
        if (ascending)
            EXPECT_EQ(ListOf(added), stored);
    }
}

TEST_F(Dispatch, MarkerListsOfAnySizeAreLoadedSavedAndSwappedInTheirOrder)
{
    // The set is released below and swapped out, so swap files must land in the scratch folder.
    GlobalOptions.TempDir = dir.Path();
    std::mt19937 rng(5);
    // The sizes run from one marker up to 65536.
    for (const std::size_t count : {std::size_t{1}, std::size_t{2}, std::size_t{65536}}) {
        // Ascending positions, many of them equal, with colours of their own.
        MarkerList list(count);
        std::int32_t position = static_cast<std::int32_t>(rng() % 5);
        for (auto& m : list) {
            // The position rises by one only when rng() % 3 == 0, so long runs share a position.
            position += static_cast<std::int32_t>(rng() % 3 == 0);
            m = {position, std::int32_t(rng() % 256), std::int32_t(rng() % 256), std::int32_t(rng() % 256)};
        }
        auto data = SmallFileSet();
        data->Channels[0]->Markers = InOrder(list);
        data->Channels[0]->BuildPalette();
        const std::string path = Save(*data, 1, {0, 2}, "many.spm");

        std::int32_t status;
        auto opened = Open(path, 1, &status);
        ASSERT_EQ(status, fmtOk);
        EXPECT_EQ(ListOf(*opened->Channels[0]->Markers), list) << count;
        const auto& entries = opened->Channels[0]->PaletteTable->palPalEntry;
        const auto& built = data->Channels[0]->PaletteTable->palPalEntry;
        ASSERT_EQ(entries.size(), built.size());
        // The palette built from the loaded markers must match the original byte for byte.
        EXPECT_EQ(std::memcmp(entries.data(), built.data(), entries.size() * sizeof entries[0]), 0);

        // Saved again: the same bytes.
        const std::string again = Save(*opened, 1, {0, 2}, "again.spm");
        // Saving the loaded set again reproduces the file exactly.
        EXPECT_EQ(testsupport::ReadBytes(again), testsupport::ReadBytes(path)) << count;

        // Releasing the last count swaps the set out and Acquire brings it back. The markers of
        // both channels must survive the swap.
        opened->Release();
        ASSERT_TRUE(opened->SwappedOut);
        opened->Acquire();
        ASSERT_FALSE(opened->SwappedOut);
        EXPECT_EQ(ListOf(*opened->Channels[0]->Markers), list) << count;
        EXPECT_EQ(ListOf(*opened->Channels[2]->Markers), ListOf(*data->Channels[2]->Markers));
    }
    EXPECT_TRUE(messages.Texts().empty());
    // TempDir is cleared so later tests do not point at a scratch folder that is about to be
    // removed.
    GlobalOptions.TempDir.clear();
}
