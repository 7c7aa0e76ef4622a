/*
 * Routes the main window's Open and Save commands. OpenClick and OpenNamedFile turn a filter index
 * and a path into a TOpenChoice that OpenAs follows. It opens a scan with a format slot, opens an
 * SPM file after reading its kind, or imports a bitmap through the TFImpBMP dialog. Each
 * successful open makes the new file CurrentFile, adds it to the file list and enables the
 * document commands. SaveClick builds the save filter from the format table plus the active child
 * window's picture and report entries, and writes through the current step or that window,
 * according to the chosen extension.
 */
#include "FileCommands.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "ImportBitmap.h"
#include "Main.h"
#include "data/Fileformat.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ModalDialogs.h"
#include "views/SavableWindow.h"

std::string FileNameOnly(const std::string& path)
{
    // Only '/' separates folders here. Example: "/data/scan.spm" gives "scan.spm", and a path
    // without '/' comes back whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithExtension(const std::string& name, const std::string& extension)
{
    // An empty extension, a lone ".", a pattern such as "*.dat" or a list such as ".a;.b" leaves
    // the name unchanged.
    if (extension.size() < 2 || extension[0] != '.' ||
        extension.find_first_of("*?;| ") != std::string::npos)
        return name;
    const auto dot = name.rfind('.');
    // Example: "scan.spm" with ".bmp" gives "scan.bmp", and "scan" with ".txt" gives "scan.txt".
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

bool TMainForm::OpenWithFormat(int formatIndex, const std::string& path)
{
    // If opening fails, the unique_ptr deletes the file on return.
    auto file = std::make_unique<TObjectFile>(formatIndex, path);
    if (file->Failed())
        return false;  // its messages have been shown; nothing is added
    // Only a successfully opened file passes from the unique_ptr to the file list.
    TObjectFile* opened = file.release();
    CurrentFile = opened;
    AddFileToList(opened);
    // As in ImportBitmap, Release is called on the surface data once the file is in the list.
    opened->CurrentStep->SurfaceData->Release();
    EnableDocumentCommands(true);
    return true;
}

void TMainForm::OpenSPMFile(const std::string& path)
{
    // A negative kind means no file is opened.
    const int kind = ReadSPMKind(path);
    if (kind >= 0)
        OpenWithFormat(kind, path);
}

void TMainForm::OpenClick()
{
    OpenDialog.Title = "Open file ...";
    if (!platform::FileDialogs().Run(OpenDialog))
        return;
    OpenAs(OpenDialogChoice(OpenDialog.FilterIndex, OpenDialog.FileName), OpenDialog.FileName);
}

void TMainForm::OpenAs(TOpenChoice choice, const std::string& path)
{
    switch (choice.Road) {
    case TOpenRoad::SpmKind: OpenSPMFile(path); break;
    case TOpenRoad::Slot: OpenWithFormat(choice.Slot, path); break;
    case TOpenRoad::Bitmap: ImportBitmap(path); break;
    case TOpenRoad::None: break;  // formats of description files open nothing
    }
}

void TMainForm::OpenNamedFile(const std::string& path)
{
    const TOpenChoice choice = OpenDialogChoice(AllSupportedFilesIndex(), path);
    // A name that fits only a description-file format, or no format at all, is still tried as an
    // SPM file by its kind.
    OpenAs(choice.Road == TOpenRoad::None ? TOpenChoice{TOpenRoad::SpmKind} : choice, path);
}

void TMainForm::ImportBitmap(const std::string& path)
{
    try {
        TFImpBMP dialog(this);
        platform::TBitmap picture;
        // Each failure in this block throws into the catch below, which shows one generic error
        // box.
        if (!picture.LoadFromFile(path))
            throw std::runtime_error("not a bitmap");
        dialog.SetBitmap(&picture);
        if (platform::ExecKeepingFocus(dialog) != QDialog::Accepted)
            return;
        const TRect32 selection = dialog.GetSelection();
        // A click without a drag makes both corners equal, so the width is zero. It is reported
        // here, before BitmapSurface would return null.
        if (selection.Right - selection.Left <= 0 || selection.Bottom - selection.Top <= 0) {
            platform::ShowError("The selection has no width or no height: nothing to import");
            return;
        }
        auto data = BitmapSurface(picture, selection, dialog.ScaleX, dialog.ScaleY, dialog.ScaleZ, path);
        if (!data)
            throw std::runtime_error("no surface");
        // The raw pointer is taken before the move, so Release can be called after the file owns
        // the surface.
        TSurfaceData* surface = data.get();
        auto file = std::make_unique<TObjectFile>(path);
        auto step = std::make_unique<TObjectSPM>(file.get(), std::move(data));
        step->FileName = path;
        // The new file has a single "Load" step that holds the imported surface.
        file->AppendStep("Load", std::move(step));
        TObjectFile* added = file.release();
        CurrentFile = added;
        AddFileToList(added);
        surface->Release();
        EnableDocumentCommands(true);
    } catch (const std::exception&) {
        platform::ShowMessage("Error!", "Error", platform::MessageIcon::Error);
    }
}

void TMainForm::SaveClick()
{
    TObjectSPM* step = CurrentStep();
    if (!step)
        return;
    std::vector<std::string> extensions;
    SaveDialog.Filter = DialogFilter(TFileDialog::Save, &extensions);

    // The active child window offers its own pictures and reports.
    QMdiSubWindow* active = MdiArea->activeSubWindow();
    // Only a child window derived from TSavableWindow adds entries.
    TSavableWindow* window = active ? dynamic_cast<TSavableWindow*>(active->widget()) : nullptr;
    if (window && window->SavesPicture()) {
        SaveDialog.Filter += "|Bitmap file (*.bmp)|*.bmp";
        extensions.push_back(".bmp");
        // Each added entry becomes the one shown, so the dialog opens on the window's Bitmap or
        // Text entry.
        SaveDialog.FilterIndex = static_cast<int>(extensions.size());
    }
    if (window && window->SavesReport()) {
        SaveDialog.Filter += "|Text file (*.txt)|*.txt";
        extensions.push_back(".txt");
        SaveDialog.FilterIndex = static_cast<int>(extensions.size());
    }
    // The offered name is the file's own with the extension of the entry shown, so that
    // accepting the defaults never writes a picture or a report into the scan itself.
    const int count = static_cast<int>(extensions.size());
    // Example: with three format entries plus ".bmp", count and FilterIndex are both 4, so the
    // offered name ends in ".bmp". An index out of range falls back to the first entry.
    const int shown =
        SaveDialog.FilterIndex >= 1 && SaveDialog.FilterIndex <= count ? SaveDialog.FilterIndex : 1;
    SaveDialog.FileName =
        WithExtension(FileNameOnly(CurrentFile->Path), extensions[std::size_t(shown - 1)]);
    SaveDialog.FilterExtensions.clear();
    for (const std::string& extension : extensions)
        SaveDialog.FilterExtensions.push_back(platform::Cp1251ToUtf8(extension));
    if (!platform::FileDialogs().Run(SaveDialog))
        return;
    std::string name = SaveDialog.FileName;
    // Clamped so the index always names one of the extensions.
    const int entry = std::clamp(SaveDialog.FilterIndex, 1, static_cast<int>(extensions.size()));
    const std::string& extension = extensions[static_cast<std::size_t>(entry - 1)];
    // Only a file part without a dot gets the entry's extension; "scan.old" keeps its own
    // extension.
    if (FileNameOnly(name).find('.') == std::string::npos)
        name += extension;
    if (extension == ".spm") {
        // The second argument is true for every format entry except the first.
        step->SaveToFile(name, entry - 1 != 0);
    } else if (window && extension == ".bmp") {
        window->SavePicture(name);
    } else if (window && extension == ".txt") {
        window->SaveReport(name);
    }
}
