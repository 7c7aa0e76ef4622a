/*
 * Keeps the installed document host in an atomic pointer, and hands out a built-in do-nothing host
 * while none is installed, so DocumentHost() returns a reference without a null check.
 */
#include "DocumentHost.h"

#include <atomic>

namespace {
//! The host of documents without windows: nothing is shown and no window is made.
class TNoHost final : public IDocumentHost {
    // Every override does nothing: the creators and StepWindowKind answer null, and
    // StepChooserIndex answers -1, the interface's "none".
    void SetCurrentFile(TObjectFile*) override {}
    void FillStepChooser(TObjectFile*, const std::vector<std::string>&, int) override {}
    void AppendStepChooser(const std::string&) override {}
    void ClearStepChooser() override {}
    int StepChooserIndex() const override { return -1; }
    void RunLinkDataDialog(TObjectSPM*) override {}
    TStepWindow* CreateChannelView(TObjectSPM*, int) override { return nullptr; }
    const TStepWindowKind* StepWindowKind(int) const override { return nullptr; }
    TStepWindow* CreateStepWindow(TObjectSPM*, int) override { return nullptr; }
    TStepWindow* CreateCropTool(TObjectSPM*) override { return nullptr; }
    void BuildViewMenu(TObjectSPM*, const std::vector<std::pair<std::string, int>>&, int) override {}
    void ShowZoomIndex(int) override {}
    void AttachViewLayout(TObjectSPM*) override {}
    void StepDestroyed(TObjectSPM*) override {}
} noHost;
// The atomic covers only the pointer's store and load, not the host object it points to.
std::atomic<IDocumentHost*> current{nullptr};
}  // namespace

void SetDocumentHost(IDocumentHost* host) { current.store(host); }

IDocumentHost& DocumentHost()
{
    IDocumentHost* h = current.load();
    // A null pointer falls back to noHost, so SetDocumentHost(nullptr) puts the documents back to
    // working without windows.
    return h ? *h : noHost;
}
