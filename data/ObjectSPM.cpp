/*
 * Builds one processing step and keeps its windows in step with its data. A step gets its data set
 * by reading a file through the format table, by wrapping a set the caller built, or by copying or
 * cutting another step; each path then runs FetchChannels before InitRectangles, and the file and
 * caller-built paths also run InitViewSettings, because both read the cached Channel0 and
 * Channel2. A step whose set could not be built keeps SurfaceData null, and its creator discards
 * it. UpdateAll and UpdateChannel recompute statistics and palettes, then refresh, notify or close
 * windows according to the use each host window kind declares. Windows live in raw slots that the
 * step clears as they close; ChannelViewClosed moves CurrentView to another open view.
 */
#include "ObjectSPM.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "Fileformat.h"
#include "ObjectFile.h"
#include "Samples.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"

namespace {

// Answers the format table's entry for a slot, or null when the slot is negative or reaches either
// the number of loaded formats or the array's bound.
TFileFormat* BuiltInFormat(int slot)
{
    if (slot < 0 || slot >= FileFormatCount || slot >= MaxFileFormats)
        return nullptr;
    return FileFormats[slot].get();
}

// The display name of the first channel of the set whose values no 16-bit reading gives
// back; "" when all fit.
std::string ChannelOutOfRange(TSurfaceData& data, const ChannelSet& channels, samples::Reading16 reading)
{
    // Walks the set's channels from NoChannel until NextChannel answers NoChannel again; a slot
    // without a channel object is passed over.
    for (int c = NextChannel(NoChannel, channels); c != NoChannel; c = NextChannel(c, channels)) {
        TSPMData* channel = data.Channel(c);
        if (!channel)
            continue;
        channel->Lock();
        // The count is capped at the block's 32-bit values (Size() / 4), so a block smaller than
        // the header's Width × Height is never read past; a channel without a block counts 0
        // values.
        const std::int64_t count = channel->Block ? std::min<std::int64_t>(channel->SampleCount(),
                                                                           channel->Block->Size() / 4)
                                                  : 0;
        // A channel whose matrix did not lock counts as fitting; otherwise it fits when Offset16
        // finds an offset that lets the chosen 16-bit reading give back every value.
        const bool fits = !channel->Data || samples::Offset16(channel->Data, count, reading).has_value();
        channel->Unlock();
        // The first channel that fails is named by its own name, or by its slot's fixed name when
        // it has none, converted from CP1251 to UTF-8.
        if (!fits)
            return platform::Cp1251ToUtf8(channel->Name.empty()
                                              ? FieldText(ChannelNames[c], sizeof ChannelNames[c])
                                              : channel->Name);
    }
    return {};
}

}  // namespace

void ShowValueLimitError(int low, int high)
{
    char text[64];
    // For example, low 0 and high 255 give "Value limit 0 - 255"; the 64-byte buffer truncates
    // rather than overflows.
    std::snprintf(text, sizeof text, "Value limit %d - %d", low, high);
    platform::ShowMessage(text, "Error input", platform::MessageIcon::Error);
}

// ---------------------------------------------------------------------------------
// Construction

TObjectSPM::TObjectSPM(TObjectFile* owner, std::unique_ptr<TSurfaceData> data)
    : Owner(owner), SurfaceData(std::move(data))
{
    // Channel0 and Channel2 must be cached first: the rectangles and the Z scale are taken from
    // Channel0, and PhaseAvailable from Channel2.
    FetchChannels();
    InitRectangles();
    InitViewSettings();
    // The caller may hand over a null set; the step then reports Loaded() false.
    if (SurfaceData)
        SurfaceData->ComputeStatistics(NoChannel);
}

TObjectSPM::TObjectSPM(TObjectFile* owner, int formatIndex, const std::string& path) : Owner(owner)
{
    // A null request reads every channel the file offers and then runs the link-data dialog.
    LoadFromFile(nullptr, formatIndex, path);
}

TObjectSPM::TObjectSPM(TObjectFile* owner, const ChannelSet& channels, int formatIndex,
                       const std::string& path)
    : Owner(owner)
{
    // Only the requested channels that the file offers are read, and no dialog runs.
    LoadFromFile(&channels, formatIndex, path);
}

