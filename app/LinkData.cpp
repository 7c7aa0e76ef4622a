/*
 * Edits which file each channel of a surface data set is linked to. The dialog works on copies of
 * the data's channel list and available set. "Add link" reads a file's channel info through the
 * format table and lets the user choose channels. Each chosen channel either repoints its existing
 * entry at the file or is added as a new entry. The check boxes mark present channels. Only OK
 * writes back: it copies the list into the data, reloads relinked channels, loads checked absent
 * channels and deletes unchecked present ones. Reload failures are kept for ShowFailures.
 */
#include "LinkData.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <memory>
#include <utility>

#include "tools/ListDialog.h"
#include "Main.h"
#include "SelectMatrix.h"
#include "SelectMode.h"
#include "data/Fileformat.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/gui/ModalDialogs.h"
#include "platform/gui/FitTexts.h"

namespace {


QString ItemText(const TChannelListEntry& entry)
{
    // The channel name followed by its source's file name in parentheses, converted from CP1251 to
    // UTF-8.
    return QString::fromUtf8(
        platform::Cp1251ToUtf8(entry.Name + " (" + platform::ExtractFileName(entry.Locate.Path) + ")").c_str());
}

TChannelListEntry* EntryOf(std::vector<TChannelListEntry>& list, int channel)
{
    // Returns the first entry for that channel, or null when there is none.
    for (TChannelListEntry& e : list)
        if (e.Locate.Channel == channel)
            return &e;
    return nullptr;
}

}  // namespace

void CopyLocateList(const std::vector<TChannelListEntry>& source, std::vector<TChannelListEntry>& target)
{
    target = source;
}

TLinkDataForm::TLinkDataForm(QWidget* owner, TSurfaceData* data) : QDialog(owner), Data(data)
{
    setObjectName("LinkDataForm");
    setWindowTitle("Link data");
    clbData = new QListWidget(this);
    clbData->setObjectName("clbData");
    const TListDialogButtons buttons = LayOutListDialog(this, clbData);
    btOK = buttons.OK;
    btCancel = buttons.Cancel;
    btLoad = new QPushButton("&Add link", this);
    btLoad->setObjectName("btLoad");
    buttons.Row->insertWidget(0, btLoad);
    resize(360, 280);
    connect(btLoad, &QPushButton::clicked, this, &TLinkDataForm::btLoadClick);
    connect(btOK, &QPushButton::clicked, this, &TLinkDataForm::btOKClick);
    connect(clbData, &QListWidget::itemChanged, this, &TLinkDataForm::clbDataClickCheck);

    if (Data) {
        CopyLocateList(Data->ChannelList, LinkList);
        Available = Data->Available;
    }
    FillItems();
    RefreshList();
    platform::FitTexts(this);
}

void TLinkDataForm::FillItems()
{
    // Set while items change, so clbDataClickCheck ignores those changes.
    filling_ = true;
    clbData->clear();
    for (const TChannelListEntry& entry : LinkList) {
        auto* item = new QListWidgetItem(clbData);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        // Plain names at first; RefreshList replaces them with the name-and-file texts.
        item->setText(QString::fromUtf8(platform::Cp1251ToUtf8(entry.Name).c_str()));
    }
    filling_ = false;
}

void TLinkDataForm::RefreshList()
{
    filling_ = true;
    // Row 0 stays the default when no entry is channel 0.
    DefaultIndex = 0;
    for (int i = 0; i < clbData->count() && i < static_cast<int>(LinkList.size()); ++i) {
        const TChannelListEntry& entry = LinkList[static_cast<std::size_t>(i)];
        const int c = entry.Locate.Channel;
        QListWidgetItem* item = clbData->item(i);
        // This only checks items and never unchecks them, so it relies on FillItems having
        // unchecked every row.
        if (Data && Data->Present.Contains(c) && Data->Channel(c))
            item->setCheckState(Qt::Checked);
        if (c == 0)
            DefaultIndex = i;
        item->setText(ItemText(entry));
    }
    filling_ = false;
}

void TLinkDataForm::clbDataClickCheck(QListWidgetItem* item)
{
    if (filling_)
        return;
    // The topography always stays.
    QListWidgetItem* fixed = clbData->item(DefaultIndex);
    // Unchecking the topography row checks it again at once.
    if (fixed && fixed->checkState() != Qt::Checked) {
        filling_ = true;
        fixed->setCheckState(Qt::Checked);
        filling_ = false;
    }
}

