/*
 * Test doubles for the program's document host and step windows. FakeHost registers itself as the
 * document host for its own lifetime and records what a step asks of the main window: the step
 * chooser, the link dialog, zoom and menu calls, and the channel views it creates. FakeWindow
 * counts refreshes, focuses and channel notices, and writes its closing, detaching and deletion to
 * the shared Log. A FakeWindow made with holdsData acquires a reference on the step's data set and
 * gives it back on deletion unless it was detached first. Tests use this to check the order in
 * which a step tears down its windows and its data.
 */
#pragma once
// A scripted stand-in for the main window and its views, for the step and file tests.

#include <iterator>
#include <string>
#include <vector>

#include "data/DocumentHost.h"
#include "data/ObjectSPM.h"

namespace fakes {

//! Everything the fakes did, in order ("delete view 0", "detach 3d" ...).
inline std::vector<std::string>& Log()
{
    // A function-local static gives every test and every fake one shared log. Tests clear it
    // themselves just before the steps whose order they check.
    static std::vector<std::string> log;
    return log;
}

//! A window of a step. A 2-D view holds a data-set reference while it lives, as the real
//! one does.
class FakeWindow : public TStepWindow {
public:
    FakeWindow(TObjectSPM* step, std::string kind, int channel, bool holdsData)
        : step_(step), kind_(std::move(kind)), channel_(channel), holdsData_(holdsData)
    {
        // Acquiring here makes the data set's lock count include this window until the window is
        // deleted, the way a real 2-D view counts.
        if (holdsData_)
            step_->SurfaceData->Acquire();
    }
    ~FakeWindow() override
    {
        // The suffix is logged only when the step no longer has its SurfaceData. This lets a test
        // see that a window outlived the data set.
        Log().push_back("delete " + kind_ + (step_ && !step_->SurfaceData ? " after data" : ""));
        // A detached window no longer releases anything, since the data set it acquired may
        // already be gone. A window that holds no data never acquired a reference, so it has
        // nothing to release.
        if (step_ && holdsData_ && !detached_)
            step_->SurfaceData->Release();
    }
    void Refresh() override { ++refreshes; }
    void ChannelChanged(int channel) override { changed.push_back(channel); }
    void Focus() override { ++focuses; }
    void CloseWindow() override
    {
        Log().push_back("close " + kind_);
        closed = true;
    }
    void Detach() override
    {
        Log().push_back("detach " + kind_);
        detached_ = true;
    }
    void SetCaption(const std::string& text) override { caption = text; }
    int Channel() const override { return channel_; }
    int Zoom() const override { return zoom; }
    void SetZoom(int z) override { zoom = z; }

    int refreshes = 0;
    std::vector<int> changed;  //!< the channels ChannelChanged named
    int focuses = 0;
    bool closed = false;
    int zoom = 1;
    std::string caption;

private:
    TObjectSPM* step_;
    std::string kind_;
    int channel_;
    bool holdsData_;
    bool detached_ = false;
};

class FakeHost : public IDocumentHost {
public:
    // Setting the host in the constructor and clearing it in the destructor makes a fixture that
    // owns a FakeHost the document host for exactly the fixture's lifetime.
    FakeHost() { SetDocumentHost(this); }
    ~FakeHost() override { SetDocumentHost(nullptr); }

    void SetCurrentFile(TObjectFile* file) override { currentFile = file; }
    void FillStepChooser(TObjectFile* file, const std::vector<std::string>& texts,
                         int selected) override
    {
        chooserOwner = file;
        chooser = texts;
        chooserIndex = selected;
    }
    void AppendStepChooser(const std::string& text) override { chooser.push_back(text); }
    void ClearStepChooser() override
    {
        chooser.clear();
        chooserIndex = -1;
    }
    int StepChooserIndex() const override { return chooserIndex; }
    void RunLinkDataDialog(TObjectSPM* step) override
    {
        ++linkDialogs;
        // A test sets dropChannel to act as a user who unlinks that channel in the dialog. At -1
        // the step keeps every channel it loaded.
        if (dropChannel >= 0)
            step->DeleteChannel(dropChannel);
    }
    TStepWindow* CreateChannelView(TObjectSPM* step, int channel) override
    {
        // Each view is recorded in created but not owned by the host. The step deletes it, or the
        // test does after a close.
        auto* view = new FakeWindow(step, "view " + std::to_string(channel), channel, true);
        created.push_back(view);
        return view;
    }

    //! The kinds from 1 on; the fake makes no window of them.
    const TStepWindowKind* StepWindowKind(int kind) const override
    {
        // Kind 1 maps to kinds[0]. Zero, negative numbers and numbers past the end of the list all
        // give null.
        return kind >= 1 && kind <= int(kinds.size()) ? &kinds[std::size_t(kind - 1)] : nullptr;
    }
    // The fake makes no window for these calls, so it returns null and a step gets no window back.
    TStepWindow* CreateStepWindow(TObjectSPM* step, int kind) override { return nullptr; }
    TStepWindow* CreateCropTool(TObjectSPM* step) override { return nullptr; }
    void AttachViewLayout(TObjectSPM* step) override {}
    void StepDestroyed(TObjectSPM* step) override {}

    void ShowZoomIndex(int index) override { zoomIndex = index; }
    void BuildViewMenu(TObjectSPM* step, const std::vector<std::pair<std::string, int>>& items,
                       int index) override
    {
        menuStep = step;
        menu = items;
        zoomIndex = index;
    }

    TObjectSPM* menuStep = nullptr;
    std::vector<std::pair<std::string, int>> menu;
    int zoomIndex = -1;
    TObjectFile* currentFile = nullptr;
    TObjectFile* chooserOwner = nullptr;
    std::vector<std::string> chooser;
    int chooserIndex = -1;
    //! The kinds from 1 on: the program's own, unless a test names others.
    std::vector<TStepWindowKind> kinds{std::begin(StepWindowKinds) + 1, std::end(StepWindowKinds)};
    int linkDialogs = 0;
    int dropChannel = -1;
    std::vector<FakeWindow*> created;
};

}  // namespace fakes