TObjectSPM::TObjectSPM(TObjectFile* owner, const std::string& stepName, int stepNumber,
                       TObjectSPM& source)
    : Owner(owner), StepNumber(stepNumber), StepName(stepName)
{
    // A copy keeps the source's view settings, its font included, instead of starting from
    // defaults.
    CopyFromSource(source, nullptr);
}

TObjectSPM::TObjectSPM(TObjectFile* owner, const std::string& stepName, int stepNumber, int left,
                       int top, int right, int bottom, TObjectSPM& source)
    : Owner(owner), StepNumber(stepNumber), StepName(stepName)
{
    // The corners are inclusive, as for Selection.
    const TRect32 cut{left, top, right, bottom};
    CopyFromSource(source, &cut);
}

void TObjectSPM::LoadFromFile(const ChannelSet* request, int formatIndex, const std::string& path)
{
    // The file name is taken before reading, so the step has it even when the load fails.
    FileName = platform::ExtractFileName(path);
    auto data = std::make_unique<TSurfaceData>(path);
    TFileFormat* format = BuiltInFormat(formatIndex);

    // Without a table entry for the index, the status becomes fmtErrorFormat and reading is
    // skipped.
    std::int32_t status = format ? ReadInfoWithFormat(format, formatIndex, data.get()) : fmtErrorFormat;
    if (!format)
        ShowFormatError(nullptr, status);
    if (status == fmtOk) {
        // Slots 0 to MarkersChannel that the request does not contain are dropped from what the
        // file offers; without a request every available channel is read.
        ChannelSet channels = data->Available;
        if (request)
            for (int c = 0; c <= MarkersChannel; ++c)
                if (!request->Contains(c))
                    channels.Exclude(c);
        status = LoadWithFormat(format, path, data.get(), &channels);
        // Present becomes the set as LoadWithFormat left it through its pointer.
        data->Present = channels;
        // Without channel 0 there is no step: its size, rectangles and settings come from it.
        if (status == fmtOk && !data->Channel(0)) {
            status = fmtErrorFormat;
            ShowFormatError(format, status);
        }
    }
    if (status != fmtOk) {
        platform::ShowError(LoadErrorText(status));
        return;  // no data set: the creator discards the step
    }
    SurfaceData = std::move(data);

    if (!request) {
        // The dialog works on this step and may change its channels, which is why channel 0 is
        // checked again after it.
        DocumentHost().RunLinkDataDialog(this);
        if (!SurfaceData->Channel(0)) {
            ShowFormatError(format, fmtErrorFormat);
            platform::ShowError(LoadErrorText(fmtErrorFormat));
            // Dropping the set leaves Loaded() false, so the creator discards the step.
            SurfaceData.reset();
            return;
        }
    }
    FetchChannels();
    InitRectangles();
    InitViewSettings();
    SurfaceData->ComputeStatistics(NoChannel);
}

void TObjectSPM::CopyFromSource(TObjectSPM& source, const TRect32* cut)
{
    ViewSettings = source.ViewSettings;
    FileName = source.FileName;
    TSurfaceData* from = source.SurfaceData.get();
    if (!from)
        return;
    // The source is held while it is copied, and let go also when the copy fails by an
    // exception.
    from->Acquire();
    // The deleter calls Release when held goes out of scope, on the normal return as on an
    // exception.
    const std::unique_ptr<TSurfaceData, void (*)(TSurfaceData*)> held(from, [](TSurfaceData* d) { d->Release(); });
    auto data = std::make_unique<TSurfaceData>(from->SourceFile);
    // A cut takes the inclusive rectangle from the source; either call answering false leaves
    // SurfaceData null, and FetchChannels then clears both cached channels.
    const bool ok = cut ? data->CropFrom(*from, cut->Left, cut->Top, cut->Right, cut->Bottom)
                        : data->CopyFrom(*from);
    if (ok)
        SurfaceData = std::move(data);
    FetchChannels();
    InitRectangles();
}

template <class Body>
void TObjectSPM::ForEachKindSlot(TStepWindowUse use, Body body)
{
    // Kinds are asked for from 1 up until the host answers null; kind 0, the per-channel 2-D
    // views, has no slot and is never visited.
    const IDocumentHost& host = DocumentHost();
    for (int kind = 1; const TStepWindowKind* entry = host.StepWindowKind(kind); ++kind)
        if (entry->Slot && entry->Use == use)
            body(this->*entry->Slot);
}