void TLinkDataForm::btLoadClick()
{
    using platform::MessageIcon;
    if (!MainForm || !Data)
        return;
    platform::FileDialogRequest& dialog = MainForm->OpenDialog;
    if (!platform::FileDialogs().Run(dialog))
        return;
    const std::string path = dialog.FileName;
    if (!platform::FileExists(path)) {
        platform::ShowMessage("File not found", "Error load file", MessageIcon::Error);
        return;
    }
    int formatIndex = -1;
    // The same routing as opening a file.
    switch (const TOpenChoice choice = OpenDialogChoice(dialog.FilterIndex, path); choice.Road) {
    case TOpenRoad::SpmKind: formatIndex = ReadSPMKind(path); break;
    case TOpenRoad::Slot: formatIndex = choice.Slot; break;
    case TOpenRoad::Bitmap:
    case TOpenRoad::None: return;  // bitmaps and the formats of description files cannot be linked
    }
    // ReadSPMKind gives -1 for an unreadable kind, so nothing is linked.
    if (formatIndex < 0 || formatIndex >= FileFormatCount || !FileFormats[formatIndex])
        return;

    ChannelSet offered;
    TFileHeader header{};
    TChannelNameTable names{};
    if (CallGetInfo(FileFormats[formatIndex].get(), path, &offered, &names, &header) != fmtOk)
        return;
    // Only user channels may come from a file of another size.
    const bool otherSize = header.Width != Data->Header.Width || header.Height != Data->Header.Height;
    if (otherSize)
        for (int c = 0; c < FirstUserChannel; ++c)
            offered.Exclude(c);

    ChannelSet result;
    // The file does not say which channel it holds, so the user picks a slot for it.
    if (offered.Contains(UnstatedChannel)) {
        std::uint8_t chosen = NoChannel;
        TSelectModeForm chooser(this, otherSize, chosen, 2, Available);
        if (platform::ExecModal(chooser) != QDialog::Accepted || chosen == NoChannel)
            return;
        // Never a matrix of another size in a slot that must have the data set's size.
        if (chosen >= ChannelCount || (otherSize && chosen < FirstUserChannel))
            return;
        result.Include(chosen);
        // The chosen slot takes the standard channel name.
        CopyText(names[chosen], sizeof names[chosen], ChannelNames[chosen], sizeof ChannelNames[chosen]);
    } else {
        bool any = false;
        // Checks whether the file offers any channel at all.
        for (int c = 0; c < ChannelCount; ++c)
            any = any || offered.Contains(c);
        if (!any) {
            platform::ShowMessage("Error matrix size", "Error", MessageIcon::Error);
            return;
        }
        TSelectMatrixForm chooser(this, result, names, offered, Available);
        if (platform::ExecModal(chooser) != QDialog::Accepted)
            return;
    }

    for (int c = NextChannel(NoChannel, result); c != NoChannel; c = NextChannel(c, result)) {
        TLocateData locate{path, static_cast<std::int8_t>(c), formatIndex};
        const std::string name = FieldText(names[c], sizeof names[c]);
        // A channel that is already available repoints its entry and is marked relinked, so OK
        // reloads it. Any other channel is appended as a new entry.
        TChannelListEntry* entry = Available.Contains(c) ? EntryOf(LinkList, c) : nullptr;
        if (entry) {
            entry->Locate = locate;
            entry->Name = name;
            Relinked.Include(c);
        } else {
            LinkList.push_back({name, locate});
        }
    }
    FillItems();
    RefreshList();
    // Marked available only after the loop, so a channel new to this data was appended rather than
    // repointed.
    for (int c = NextChannel(NoChannel, result); c != NoChannel; c = NextChannel(c, result))
        Available.Include(c);
}

std::int32_t TLinkDataForm::LoadChannel(const TChannelListEntry& entry)
{
    const int c = entry.Locate.Channel;
    const int formatIndex = entry.Locate.FormatIndex;
    // Only files of the built-in formats can be read again; a channel the program made
    // has no file.
    if (formatIndex < 0 || formatIndex >= FirstPlugInFormat || formatIndex >= FileFormatCount || entry.Locate.Path.empty())
        return fmtErrorOpen;
    // Read into a scratch set of the same size first: the channel in place goes only when
    // its replacement is whole.
    TSurfaceData scratch(Data->SourceFile);
    scratch.Header = Data->Header;
    ChannelSet channels{c};
    std::int32_t status = LoadWithFormat(FileFormats[formatIndex].get(), entry.Locate.Path, &scratch, &channels);
    // A success that did not deliver the channel still counts as a format error.
    if (status == fmtOk && (!channels.Contains(c) || !scratch.Channel(c)))
        status = fmtErrorFormat;
    if (status != fmtOk)
        return status;
    // The old channel is replaced only once the scratch copy holds its replacement.
    Data->Channels[c] = std::move(scratch.Channels[c]);
    Data->Present.Include(c);
    return fmtOk;
}

void TLinkDataForm::btOKClick()
{
    if (!Data) {
        accept();
        return;
    }
    // Kept so that a failed reload can restore the channel's old entry.
    const std::vector<TChannelListEntry> before = Data->ChannelList;
    CopyLocateList(LinkList, Data->ChannelList);
    Data->Available = Available;
    // The rows and entries are in the same order, since FillItems makes one row for each entry.
    for (int i = 0; i < clbData->count() && i < static_cast<int>(Data->ChannelList.size()); ++i) {
        TChannelListEntry& entry = Data->ChannelList[static_cast<std::size_t>(i)];
        const int c = entry.Locate.Channel;
        if (c < 0 || c >= ChannelCount)
            continue;
        const bool checked = clbData->item(i)->checkState() == Qt::Checked;
        const bool present = Data->Present.Contains(c) && Data->Channel(c);
        if (checked && present && Relinked.Contains(c)) {
            // From its new source; when that cannot be read the channel keeps its old
            // values and its old source.
            const std::int32_t status = LoadChannel(entry);
            if (status != fmtOk) {
                failures_.push_back(status);
                for (const TChannelListEntry& old : before)
                    if (old.Locate.Channel == c) {
                        entry = old;
                        break;
                    }
            }
        } else if (checked && !present) {
            // A channel whose file cannot be read stays absent, without a word.
            LoadChannel(entry);
        } else if (!checked && present) {
            // Unchecked channels that are present are removed from the data.
            Data->DeleteChannel(c);
        }
    }
    accept();
}

void TLinkDataForm::ShowFailures()
{
    // The exchange empties the list, so each failure is shown once.
    for (const std::int32_t status : std::exchange(failures_, {}))
        ShowFormatError(nullptr, status);
}
