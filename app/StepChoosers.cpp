/*
 * Builds the main window's toolbar, which holds the zoom box and the File and Step choosers, and
 * keeps these in line with the opened files. Each File entry carries its TObjectFile pointer as
 * item data, read back by FileOf, so the chooser's order is the list of open files.
 * FillStepChooser fills the Step chooser for one file, and user choices in it go to that file's
 * StepComboClick. Closing a step or a file removes its chooser entry and notifies the plug-in
 * manager before deleting it. Another file or step then becomes current.
 */
#include "StepChoosers.h"

#include <QComboBox>
#include <QDockWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolBar>
#include <QToolButton>

#include "FileCommands.h"
#include "Main.h"
#include "Pluginmanager.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "platform/core/Text.h"

namespace {

//! A chooser that shows a name longer than it has room for cut short with "…": its entries
//! keep their whole names.
class TElidingComboBox final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // QComboBox's own painting, with the shown name elided to the field the style draws it
    // in (less a pixel each side).
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter painter(this);
        painter.setPen(palette().color(QPalette::Text));
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // This draws the frame and arrow; the label is drawn afterwards with the shortened text.
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // Example: a 120-pixel field leaves 118 pixels for text; a longer name is cut and ends in
        // "…".
        option.currentText =
            fontMetrics().elidedText(option.currentText, Qt::ElideRight, field.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

} // namespace

TObjectFile* FileOf(const QComboBox* chooser, int index)
{
    // AddFileToList stores the pointer as void*. An index with no data gives an empty QVariant and
    // so null.
    return static_cast<TObjectFile*>(chooser->itemData(index).value<void*>());
}

void TMainForm::BuildChoosers()
{
    ToolPanel = new QWidget(this);
    ToolPanel->setObjectName("ToolPanel");
    cbZoom2D = new QComboBox(ToolPanel);
    cbZoom2D->setObjectName("cbZoom2D");
    cbZoom2D->addItems({"100%", "200%", "400%", "800%"});
    auto* zoomLayout = new QHBoxLayout(ToolPanel);
    zoomLayout->setContentsMargins(2, 0, 2, 0);
    zoomLayout->addWidget(cbZoom2D);
    // activated fires only on a user choice. Indices 0 to 3 are the entries 100% to 800%, and
    // nothing happens without viewMenuStep_.
    connect(cbZoom2D, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (viewMenuStep_)
            viewMenuStep_->ZoomClick(TObjectSPM::TZoomSender::ZoomBox, index);
    });

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* layout = new QHBoxLayout(Panel1);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->addWidget(new QLabel("File:", Panel1));
    cbObjectFile = new TElidingComboBox(Panel1);
    cbObjectFile->setObjectName("cbObjectFile");
    cbObjectFile->setMinimumContentsLength(24);
    layout->addWidget(cbObjectFile);
    sbCloseFile = new QToolButton(Panel1);
    sbCloseFile->setObjectName("sbCloseFile");
    sbCloseFile->setText("Close");
    layout->addWidget(sbCloseFile);
    layout->addWidget(new QLabel("Step:", Panel1));
    cbObjectStep = new TElidingComboBox(Panel1);
    cbObjectStep->setObjectName("cbObjectStep");
    cbObjectStep->setMinimumContentsLength(24);
    layout->addWidget(cbObjectStep);
    sbCloseStep = new QToolButton(Panel1);
    sbCloseStep->setObjectName("sbCloseStep");
    sbCloseStep->setText("Close");
    layout->addWidget(sbCloseStep);
    // Every handler is connected to activated (or clicked), so the setCurrentIndex calls in this
    // file never run them.
    connect(cbObjectFile, QOverload<int>::of(&QComboBox::activated), this, &TMainForm::cbObjectFileChange);
    connect(sbCloseFile, &QToolButton::clicked, this, &TMainForm::sbCloseFileClick);
    connect(sbCloseStep, &QToolButton::clicked, this, &TMainForm::sbCloseStepClick);
    connect(cbObjectStep, QOverload<int>::of(&QComboBox::activated), this, &TMainForm::cbObjectStepClick);

    auto* bands = new QToolBar("CoolBar", this);
    addToolBar(bands);
    bands->setObjectName("CoolBar");
    bands->setMovable(false);
    bands->addWidget(ToolPanel);
    bands->addWidget(Panel1);

    Panel2 = new QDockWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                        QDockWidget::DockWidgetFloatable);
    addDockWidget(Qt::RightDockWidgetArea, Panel2);
    // Panel2 starts hidden and is docked in the right area.
    Panel2->hide();
}

std::vector<TObjectFile*> TMainForm::Files() const
{
    std::vector<TObjectFile*> files;
    for (int i = 0; i < cbObjectFile->count(); ++i)
        files.push_back(FileOf(cbObjectFile, i));
    return files;
}

TObjectSPM* TMainForm::CurrentStep() const { return CurrentFile ? CurrentFile->CurrentStep : nullptr; }

void TMainForm::SetCurrentFile(TObjectFile* file)
{
    CurrentFile = file;
    // An unlisted file still becomes CurrentFile; only the chooser's index is left unchanged.
    for (int i = 0; i < cbObjectFile->count(); ++i)
        if (FileOf(cbObjectFile, i) == file)
            cbObjectFile->setCurrentIndex(i);
}

