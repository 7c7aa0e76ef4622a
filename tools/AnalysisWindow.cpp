/*
 * Base for analysis windows that live in an MDI area. Each window is tied to a step through a
 * pointer-to-member slot and holds the step's surface data, acquired in the constructor. Show,
 * Focus, Close and captions go through the owned TMdiChild, and activation rebuilds the step's
 * view menu. ReleaseStep runs on close and again on destruction. It clears the slot only while the
 * slot still points at this window, and it releases the data at most once.
 */
#include "tools/AnalysisWindow.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <utility>

#include "data/ObjectSPM.h"
#include "data/Surfacedata.h"

namespace {

//! The analysis windows, whose destruction holds back the activation of analysis windows
//! only.
TMdiChild::TKind analysisKind;

}  // namespace

TAnalysisWindow::TAnalysisWindow(TObjectSPM* step, TStepWindow* TObjectSPM::*slot, QMdiArea* area,
                                 Qt::WindowFlags frameFlags)
    : QWidget(nullptr), step_(step), slot_(slot)
{
    setFocusPolicy(Qt::StrongFocus);
    if (step_) {
        dataSet_ = step_->SurfaceData.get();
        if (dataSet_)
            dataSet_->Acquire();
    }
    mdi_ = std::make_unique<TMdiChild>(this, area, [this] { FormActivate(); }, frameFlags,
                                       &analysisKind);
}

TAnalysisWindow::~TAnalysisWindow()
{
    // The guard stays alive for the whole destructor body, ReleaseStep included.
    const TMdiChild::TDestruction destruction(mdi_.get());
    ReleaseStep();
}

void TAnalysisWindow::ReleaseStep()
{
    if (step_ && slot_ && step_->*slot_ == this)
        step_->*slot_ = nullptr;
    // The exchange nulls dataSet_ first, so a second ReleaseStep cannot release the data twice.
    if (TSurfaceData* data = std::exchange(dataSet_, nullptr))
        data->Release();
    step_ = nullptr;
}

void TAnalysisWindow::closeEvent(QCloseEvent* event)
{
    ReleaseStep();
    mdi_->FormClosed();
    event->accept();
}

void TAnalysisWindow::Show()
{
    mdi_->Show();
}

void TAnalysisWindow::Focus()
{
    mdi_->Focus();
}

void TAnalysisWindow::CloseWindow()
{
    mdi_->Close();
}

void TAnalysisWindow::Detach()
{
    // This drops both pointers without releasing the data or clearing the slot, so any later
    // ReleaseStep does nothing.
    step_ = nullptr;
    dataSet_ = nullptr;
}

void TAnalysisWindow::SetCaption(const std::string& caption)
{
    mdi_->SetCaption(caption);
}

void TAnalysisWindow::FormActivate()
{
    if (step_)
        step_->BuildViewMenu();
}

void TAnalysisWindow::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyDown(event->key(), event->modifiers()))
        QWidget::keyPressEvent(event);
}
