/*
 * Keeps the process-wide table of file formats (the built-in ones first, then entries from
 * description files) and routes info, load and save calls through its function pointers to the
 * data model. TFormatArrays is where buffers change hands. A loader allocates each channel's
 * values and markers through it, and LoadWithFormat then moves every value block into a new
 * TSPMData. SaveWithFormat instead points the arrays at the channels' locked matrices. Dialog
 * filters and open-dialog choices come from BuiltInFormats plus the table's slots from
 * FirstPlugInFormat on. Status codes become text through two 8-entry tables indexed by absolute
 * value.
 */
#include "Fileformat.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "ChannelStatistics.h"
#include "Mssformat.h"
#include "Spm0format.h"
#include "Spm1format.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Parallel.h"
#include "platform/core/Text.h"

// Indexed by a status's absolute value: fmtOk reads entry 0, fmtErrorMemory (-7) reads entry 7,
// and fmtNoChannel (1) lands on entry 1.
const char* const FormatErrorTexts[8] = {
    "",
    "No file",
    "Error create file",
    "Error open file",
    "Error read file",
    "Error write file",
    "Invalid format file",
    "Error memory allocate",
};

// Indexed the same way as FormatErrorTexts; read by LoadErrorText.
const char* const LoadErrorTexts[8] = {
    "нет ошибок",
    "отсутствие файла",
    "ошибка создания файла",
    "ошибка открытия файла",
    "ошибка чтения",
    "ошибка записи",
    "ошибка формата",
    "ошибка работы с памятью",
};

namespace {
// Widening to 64 bits before negating keeps INT32_MIN from overflowing. For example, -4 gives 4,
// while -8 or 9 gives -1 (outside the tables).
int TableIndex(std::int32_t status)
{
    const std::int64_t a = status < 0 ? -static_cast<std::int64_t>(status) : status;
    return a < 8 ? static_cast<int>(a) : -1;
}
}  // namespace

const char* FormatErrorText(std::int32_t status)
{
    // fmtErrorRange (-8) is one past the tables, so it is answered before the lookup;
    // LoadErrorText has no such case and gives "" for it.
    if (status == fmtErrorRange)
        return "Values out of the format's range";
    const int i = TableIndex(status);
    return i < 0 ? "" : FormatErrorTexts[i];
}

const char* LoadErrorText(std::int32_t status)
{
    const int i = TableIndex(status);
    return i < 0 ? "" : LoadErrorTexts[i];
}

std::int32_t OpenForReading(platform::File& file, const char* path)
{
    if (file.Open(path, platform::File::Mode::Read))
        return fmtOk;
    // A folder cannot be opened as a file; a FIFO, socket or device opens as one but gives
    // nothing to read.
    return file.NotRegular() && !file.Folder() ? fmtErrorRead : fmtErrorOpen;
}

// ---------------------------------------------------------------------------------
// Format arrays

std::int32_t* TFormatArrays::AllocValues(int c, std::int64_t count)
{
    // A bad channel or negative count returns before anything is released, so the earlier array
    // survives such a call.
    if (c < 0 || c >= ChannelCount || count < 0)
        return nullptr;
    // The old block is released and Values cleared first, so a failure below leaves the channel
    // with no array rather than a stale pointer.
    valueBlocks_[c].reset();
    Values[c] = nullptr;
    const auto bytes = static_cast<std::uint64_t>(count) * sizeof(std::int32_t);
    // A size beyond PTRDIFF_MAX is refused like a failed allocation.
    if (bytes > static_cast<std::uint64_t>(PTRDIFF_MAX))
        return nullptr;
    valueBlocks_[c] = platform::MemoryBlock::Allocate(static_cast<std::size_t>(bytes));
    if (!valueBlocks_[c])
        return nullptr;
    // Values[c] aliases memory owned by valueBlocks_[c] and stays valid until the next AllocValues
    // or TakeValues for c.
    Values[c] = static_cast<std::int32_t*>(valueBlocks_[c]->Address());
    return Values[c];
}