void TMainForm::FillStepChooser(TObjectFile* file, const std::vector<std::string>& texts, int selected)
{
    // filling_ stays set while the list is rebuilt, so cbObjectStepClick ignores anything emitted
    // meanwhile. stepChooserFile_ is pointed at the new file only afterwards.
    filling_ = true;
    cbObjectStep->clear();
    for (const auto& t : texts)
        cbObjectStep->addItem(QString::fromUtf8(platform::Cp1251ToUtf8(t).c_str()));
    // A selected value of -1 leaves no entry shown.
    cbObjectStep->setCurrentIndex(selected);
    filling_ = false;
    stepChooserFile_ = file;
}

void TMainForm::AppendStepChooser(const std::string& text)
{
    // stepChooserFile_ is unchanged, so the new entry counts as the last filled file's.
    cbObjectStep->addItem(QString::fromUtf8(platform::Cp1251ToUtf8(text).c_str()));
}

void TMainForm::ClearStepChooser() { cbObjectStep->clear(); }

int TMainForm::StepChooserIndex() const { return cbObjectStep->currentIndex(); }

void TMainForm::cbObjectStepClick()
{
    // A choice is ignored when no file owns the chooser, either because none was filled yet or
    // because its file was closed.
    if (stepChooserFile_ && !filling_)
        stepChooserFile_->StepComboClick();
}

void TMainForm::AddFileToList(TObjectFile* file)
{
    TObjectSPM* step = file->CurrentStep;
    // The entry text is the file name, plus " - " and the first channel's comment when the current
    // step has one; example: "a.spm - scan 1".
    std::string text = FileNameOnly(file->Path);
    if (step && step->Channel0) {
        const std::string comment = step->Channel0->GetComment();
        if (!comment.empty())
            text += " - " + platform::Cp1251ToUtf8(comment);
    }
    cbObjectFile->addItem(QString::fromUtf8(text.c_str()), QVariant::fromValue(static_cast<void*>(file)));
    // setCurrentIndex does not emit activated, so the new file's step is shown directly below
    // instead of through cbObjectFileChange.
    cbObjectFile->setCurrentIndex(cbObjectFile->count() - 1);
    if (step) {
        step->ShowChannelView(NoChannel);
        step->BuildViewMenu();
    }
}

void TMainForm::cbObjectFileChange()
{
    if (cbObjectFile->count() == 0)
        return;
    int index = cbObjectFile->currentIndex();
    // A current index of -1 falls back to entry 0, which exists because the count is not 0.
    if (index < 0 || index >= cbObjectFile->count())
        index = 0;
    TObjectFile* file = FileOf(cbObjectFile, index);
    TObjectSPM* step = file->CurrentStep;
    // Activate runs even when the file has no current step; only the showing is skipped then.
    file->Activate(step);
    if (!step)
        return;
    // An existing view gets the focus rather than opening a new channel view.
    if (step->CurrentView)
        step->CurrentView->Focus();
    else
        step->ShowChannelView(NoChannel);
}

void TMainForm::CloseFile(TObjectFile* file)
{
    // The entry is removed and both fields are cleared before delete, because they would otherwise
    // point at the deleted file.
    for (int i = 0; i < cbObjectFile->count(); ++i)
        if (FileOf(cbObjectFile, i) == file) {
            cbObjectFile->removeItem(i);
            break;
        }
    cbObjectStep->clear();
    if (stepChooserFile_ == file)
        stepChooserFile_ = nullptr;
    if (CurrentFile == file)
        CurrentFile = nullptr;
    // Plug-ins are told of every step of the file before the file is deleted.
    if (PlugInManager)
        for (auto& entry : file->Steps)
            PlugInManager->StepClosing(entry.Step.get());
    delete file;
    // The first remaining file becomes current through cbObjectFileChange. With none left,
    // document commands are disabled and the view layout is detached.
    if (cbObjectFile->count() > 0) {
        cbObjectFile->setCurrentIndex(0);
        cbObjectFileChange();
    } else {
        CurrentFile = nullptr;
        EnableDocumentCommands(false);
        AttachViewLayout(nullptr);
    }
}

void TMainForm::sbCloseFileClick()
{
    const int index = cbObjectFile->currentIndex();
    // The index is -1 when the chooser is empty.
    if (index < 0)
        return;
    CloseFile(FileOf(cbObjectFile, index));
}

void TMainForm::sbCloseStepClick()
{
    if (!CurrentFile)
        return;
    // The last step of a file is closed by closing the whole file.
    if (CurrentFile->Steps.size() < 2) {
        CloseFile(CurrentFile);
        return;
    }
    const int index = cbObjectStep->currentIndex();
    // Chooser rows match indices into Steps, so a row out of that range does nothing.
    if (index < 0 || index >= static_cast<int>(CurrentFile->Steps.size()))
        return;
    CloseStep(CurrentFile->Steps[static_cast<std::size_t>(index)].Step.get());
}

void TMainForm::CloseStep(TObjectSPM* step)
{
    TObjectFile* file = step ? step->Owner : nullptr;
    // A null step, a step with no owner and a step its owner no longer lists are all ignored.
    if (!file || file->IndexOf(step) < 0)
        return;
    if (file->Steps.size() < 2) {
        CloseFile(file);
        return;
    }
    // Only the current file's steps are in the Step chooser. The row is removed by the step's
    // index, which must happen before DeleteStep, while IndexOf still finds the step.
    if (file == CurrentFile)
        cbObjectStep->removeItem(file->IndexOf(step));
    // Plug-ins are told before the step is deleted.
    if (PlugInManager)
        PlugInManager->StepClosing(step);
    file->DeleteStep(step);
    // The menus and choosers follow the step that is current now.
    if (TObjectSPM* current = CurrentStep())
        current->BuildViewMenu();
}