TObjectSPM::~TObjectSPM()
{
    // The host is told first, while every window slot still holds its window.
    DocumentHost().StepDestroyed(this);
    // While its windows go, the step holds the data set itself, so that their releases do
    // not send it to a swap file that is deleted a moment later.
    if (SurfaceData && !SurfaceData->SwappedOut)
        SurfaceData->Acquire();

    // Profile windows are deleted through Profiles; their kind's slot (ActiveProfile) holds one of
    // them, so it is only cleared, not deleted again.
    delete std::exchange(CropTool, nullptr);
    for (TStepWindow* profile : std::exchange(Profiles, {}))
        delete profile;
    ForEachKindSlot(TStepWindowUse::Profiles, [](TStepWindow*& slot) { slot = nullptr; });
    // Each channel view is deleted and its slot cleared, then CurrentView and CropView are
    // cleared, since they pointed at those views.
    for (TStepWindow*& view : Views)
        delete std::exchange(view, nullptr);
    CurrentView = nullptr;
    CropView = nullptr;
    SurfaceData.reset();
    // Windows of the kinds that follow the data or close on change are detached and then deleted
    // once the data set is gone.
    for (TStepWindowUse use : {TStepWindowUse::Follows, TStepWindowUse::ClosesOnChange})
        ForEachKindSlot(use, [](TStepWindow*& slot) {
            if (TStepWindow* w = std::exchange(slot, nullptr)) {
                w->Detach();
                delete w;
            }
        });
}

// ---------------------------------------------------------------------------------
// Settings and updates

std::array<std::unique_ptr<TSPMData>, ChannelCount>& TObjectSPM::GetChannels()
{
    // A precondition is that the step has a data set: SurfaceData is dereferenced unchecked.
    return SurfaceData->GetChannels();
}

void TObjectSPM::FetchChannels()
{
    // Both pointers are null without a data set, and either is null when the set lacks that
    // channel.
    Channel0 = SurfaceData ? SurfaceData->Channel(0) : nullptr;
    Channel2 = SurfaceData ? SurfaceData->Channel(2) : nullptr;
}

void TObjectSPM::InitRectangles()
{
    // The segment spans the whole inclusive matrix: a 256 × 128 channel gives 0, 0, 255, 127.
    // Without channel 0 the previous segment stays.
    if (Channel0)
        ProfileSegment = {0, 0, Channel0->Header.Width - 1, Channel0->Header.Height - 1};
    Selection = ProfileSegment;
}

void TObjectSPM::InitViewSettings()
{
    // Defaults replace everything, and a new font is made, so the step no longer shares a font
    // with a step it was copied from.
    ViewSettings = TViewSettings{};
    ViewSettings.PhaseAvailable = Channel2 != nullptr;
    ViewSettings.InfoTextFont = std::make_shared<TFont>();
    if (Channel0) {
        // ScaleZ is half the shorter side over the Z range: 256 × 128 with a range of 1000 gives
        // 64 / 1000 = 0.064. A zero range is taken as 1, so a flat channel gives 64.
        const int half = std::min(Channel0->Header.Width / 2, Channel0->Header.Height / 2);
        std::int64_t range = Channel0->GetRange();
        if (range == 0)
            range = 1;
        ViewSettings.ScaleZ = double(half) / double(range);
    }
}

void TObjectSPM::RefreshChannelValues(TSPMData& channel)
{
    // Min and Max are taken afresh first, because both palette paths size the colour count from
    // the range.
    channel.ComputeRange();
    // A channel with a palette keeps its markers, scaled to the new count; one without gets the
    // default markers.
    if (channel.HasPalette) {
        channel.RescalePalette();
        channel.BuildPalette();
    } else {
        channel.DefaultPalette();
    }
}

void TObjectSPM::RefreshProfiles()
{
    // Every profile window, not only the last one opened: the others would otherwise keep
    // channels that a changed data set has freed.
    const std::vector<TStepWindow*> profiles = Profiles;
    for (TStepWindow* profile : profiles)
        profile->Refresh();
}

void TObjectSPM::CloseAnalysisWindows()
{
    ForEachKindSlot(TStepWindowUse::ClosesOnChange, [](TStepWindow*& slot) {
        // The slot is cleared before CloseWindow, so the closing window finds itself no longer
        // held.
        if (TStepWindow* w = std::exchange(slot, nullptr))
            w->CloseWindow();
    });
}

