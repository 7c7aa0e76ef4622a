// The main window as the documents' host (IDocumentHost) and the views' host (IViewHost):
// the windows it makes for a step, the view menu and zoom, the view-layout dock.

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>
#include <QToolButton>

#include "LinkData.h"
#include "Main.h"
#include "ViewCommands.h"
#include "data/ObjectSPM.h"
#include "platform/gui/ModalDialogs.h"
#include "tools/Select.h"
#include "views/View2D.h"
#include "views/ViewLayout.h"

TStepWindow* TMainForm::CreateChannelView(TObjectSPM* step, int channel)
{
    // The 2-D view (views/View2D.h) in a subwindow of the MDI area, shown and active.
    return NewChannelView(step, channel, MdiArea);
}

const TStepWindowKind* TMainForm::StepWindowKind(int kind) const
{
    if (kind < 1 || kind >= int(ViewCommands().size()))
        return nullptr;
    return &StepWindowKinds[kind];
}

TStepWindow* TMainForm::CreateStepWindow(TObjectSPM* step, int kind)
{
    if (kind < 0 || kind >= int(ViewCommands().size()) || !ViewCommands()[std::size_t(kind)].Create)
        return nullptr;
    return ViewCommands()[std::size_t(kind)].Create(step, MdiArea);
}

TStepWindow* TMainForm::CreateCropTool(TObjectSPM* step) { return NewCropTool(step, this); }

void TMainForm::BuildViewMenu(TObjectSPM* step, const std::vector<std::pair<std::string, int>>& items,
                              int zoomIndex)
{
    PopupMenu2DBtn->clear();
    for (const auto& [text, channel] : items) {
        QAction* item = PopupMenu2DBtn->addAction(QString::fromUtf8(text.c_str()));
        item->setData(channel);
        connect(item, &QAction::triggered, this, [this, channel] {
            if (viewMenuStep_)
                viewMenuStep_->ChannelMenuClick(channel);
        });
    }
    viewMenuStep_ = step;
    ShowZoomIndex(zoomIndex);
}

void TMainForm::ShowZoomIndex(int zoomIndex)
{
    if (zoomIndex < 0 || zoomIndex > 3)
        return;
    QAction* items[] = {N100, N200, N400, N800};
    items[zoomIndex]->setChecked(true);
    cbZoom2D->setCurrentIndex(zoomIndex);
}

void TMainForm::ZoomItemClick()
{
    auto* item = qobject_cast<QAction*>(sender());
    if (item && viewMenuStep_)
        viewMenuStep_->ZoomClick(TObjectSPM::TZoomSender::MenuItem, item->data().toInt());
}

void TMainForm::AttachViewLayout(TObjectSPM* step)
{
    if (ViewLayoutForm)
        ViewLayoutForm->AttachObject(step);
}

void TMainForm::Zoom3DChanged(TObjectSPM* step)
{
    if (ViewLayoutForm)
        ViewLayoutForm->FollowZoom3D(step);
}

void TMainForm::StepDestroyed(TObjectSPM* step)
{
    if (ViewLayoutForm && ViewLayoutForm->AttachedStep() == step)
        ViewLayoutForm->AttachObject(nullptr);
    // Nothing of the main window may stay bound to a step that goes.
    if (viewMenuStep_ == step) {
        viewMenuStep_ = nullptr;
        PopupMenu2DBtn->clear();
    }
}

void TMainForm::PopUpViewMenu(const QPoint& globalPos)
{
    if (PopupMenu2DBtn)
        PopupMenu2DBtn->popup(globalPos);
}

void TMainForm::HideViewLayoutDock()
{
    if (Panel2)
        Panel2->hide();
}

void TMainForm::ViewLayoutGone()
{
    SetupSurfaceBtn->setDown(false);
}

void TMainForm::SetStatisticChecked(bool checked)
{
    StatisticBtn->setChecked(checked);
    StatisticMenu->setChecked(checked);
}

void TMainForm::RunLinkDataDialog(TObjectSPM* step)
{
    if (!step || !step->SurfaceData)
        return;
    // After a load the dialog's answer does not matter: Cancel keeps what was loaded.
    TLinkDataForm dialog(this, step->SurfaceData.get());
    platform::ExecModal(dialog);
    dialog.ShowFailures();
}
