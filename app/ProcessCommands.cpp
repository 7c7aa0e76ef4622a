/*
 * Runs the Process menu's commands on the current channel of the file's current step.
 * NormalizeCurrentChannel and FlattenCurrentChannel each add a step to the file, named after the
 * operation and the channel. They change that channel in the new step and show its view. The
 * TMainForm handlers check that a file or step is current and pass the work to these functions, or
 * open the arithmetic dialog or the crop tool.
 */
#include "ProcessCommands.h"

#include <QAction>

#include "Main.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "platform/gui/ModalDialogs.h"
#include "tools/Arithmetics.h"
#include "tools/Flat.h"

void NormalizeCurrentChannel(TObjectFile& file)
{
    TObjectSPM* step = file.CurrentStep;
    if (!step)
        return;
    const int channel = step->CurrentChannel();
    // The step name is built from the channel's entry in ChannelNames, passed to FieldText
    // together with that entry's byte size.
    TObjectSPM* added =
        file.AddStep("Normalize " + FieldText(ChannelNames[channel], sizeof ChannelNames[channel]));
    if (!added)
        return;
    // If the new step has no data for the channel, nothing is normalised, but the step is still
    // shown and released.
    if (TSPMData* ch = added->SurfaceData->Channel(channel)) {
        ch->Normalize();
        // Statistics are recomputed because normalising changed the values.
        ch->ComputeStatistics();
    }
    added->ShowChannelView(channel);
    added->SurfaceData->Release();
}

void FlattenCurrentChannel(TObjectFile& file, const TFlatteningMethod& method)
{
    TObjectSPM* step = file.CurrentStep;
    if (!step)
        return;
    const int channel = step->CurrentChannel();
    // This is checked on the current step before anything is added, so an unloaded channel never
    // produces a step.
    if (!step->SurfaceData->Present.Contains(channel) || !step->SurfaceData->Channel(channel)) {
        step->ShowChannelView(channel);  // says the channel is not loaded; no step is made
        return;
    }
    TObjectSPM* added =
        file.AddStep(method.StepName + FieldText(ChannelNames[channel], sizeof ChannelNames[channel]));
    if (!added)
        return;
    TSPMData* data = added->SurfaceData->Channel(channel);
    // A null channel or a false result from Flatten both fall through to deleting the step that
    // was just added.
    if (data && Flatten(*data, method)) {
        added->UpdateAll();
        added->ShowChannelView(channel);
        added->SurfaceData->Release();
        return;
    }
    // Cancelled: the step goes again, and the step chooser shows the file's steps at once.
    file.DeleteStep(added);
    // The view menu is rebuilt only if some step is current after the deletion.
    if (TObjectSPM* current = file.CurrentStep)
        current->BuildViewMenu();
}

// ---------------------------------------------------------------------------------
// The main window's Process menu

void TMainForm::NormalizeItemClick()
{
    if (CurrentFile)
        NormalizeCurrentChannel(*CurrentFile);
}

void TMainForm::ArithmeticItemClick()
{
    // The arithmetic dialog opens only when a step is current.
    if (!CurrentStep())
        return;
    TArithmeticForm dialog(this);
    platform::ExecModal(dialog);
}

void TMainForm::RectBtnClick()
{
    if (TObjectSPM* step = CurrentStep())
        step->OpenCropTool();
}

void TMainForm::FlatteningItemClick()
{
    auto* item = qobject_cast<QAction*>(sender());
    // The action's data holds an index into FlatteningMethods(). A missing sender gives -1, which
    // the range check below rejects.
    const int tag = item ? item->data().toInt() : -1;
    // A non-null CurrentStep() implies CurrentFile is set, so the dereference below is valid.
    // Example: with 3 methods, tags 0 to 2 pass and tag 3 returns.
    if (!CurrentStep() || tag < 0 || tag >= int(FlatteningMethods().size()))
        return;
    FlattenCurrentChannel(*CurrentFile, FlatteningMethods()[std::size_t(tag)]);
}