void TObjectSPM::UpdateAll()
{
    // The cached channels are renewed even when the set is swapped out or gone.
    FetchChannels();
    // A set that could not come back from its swap file holds shells only.
    if (!SurfaceData || SurfaceData->SwappedOut)
        return;
    SurfaceData->ComputeStatistics(NoChannel);
    // Windows of the following kinds redraw before the channels' palettes are rebuilt.
    ForEachKindSlot(TStepWindowUse::Follows, [](TStepWindow* w) {
        if (w)
            w->Refresh();
    });
    // A present, loaded channel gets its range and palette renewed and its view redrawn; a slot
    // without one has its view closed, ChannelViewClosed running first so the view slot and
    // CurrentView are moved off it.
    for (int c = 0; c < ChannelCount; ++c) {
        TSPMData* channel = SurfaceData->Present.Contains(c) ? SurfaceData->Channel(c) : nullptr;
        if (channel) {
            RefreshChannelValues(*channel);
            if (Views[c])
                Views[c]->Refresh();
        } else if (TStepWindow* view = Views[c]) {
            ChannelViewClosed(view);
            view->CloseWindow();
        }
    }
    // Profiles are refreshed and analysis windows closed after all channels are done.
    RefreshProfiles();
    CloseAnalysisWindows();
}

void TObjectSPM::UpdateChannel(int channel)
{
    FetchChannels();
    if (!SurfaceData || SurfaceData->SwappedOut)
        return;
    // A channel that is not present, or has no object, is skipped here, but the following windows
    // below are still told about it.
    if (SurfaceData->Present.Contains(channel)) {
        if (TSPMData* ch = SurfaceData->Channel(channel)) {
            ch->ComputeStatistics();
            RefreshChannelValues(*ch);
            if (Views[channel])
                Views[channel]->Refresh();
        }
    }
    // The windows that follow the data too (the 3-D view may show the channel, or hold the
    // one the channel replaced).
    ForEachKindSlot(TStepWindowUse::Follows, [channel](TStepWindow* w) {
        if (w)
            w->ChannelChanged(channel);
    });
    RefreshProfiles();
    CloseAnalysisWindows();
}

// ---------------------------------------------------------------------------------
// Channels

bool TObjectSPM::AddChannel(int c, int width, int height, double xStep, double yStep,
                            double zScale, const char* zUnit, const std::string& name)
{
    // Refused without a data set, with a swapped-out set, or for a slot outside 0 to ChannelCount
    // - 1.
    if (!SurfaceData || SurfaceData->SwappedOut || c < 0 || c >= ChannelCount)
        return false;
    // Each side must fit the 16-bit header fields, 1 to 65535.
    if (width < 1 || width > 65535 || height < 1 || height > 65535)
        return false;
    // Slots below FirstUserChannel must have the set's own size; user slots may differ.
    if (c < FirstUserChannel &&
        (width != SurfaceData->Header.Width || height != SurfaceData->Header.Height))
        return false;
    auto channel = std::make_unique<TSPMData>(width, height, c);
    // A failed allocation returns false before the list or the present set is touched.
    if (!channel->Block)
        return false;

    if (!name.empty())
        SetChannelName(c, name.c_str());
    // The slot name is read after SetChannelName, so it reflects a given name.
    const std::string slotName = FieldText(ChannelNames[c], sizeof ChannelNames[c]);
    const TLocateData added{"", static_cast<std::int8_t>(c), 1};
    auto& list = SurfaceData->ChannelList;
    auto entry = std::find_if(list.begin(), list.end(),
                              [c](const TChannelListEntry& e) { return e.Locate.Channel == c; });
    // A present channel that is listed keeps its list entry, renamed and relocated; otherwise a
    // new entry is appended. In both cases the old channel object is freed first.
    if (SurfaceData->Present.Contains(c) && entry != list.end()) {
        SurfaceData->Channels[c].reset();
        entry->Locate = added;
        entry->Name = name.empty() ? slotName : name;
    } else {
        SurfaceData->Channels[c].reset();
        list.push_back({slotName, added});
    }

    channel->Header.XStep = static_cast<float>(xStep);
    channel->Header.YStep = static_cast<float>(yStep);
    channel->Header.ZScale = static_cast<float>(zScale);
    // The lateral unit comes from channel 0 when the set has one; the Z unit only when one is
    // given.
    if (TSPMData* ch0 = SurfaceData->Channel(0))
        CopyText(channel->Header.XYUnit, sizeof channel->Header.XYUnit, ch0->Header.XYUnit,
                 sizeof ch0->Header.XYUnit);
    if (zUnit)
        CopyText(channel->Header.ZUnit, sizeof channel->Header.ZUnit, zUnit, std::strlen(zUnit));
    CopyText(channel->Header.Name, sizeof channel->Header.Name, ChannelNames[c], sizeof ChannelNames[c]);
    channel->Name = slotName;
    SurfaceData->Channels[c] = std::move(channel);
    // The slot is marked present, and the cached pointers are renewed, since channel 0 or 2 may
    // just have been replaced.
    SurfaceData->Present.Include(c);
    FetchChannels();
    return true;
}

