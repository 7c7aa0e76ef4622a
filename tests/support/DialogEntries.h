#pragma once
// The file dialogs' entries as the format table numbers them: a test names the entry it
// chooses or expects through these, never by counting the table's formats itself, so that a
// further format moves no test.

#include <algorithm>
#include <string>
#include <vector>

#include "data/Fileformat.h"
#include "platform/core/Dialogs.h"

namespace testsupport {

//! The 1-based entry of a dialog's filter ("text|pattern|…") whose text is `text`; 0 when
//! none is.
inline int FilterEntryNamed(const std::string& filter, const std::string& text)
{
    const auto entries = platform::SplitFilter(filter);
    const auto named = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.first == text; });
    return named == entries.end() ? 0 : int(named - entries.begin()) + 1;
}

//! The open dialog's own 1-based entry for files named like `name` (".spm", "a.afm",
//! ".bmp"): the entry that "All supported files" opens such a file by; 0 when none does.
inline int OpenEntryFor(const std::string& name)
{
    const TOpenChoice all = OpenDialogChoice(AllSupportedFilesIndex(), name);
    for (int entry = 1; all.Road != TOpenRoad::None && entry < AllSupportedFilesIndex(); ++entry) {
        const TOpenChoice choice = OpenDialogChoice(entry, name);
        if (choice.Road == all.Road && choice.Slot == all.Slot)
            return entry;
    }
    return 0;
}

//! The open dialog's entry of the description file's format in table slot `slot`
//! (`FirstPlugInFormat` on): they follow "All supported files" in slot order.
inline int OpenEntryOfSlot(int slot) { return AllSupportedFilesIndex() + 1 + slot - FirstPlugInFormat; }

//! The Save dialog's entry of a window's picture, right after the format table's entries.
inline int SavePictureEntry()
{
    std::vector<std::string> entries;
    DialogFilter(TFileDialog::Save, &entries);
    return int(entries.size()) + 1;
}

//! The Save dialog's entry of a window's report: after its picture's entry where the window
//! saves a picture too, else in its place.
inline int SaveReportEntry(bool windowSavesPicture) { return SavePictureEntry() + (windowSavesPicture ? 1 : 0); }

//! The Save dialog's entry of the description file's format in table slot `slot`: the
//! format table's entries end with them, in slot order.
inline int SaveEntryOfSlot(int slot) { return SavePictureEntry() - FileFormatCount + slot; }

}  // namespace testsupport