MarkerRecord* TFormatArrays::AllocMarkers(int c, std::int64_t count)
{
    if (c < 0 || c >= ChannelCount || count < 0)
        return nullptr;
    Markers[c] = nullptr;
    try {
        // assign may throw (bad_alloc, length_error); the catch turns that into a null return with
        // an empty store.
        markerStore_[c].assign(static_cast<std::size_t>(count), MarkerRecord{});
    } catch (const std::exception&) {
        markerStore_[c].clear();
        return nullptr;
    }
    // A zero-length buffer still gets an address so that callers can tell it from a failure.
    if (markerStore_[c].empty())
        markerStore_[c].reserve(1);
    // Markers[c] aliases markerStore_[c] and stays valid until the next AllocMarkers for c.
    Markers[c] = markerStore_[c].data();
    return Markers[c];
}

std::int64_t TFormatArrays::ValueCount(int c) const
{
    if (c < 0 || c >= ChannelCount || !valueBlocks_[c])
        return 0;
    // The count comes from the block's byte size; for example, 65536 values allocated means 262144
    // bytes, which gives 65536 back.
    return static_cast<std::int64_t>(valueBlocks_[c]->Size() / sizeof(std::int32_t));
}

std::unique_ptr<platform::MemoryBlock> TFormatArrays::TakeValues(int c)
{
    if (c < 0 || c >= ChannelCount)
        return nullptr;
    // Values[c] is cleared before the block leaves, so no raw pointer outlives the ownership here;
    // afterwards ValueCount(c) is 0.
    Values[c] = nullptr;
    return std::move(valueBlocks_[c]);
}

// ---------------------------------------------------------------------------------
// The table

TFileFormat::TFileFormat(TGetInfoProc getInfo, TSaveProc save, TLoadProc load, std::string filter,
                         std::string extension, std::uint8_t multiMatrix)
    : Kind(0),
      FilterText(std::move(filter)),
      Extension(std::move(extension)),
      GetInfoProc(getInfo),
      SaveProc(save),
      LoadProc(load),
      MultiMatrix(multiMatrix)
{
}

// The function pointers stay null, so CallGetInfo, LoadWithFormat and SaveWithFormat read or write
// nothing through such an entry.
TFileFormat::TFileFormat(std::string libraryPath, std::string description,
                         std::uint8_t multiMatrix, std::string extension)
    : Kind(1),
      LibraryPath(std::move(libraryPath)),
      FilterText(std::move(description)),
      Extension(std::move(extension)),
      MultiMatrix(multiMatrix)
{
}

// Slots 0..FileFormatCount-1 are filled, and slots from FirstPlugInFormat on hold description-file
// entries.
std::array<std::unique_ptr<TFileFormat>, MaxFileFormats> FileFormats;
int FileFormatCount = 0;