bool TObjectSPM::AddChannelLikeData(int channel, const char* zUnit, double xStep, double yStep,
                                    double zScale, const std::string& name)
{
    if (!SurfaceData)
        return false;
    // The new channel takes the size of the set's header.
    return AddChannel(channel, SurfaceData->Header.Width, SurfaceData->Header.Height, xStep, yStep,
                      zScale, zUnit, name);
}

void TObjectSPM::DeleteChannel(int c)
{
    if (!SurfaceData || !SurfaceData->Present.Contains(c) || c < 0 || c >= ChannelCount)
        return;
    // After the set deletes the channel, Present still containing it means the deletion was
    // refused.
    SurfaceData->DeleteChannel(c);
    if (SurfaceData->Present.Contains(c))
        return;  // the set refused: it is in its swap file, and the channel stays listed
    auto& list = SurfaceData->ChannelList;
    auto entry = std::find_if(list.begin(), list.end(),
                              [c](const TChannelListEntry& e) { return e.Locate.Channel == c; });
    // Only the first list entry for the slot is removed.
    if (entry != list.end())
        list.erase(entry);
    FetchChannels();
}

std::int32_t TObjectSPM::SaveToFile(const std::string& path, bool allChannels)
{
    // Slot 1 of the format table writes every present channel and slot 0 the current one; only a
    // format of Kind 0 is used, otherwise the status stays fmtErrorFormat.
    TFileFormat* format = BuiltInFormat(allChannels ? 1 : 0);
    std::int32_t status = fmtErrorFormat;
    std::string outOfRange;
    if (format && format->Kind == 0 && SurfaceData) {
        // The set is held from the write until after the range check, and let go before any box is
        // shown.
        SurfaceData->Acquire();
        ChannelSet single{CurrentChannel()};
        // Saving all channels passes the set's own Present; a single save passes a set holding
        // only CurrentChannel().
        ChannelSet& channels = allChannels ? SurfaceData->Present : single;
        // Written beside the target and put in its place only when whole, so that a failed
        // save never destroys the file that was there.
        platform::FileReplacement replacement(path);
        if (!replacement.Ready()) {
            // Both a temporary file that cannot be made and a commit that fails report
            // fmtErrorCreate, though the write itself may have succeeded.
            status = fmtErrorCreate;
        } else {
            status = SaveWithFormat(format, replacement.TempPath(), SurfaceData.get(), &channels);
            if (status == fmtOk && !replacement.Commit())
                status = fmtErrorCreate;
        }
        // The failing channel is looked for with the 16-bit reading that matches what was being
        // saved: shifted signed for all channels, low bits for one.
        if (status == fmtErrorRange)
            outOfRange = ChannelOutOfRange(*SurfaceData, channels, allChannels ? samples::Reading16::ShiftedSigned
                                                                  : samples::Reading16::LowBits);
        SurfaceData->Release();
    }
    if (status == fmtErrorRange)
        platform::ShowError("\"" + outOfRange +
                            "\" spans more than the format holds: its values do not fit 16-bit samples. "
                            "It can be brought into range by dividing it with Arithmetic; the file was not written.");
    else if (status != fmtOk)
        platform::ShowError(FormatErrorText(status));
    return status;
}

// ---------------------------------------------------------------------------------
// Windows

int TObjectSPM::CurrentChannel() const { return CurrentView ? CurrentView->Channel() : 0; }

void TObjectSPM::ShowChannelView(int c)
{
    if (!SurfaceData)
        return;
    // NoChannel or -1 picks the first channel in list order that is present, loaded and has no
    // view yet; when there is none, nothing opens.
    if (c == NoChannel || c == -1) {
        c = -1;
        for (const auto& entry : SurfaceData->ChannelList) {
            const int ch = entry.Locate.Channel;
            if (ch >= 0 && ch < ChannelCount && SurfaceData->Present.Contains(ch) &&
                SurfaceData->Channel(ch) && !Views[ch]) {
                c = ch;
                break;
            }
        }
        if (c < 0)
            return;
    }
    if (c < 0 || c >= ChannelCount)
        return;
    TSPMData* channel = SurfaceData->Present.Contains(c) ? SurfaceData->Channel(c) : nullptr;
    // A slot without a loaded channel gets an information box instead of a view.
    if (!channel) {
        const std::string name =
            platform::Cp1251ToUtf8(FieldText(ChannelNames[c], sizeof ChannelNames[c]));
        platform::ShowMessage("Data of " + name + " is not loaded", "Error",
                              platform::MessageIcon::Information);
        return;
    }
    // A channel with an open view only has it focused, so there is never more than one view per
    // channel.
    if (Views[c]) {
        Views[c]->Focus();
        return;
    }
    // The name is taken first: a view reads a swapped-out set back, which replaces its
    // channel objects.
    const std::string name =
        platform::Cp1251ToUtf8(FieldText(channel->Header.Name, sizeof channel->Header.Name));
    TStepWindow* view = DocumentHost().CreateChannelView(this, c);
    // A view the host could not create leaves the slot empty and CurrentView unchanged.
    if (!view)
        return;
    Views[c] = view;
    // The caption is as long as the file name needs: a long path keeps its " #1".
    view->SetCaption("View " + name + " - " + FileName + " #" + std::to_string(StepNumber));
    // The new view becomes current, and it becomes the crop view too when the crop tool is open on
    // this channel.
    CurrentView = view;
    if (CropTool && c == CropChannel)
        CropView = view;
}

void TObjectSPM::ChannelViewClosed(TStepWindow* view)
{
    // The crop view is dropped when it is the one closing, or when it is the current view, which
    // changes below.
    if (CropView && (CropView == CurrentView || CropView == view))
        CropView = nullptr;
    for (TStepWindow*& slot : Views)
        if (slot == view)
            slot = nullptr;
    // CurrentView moves to the lowest-numbered open view: with views of channels 0 and 3 open,
    // closing 0 makes 3 current; with none left it is null.
    CurrentView = nullptr;
    for (TStepWindow* v : Views)
        if (v) {
            CurrentView = v;
            break;
        }
}

void TObjectSPM::OpenWindow(int kind)
{
    // Kinds below 1 open the next channel without a view.
    if (kind < 1) {
        ShowChannelView(NoChannel);
        return;
    }
    const TStepWindowKind* kindOf = DocumentHost().StepWindowKind(kind);
    // A kind the host does not have, or one without a slot, opens nothing.
    if (!kindOf || !kindOf->Slot)
        return;
    const TStepWindowKind& entry = *kindOf;
    TStepWindow*& slot = this->*entry.Slot;
    const bool profile = entry.Use == TStepWindowUse::Profiles;
    // Profiles always open anew on a current view, while other kinds focus the window already in
    // their slot.
    if (profile) {
        EnsureCurrentView();
    } else if (slot) {
        slot->Focus();
        return;
    }
    TStepWindow* window = DocumentHost().CreateStepWindow(this, kind);
    if (!window)
        return;
    const int c = CurrentChannel();
    // The channel named in the caption is the slot name of the current view's channel, or of
    // channel 0 when there is none.
    const std::string channel = platform::Cp1251ToUtf8(FieldText(ChannelNames[c], sizeof ChannelNames[c]));
    // A profile's slot holds only the newest profile; Profiles keeps all of them for refreshes and
    // the destructor.
    slot = window;
    if (profile)
        Profiles.push_back(window);
    // With NamesChannel the channel name follows the file name in parentheses, then the step
    // number after " #".
    window->SetCaption(entry.Caption + FileName + (entry.NamesChannel ? "(" + channel + ")" : "") + " #" +
                       std::to_string(StepNumber));
}