namespace {

// The built-in formats in slot order, with their entries in the file dialogs: the open dialog
// offers SPM0's filter for SPM1 files too (their kind is read from the file), and the save
// dialog writes the two SPM formats under texts of its own (null: not offered).
struct TBuiltInFormat {
    TGetInfoProc GetInfo;
    TSaveProc Save;
    TLoadProc Load;
    const char *Filter, *Extension;
    std::uint8_t MultiMatrix;
    TOpenRoad Opened;  //!< how its open-dialog entry opens a file; None: no entry
    // The save dialog's entry text; null keeps the format out of the save dialog.
    const char* SaveFilter;
};
// The order is the slot order: RegisterBuiltInFormats puts element i in slot i, and OpenEntries
// uses the element's index as the slot of a Slot choice.
const TBuiltInFormat BuiltInFormats[] = {
    {GetSPM0FileInfo, SaveSPM0File, LoadSPM0File, "SPM format (*.spm;*.ppm)|*.spm;*.ppm", ".spm", 0,
     TOpenRoad::SpmKind, "SPM file (*.spm)|*.spm"},
    {GetSPM1FileInfo, SaveSPM1File, LoadSPM1File, "SPM format 2001 (*.spm)|*.spm", ".spm", 1,
     TOpenRoad::None, "SPM file 2001 (*.spm)|*.spm"},
    {GetMSSFileInfo, SaveMSSFile, LoadMSSFile, "MSS format (*.afm)|*.afm", ".afm", 1, TOpenRoad::Slot,
     nullptr},
};
// Keeps the array's length equal to the first plug-in slot, so description-file entries never land
// on a built-in slot.
static_assert(std::size(BuiltInFormats) == FirstPlugInFormat);

// An entry of the open dialog before "All supported files".
struct TOpenEntry {
    const char *Filter, *Extension;
    TOpenChoice Choice;
};

// The open dialog's entries before "All supported files", in order: the built-in formats
// it offers, then the bitmap import (a bitmap is imported, not read through the table).
std::vector<TOpenEntry> OpenEntries()
{
    std::vector<TOpenEntry> entries;
    for (const TBuiltInFormat& f : BuiltInFormats)
        if (f.Opened != TOpenRoad::None)
            entries.push_back({f.Filter, f.Extension, {f.Opened, int(&f - BuiltInFormats)}});
    entries.push_back({"BMP format (*.bmp)|*.bmp", ".bmp", {TOpenRoad::Bitmap, ImportedBitmapFormat}});
    return entries;
}

// The extension of the file's name (after its last '/'), lower-cased with its dot; "" when
// the name has none.
std::string LowerExtension(const std::string& path)
{
    // Only '/' separates folders. For example, "/x/a.dir/Scan.SPM" gives name "Scan.SPM" and then
    // ".spm", while "/x/a.dir/scan" gives "".
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

// Whether one of the entry's patterns ("*.spm;*.ppm") is "*" and the extension.
bool PatternsHold(const char* filter, const std::string& extension)
{
    // The patterns are the text after the filter's first '|'.
    const std::string patterns = std::strchr(filter, '|') + 1;
    std::size_t from = 0;
    // Using <= lets the pattern after the last ';' be checked, with npos clamped to the size. For
    // "*.spm;*.ppm" and ".ppm", "*.spm" fails; then from = 6 and end = 11, and "*.ppm" matches.
    while (from <= patterns.size()) {
        const std::size_t end = std::min(patterns.find(';', from), patterns.size());
        if (patterns.compare(from, end - from, "*" + extension) == 0)
            return true;
        from = end + 1;
    }
    return false;
}

}  // namespace

void RegisterBuiltInFormats()
{
    // Clearing first means a repeated registration leaves no description-file entries behind, and
    // the built-ins always end in slots 0..2.
    ClearFileFormats();
    for (const TBuiltInFormat& f : BuiltInFormats)
        FileFormats[FileFormatCount++] =
            std::make_unique<TFileFormat>(f.GetInfo, f.Save, f.Load, f.Filter, f.Extension, f.MultiMatrix);
}

std::string DialogFilter(TFileDialog dialog, std::vector<std::string>* extensions)
{
    std::string filter;
    std::string patterns;
    // Adds the whole "text|patterns" entry to the filter, joined by '|', and its pattern part
    // (after the first '|') to the combined list, joined by ';'.
    auto add = [&](const std::string& entry, const std::string& extension) {
        filter.append(filter.empty() ? "" : "|").append(entry);
        patterns.append(patterns.empty() ? "" : ";").append(entry, entry.find('|') + 1);
        if (extensions)
            extensions->push_back(extension);
    };
    if (dialog == TFileDialog::Open) {
        for (const TOpenEntry& entry : OpenEntries())
            add(entry.Filter, entry.Extension);
        // With only the built-ins, the open filter ends "|All supported
        // files|*.spm;*.ppm;*.afm;*.bmp", from the SPM0, MSS and BMP entries.
        filter += "|All supported files|" + patterns;
    } else {
        // Only SPM0 and SPM1 have save texts; MSS is left out of the save dialog.
        for (const TBuiltInFormat& f : BuiltInFormats)
            if (f.SaveFilter)
                add(f.SaveFilter, f.Extension);
    }
    for (int slot = FirstPlugInFormat; slot < FileFormatCount; ++slot)
        add(platform::Cp1251ToUtf8(FileFormats[slot]->FilterText) + "|" +
                platform::Cp1251ToUtf8(FileFormats[slot]->Extension),
            FileFormats[slot]->Extension);
    return filter;
}

// The count of entries before it plus one: SPM0, MSS and BMP make it 4.
int AllSupportedFilesIndex() { return int(OpenEntries().size()) + 1; }

TOpenChoice OpenDialogChoice(int filterIndex, const std::string& path)
{
    const std::vector<TOpenEntry> entries = OpenEntries();
    // Under "All supported files", the first entry whose patterns hold the extension wins. A name
    // without an extension, or with an unknown one, gives {None, -1}.
    if (filterIndex == AllSupportedFilesIndex()) {
        const std::string extension = LowerExtension(path);
        for (const TOpenEntry& entry : entries)
            if (!extension.empty() && PatternsHold(entry.Filter, extension))
                return entry.Choice;
        return {};
    }
    // Indexes 1..3 map to entries[index-1] (for example, 2 gives MSS {Slot, 2}); 0, negative
    // values and indexes past "All supported files" give {None, -1}.
    return filterIndex >= 1 && filterIndex < AllSupportedFilesIndex()
               ? entries[std::size_t(filterIndex - 1)].Choice
               : TOpenChoice{};
}

void ClearFileFormats()
{
    // Every slot is reset, not only the first FileFormatCount.
    for (auto& f : FileFormats)
        f.reset();
    FileFormatCount = 0;
}

// ---------------------------------------------------------------------------------
// Dispatch

std::int32_t CallGetInfo(TFileFormat* format, const std::string& path, ChannelSet* available,
                         TChannelNameTable* names, TFileHeader* header)
{
    // Null and description-file entries give fmtOk without writing to available, names or header.
    // Note that the function pointer takes header before names.
    if (!format || format->Kind != 0 || !format->GetInfoProc)
        return fmtOk;
    return format->GetInfoProc(path.c_str(), available, header, names);
}

void ShowFormatError(TFileFormat*, std::int32_t status)
{
    // The format argument is not used; the text depends only on the status.
    platform::ShowError(FormatErrorText(status));
}

TFileAccess FileAccess(const std::string& path)
{
    // The existence test comes first so that Missing and Unreadable can be told apart; only an
    // existing file gets an open attempt.
    if (path.empty() || !platform::FileExists(path))
        return TFileAccess::Missing;
    platform::File f;
    return f.Open(path, platform::File::Mode::Read) ? TFileAccess::Readable : TFileAccess::Unreadable;
}

void ShowUnopenedFiles(TFileAccess access, const std::vector<std::string>& paths)
{
    const bool missing = access == TFileAccess::Missing;
    std::string text = missing ? "File not found" : "Error read file";
    if (paths.size() > 1) {
        text += ':';
        // For example, with 13 paths the first 10 are listed, followed by "and 3 more".
        const std::size_t listed = std::min(paths.size(), ListedUnopenedFiles);
        for (std::size_t i = 0; i < listed; ++i)
            text += '\n' + paths[i];
        if (paths.size() > listed)
            text += "\nand " + std::to_string(paths.size() - listed) + " more";
    }
    platform::ShowMessage(text, missing ? "Error load file" : "Error", platform::MessageIcon::Error);
}

int ReadSPMKind(const std::string& path)
{
    // Access is checked first, so a missing or unopenable file gets its own box before any byte is
    // read.
    if (const TFileAccess access = FileAccess(path); access != TFileAccess::Readable) {
        ShowUnopenedFiles(access, {path});
        return -1;
    }
    std::uint8_t word[2];
    {
        platform::File f;
        if (!f.Open(path, platform::File::Mode::Read) || !f.ReadExact(word, 2)) {
            ShowUnopenedFiles(TFileAccess::Unreadable, {path});
            return -1;
        }
    }
    // A little-endian word: bytes 01 00 give 1, and bytes 00 01 give 256, which is refused below.
    const int kind = word[0] | (word[1] << 8);
    if (kind >= 2) {
        platform::ShowError("Error format file");
        return -1;
    }
    return kind;
}

std::int32_t ReadInfoWithFormat(TFileFormat* format, int formatIndex, TSurfaceData* data)
{
    // Names are zeroed, so a name an info function leaves unwritten reads as empty text.
    TChannelNameTable names{};
    const std::int32_t status =
        CallGetInfo(format, data->SourceFile, &data->Available, &names, &data->Header);
    if (status != fmtOk) {
        ShowFormatError(format, status);
        return status;
    }
    // A set holding UnstatedChannel collapses to channel 0 alone.
    if (data->Available.Contains(UnstatedChannel)) {
        data->Available.Clear();
        data->Available.Include(0);
    }
    data->ChannelList.clear();
    for (int c = NextChannel(NoChannel, data->Available); c != NoChannel;
         c = NextChannel(c, data->Available)) {
        TLocateData locate;
        locate.Path = data->SourceFile;
        locate.Channel = static_cast<std::int8_t>(c);
        locate.FormatIndex = formatIndex;
        // FieldText is bounded by the 32-byte field, and the locate record names the file, channel
        // and slot to load the channel from later.
        data->ChannelList.push_back({FieldText(names[c], sizeof names[c]), locate});
    }
    return fmtOk;
}

namespace {

// Everything one channel needs after its load: its own object, range and palette.
std::unique_ptr<TSPMData> BuildLoadedChannel(const TSurfaceData* data, const std::string& path, int c,
                                             const TChannelHeader& header,
                                             std::unique_ptr<platform::MemoryBlock> block,
                                             const MarkerRecord* markers, std::int32_t count,
                                             bool withMarkers)
{
    // The value block's ownership passes to the new channel object.
    auto channel = std::make_unique<TSPMData>(path, header, c, std::move(block));
    // A channel being reloaded from the swap file keeps its earlier SourceFile and statistics
    // rather than taking `path`'s.
    if (const TSPMData* old = data->Channels[c].get(); old && old->SwappedOut) {
        // A reload from the swap file: the channel keeps where it came from.
        channel->SourceFile = old->SourceFile;
        channel->SetStatistics(old->Statistics());
    }
    channel->ComputeRange();
    // A palette is built from markers only when the loader delivered some; otherwise the default
    // palette is used.
    if (withMarkers && count > 0 && markers) {
        channel->Markers = std::make_unique<TPALETTEMARKER>();
        channel->Markers->AddAll(markers, count);
        channel->BuildPalette();
    } else {
        channel->DefaultPalette();
    }
    return channel;
}

}  // namespace

std::int32_t LoadWithFormat(TFileFormat* format, const std::string& path, TSurfaceData* data,
                            ChannelSet* channels)
{
    // The request is copied before MarkersChannel joins, so the loop below walks only the data
    // channels the caller asked for, while the loader is also asked for markers.
    const ChannelSet requested = *channels;
    channels->Include(MarkersChannel);

    std::int32_t status = fmtOk;
    try {
        TChannelHeaders tables;
        TChannelHeader (&headers)[ChannelCount] = tables.Headers;
        TFormatArrays arrays;

        // Description-file and null entries answer fmtOk with an empty set.
        if (!format || format->Kind != 0 || !format->LoadProc) {
            channels->Clear();
            return fmtOk;
        }
        // Width and Height come from the set's header (as ReadInfoWithFormat fills it); the loader
        // fills the headers through tables.Table, and the channel set holds what it delivered.
        status = format->LoadProc(path.c_str(), data->Header.Width, data->Header.Height,
                                  tables.Table, &arrays, channels);
        // A failed load delivers nothing: no slot is touched.
        if (status != fmtOk) {
            channels->Clear();
            return status;
        }

        const bool withMarkers = channels->Contains(MarkersChannel);
        std::vector<int> loaded;
        for (int c = NextChannel(NoChannel, requested); c != NoChannel; c = NextChannel(c, requested)) {
            if (!channels->Contains(c))
                continue;
            // Counted in 64 bits; for example, 1024 x 1024 needs 1048576 values.
            const std::int64_t samples = std::int64_t{headers[c].Width} * headers[c].Height;
            if (!arrays.Values[c] || arrays.ValueCount(c) < samples) {
                // A loader that reports a channel must have delivered all its values.
                channels->Exclude(c);
                continue;
            }
            loaded.push_back(c);
        }
        // Channels are independent: their objects, ranges and palettes are built side by
        // side, and enter the set only when every one of them was built.
        std::vector<std::unique_ptr<TSPMData>> built(loaded.size());
        // Each task writes only its own built[i] and takes the block of a distinct channel, while
        // reading `data` without changing it.
        platform::ParallelFor(loaded.size(), [&](std::size_t i) {
            const int c = loaded[i];
            built[i] = BuildLoadedChannel(data, path, c, headers[c], arrays.TakeValues(c),
                                          arrays.Markers[c], arrays.Counts[c], withMarkers);
        });
        // Slots are replaced one after another once every object is built, dropping any earlier
        // channel object in each slot.
        for (std::size_t i = 0; i < loaded.size(); ++i)
            data->Channels[loaded[i]] = std::move(built[i]);
    } catch (const std::bad_alloc&) {
        // Both catches empty the answer and return before any slot assignment has run.
        channels->Clear();
        return fmtErrorMemory;
    } catch (const std::exception&) {
        channels->Clear();
        return fmtErrorRead;
    }
    return status;
}

std::int32_t SaveWithFormat(TFileFormat* format, const std::string& path, TSurfaceData* data,
                            ChannelSet* channels)
{
    // Channels outside the set keep a null header pointer.
    TChannelHeader* headerTable[ChannelCount] = {};
    TFormatArrays arrays;
    std::vector<TSPMData*> locked;
    std::int32_t status = fmtOk;

    try {
        for (int c = NextChannel(NoChannel, *channels); c != NoChannel; c = NextChannel(c, *channels)) {
            TSPMData* channel = data->Channels[c].get();
            if (!channel) {
                channels->Exclude(c);
                continue;
            }
            // With no markers the count is 0, and AllocMarkers still returns a non-null buffer for
            // it.
            const std::int32_t count = channel->Markers ? channel->Markers->GetCount() : 0;
            arrays.Counts[c] = count;
            if (MarkerRecord* records = arrays.AllocMarkers(c, count)) {
                for (std::int32_t k = 0; k < count; ++k) {
                    MarkerRecord& r = records[k];
                    channel->Markers->Get(k, r.Position, r.Red, r.Green, r.Blue);
                }
            } else {
                // The status is only recorded and the loop goes on, so every existing channel is
                // still locked and later unlocked.
                status = fmtErrorMemory;
            }
            // Locking comes before the checks, and the channel joins `locked` at once, so the
            // unlock below covers failed checks and exceptions alike.
            channel->Lock();
            locked.push_back(channel);
            // A channel without its matrix (swapped out, or never allocated) cannot be written.
            if (!channel->Locked || channel->SwappedOut || !channel->Data)
                status = fmtErrorMemory;
            // The saver reads the channel's own matrix in place; the values are not copied.
            arrays.Values[c] = channel->Data;
            headerTable[c] = &channel->Header;
        }
        channels->Include(MarkersChannel);

        // The writer runs only when every channel passed; a description-file entry returns fmtOk
        // without writing anything.
        if (status == fmtOk && format && format->Kind == 0 && format->SaveProc)
            status = format->SaveProc(path.c_str(), &data->Header, headerTable, &arrays, channels);
    } catch (const std::bad_alloc&) {
        status = fmtErrorMemory;
    } catch (const std::exception&) {
        status = fmtErrorWrite;
    }
    // Every channel locked above is unlocked, including after a caught exception.
    for (TSPMData* channel : locked)
        channel->Unlock();
    return status;
}