void TObjectSPM::RedrawChannelView(int channel)
{
    if (channel >= 0 && channel < ChannelCount && Views[channel])
        Views[channel]->Refresh();
}

namespace {
// Maps zooms 8, 4 and 2 to indexes 3, 2 and 1; any other zoom, 1 included, gives 0.
int ZoomIndexOf(int zoom) { return zoom == 8 ? 3 : zoom == 4 ? 2 : zoom == 2 ? 1 : 0; }
}  // namespace

void TObjectSPM::BuildViewMenu()
{
    std::vector<std::pair<std::string, int>> items;
    // Menu items follow the channel list's order and cover only present channels, each paired with
    // its slot number.
    if (SurfaceData)
        for (const auto& entry : SurfaceData->ChannelList)
            if (SurfaceData->Present.Contains(entry.Locate.Channel))
                items.emplace_back(platform::Cp1251ToUtf8(entry.Name), entry.Locate.Channel);
    // The zoom control shows the current view's zoom, or index 0 without a view.
    DocumentHost().BuildViewMenu(this, items, CurrentView ? ZoomIndexOf(CurrentView->Zoom()) : 0);
    if (Owner)
        Owner->Activate(this);
    DocumentHost().AttachViewLayout(this);
}

void TObjectSPM::ChannelMenuClick(int channel) { ShowChannelView(channel); }

void TObjectSPM::ZoomClick(TZoomSender sender, int value)
{
    if (!CurrentView)
        return;
    // The zoom box gives an index from 0 to 3 that becomes a power of two (2 gives 4); other
    // indexes are ignored, while menu values pass through unchanged.
    if (sender == TZoomSender::ZoomBox) {
        if (value < 0 || value > 3)
            return;
        value = 1 << value;
    }
    CurrentView->SetZoom(value);
    // A zoom the user cancelled falls back to 1: show what the view really has.
    DocumentHost().ShowZoomIndex(ZoomIndexOf(CurrentView ? CurrentView->Zoom() : 1));
}

void TObjectSPM::EnsureCurrentView()
{
    if (CurrentView) {
        CurrentView->Focus();
        return;
    }
    // Channel 0's view is made only when it is missing and channel 0 is loaded; otherwise
    // CurrentView may stay null.
    if (!Views[0] && SurfaceData && SurfaceData->Channel(0))
        Views[0] = DocumentHost().CreateChannelView(this, 0);
    CurrentView = Views[0];
}

void TObjectSPM::OpenCropTool()
{
    // A tool open in mode 2 survives the close below and is focused instead of being replaced.
    if (CropTool && CropTool->ToolMode() != 2)
        CropTool->CloseWindow();  // its closing clears the slot
    if (CropTool) {
        CropTool->Focus();
        return;
    }
    // A view is made current before the tool opens.
    EnsureCurrentView();
    CropTool = DocumentHost().CreateCropTool(this);
}

void CropToolResult(TObjectSPM* step, int result, int x1, int y1, int x2, int y2)
{
    // The corners are normalised: (10, 40) and (5, 20) give the selection (5, 20)-(10, 40).
    step->Selection = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    TObjectFile* file = step->Owner;
    if (result == 1 && file) {
        const TRect32 r = step->Selection;
        char name[96];
        std::snprintf(name, sizeof name, "Copy rectangle [%d;%d]-[%d;%d]", r.Left, r.Top, r.Right, r.Bottom);
        // The cut is numbered after the file's step counter and named by its rectangle, for
        // example "Copy rectangle [5;20]-[10;40]".
        auto cut = std::make_unique<TObjectSPM>(file, name, file->StepCounter + 1, r.Left, r.Top,
                                                r.Right, r.Bottom, *step);
        // A cut that failed to build is dropped; a loaded one is kept through a raw pointer
        // because ownership moves to the file.
        if (cut->Loaded()) {
            TObjectSPM* added = cut.get();
            file->AppendStep(name, std::move(cut));
            added->ShowChannelView(step->CurrentChannel());
            added->SurfaceData->Release();
        }
    }
    // The tool's slot is cleared whether the result was OK or not.
    step->CropTool = nullptr;
}
