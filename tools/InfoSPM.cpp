/*
 * Builds the surface-information window for one channel of a step. InfoTexts formats the channel's
 * header and statistics into strings, FillInfo puts them on the value labels, and InfoReport lays
 * the same strings out as a text report that WriteInfoReport appends to a file. The constructor
 * builds four group boxes of caption and value rows. FormCreate then picks the step's current
 * channel and fills the labels. FitIntoScreen afterwards moves the groups into a scroll area when
 * the laid-out window is larger than the workspace allows. The report is made from Texts, so it
 * always shows the strings of the last successful fill.
 */
#include "tools/InfoSPM.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "data/ObjectSPM.h"
#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Files.h"
#include "platform/core/Text.h"
#include "processing/Areas.h"
#include "views/ViewHost.h"
#include "platform/gui/FitTexts.h"

namespace {

using platform::FormatText;


// Starts with a newline and then draws a line of 61 asterisks; the report uses it under its title
// and again as its last line.
const std::string Rule61 = "\n" + std::string(61, '*');

// A value label with only its object name set; FillInfo gives it its text later.
QLabel* ValueLabel(QWidget* owner, const char* name)
{
    auto* label = new QLabel(owner);
    label->setObjectName(name);
    return label;
}

//! The full area of the channel (locked while it is read).
double FullAreaOf(TSPMData& ch)
{
    const TChannelHeader& h = ch.Header;
    // When Data is null the area is 0 and FullArea is not called; the channel is unlocked in
    // either case.
    ch.Lock();
    const double full =
        ch.Data ? processing::FullArea(ch.Data, h.Width, h.Height, h.XStep, h.YStep, h.ZScale) : 0.0;
    ch.Unlock();
    return full;
}

}  // namespace

TInfoTexts InfoTexts(TSPMData& ch, const std::string& sourceFile)
{
    TInfoTexts t;
    const TChannelHeader& h = ch.Header;
    // The units sit in fixed-size header fields, so FieldText is passed the size of each field
    // along with it.
    const std::string xy = FieldText(h.XYUnit, sizeof h.XYUnit);
    const std::string z = FieldText(h.ZUnit, sizeof h.ZUnit);
    const int w = h.Width, ht = h.Height;
    t.FileName = sourceFile;
    t.Note = ch.GetComment();
    // The extent spans width − 1 steps. For example, 256 points at XStep 0.5 give 127.50, followed
    // by the XY unit.
    t.SurfaceAreaX = FormatText("%.2f %s", double(w - 1) * h.XStep, xy.c_str());
    t.SurfaceAreaY = FormatText("%.2f %s", double(ht - 1) * h.YStep, xy.c_str());
    // Heights are raw header values times ZScale. For example, Min −200 at ZScale 0.01 prints as
    // -2.00 with the Z unit.
    t.MinHeight = FormatText("%.2f %s", double(h.Min) * h.ZScale, z.c_str());
    t.MaxHeight = FormatText("%.2f %s", double(h.Max) * h.ZScale, z.c_str());
    // Mean, Ra and Rq get three decimals and the Z unit; Rsk and Rku are printed without a unit.
    t.AverageValue = FormatText("%.3f %s", ch.Mean, z.c_str());
    t.AverHeightDev = FormatText("%.3f %s", ch.Ra, z.c_str());
    t.StandDev = FormatText("%.3f %s", ch.Rq, z.c_str());
    t.Asymmetry = FormatText("%.3f", ch.Rsk);
    t.Kurtosis = FormatText("%.3f", ch.Rku);
    t.MatrixSize = std::to_string(w) + " x " + std::to_string(ht) + " points";
    // Traced: a 256 × 256 matrix gives 256·256·2·0.001 = 131.072, shown as 131.072 Kb.
    t.MatrixMemory = FormatText("%.3f Kb", double(w) * ht * 2 * 0.001);
    t.MatrixStepX = FormatText("%.2f %s", double(h.XStep), xy.c_str());
    t.MatrixStepY = FormatText("%.2f %s", double(h.YStep), xy.c_str());
    // Both areas are in squared XY units. AreaRatio gets the nominal area first and the full area
    // second, and its result is printed with the six decimals of %f.
    const double nominal = processing::NominalArea(w, ht, h.XStep, h.YStep);
    const double full = FullAreaOf(ch);
    t.NominalSquare = FormatText("%.3f sq.%s", nominal, xy.c_str());
    t.FullSquare = FormatText("%.3f sq.%s", full, xy.c_str());
    t.Ratio = FormatText("%f", processing::AreaRatio(nominal, full));
    return t;
}

std::string InfoReport(const TInfoTexts& t, const std::string& channelFile)
{
    // Every line, the title included, begins with a newline, so an appended report starts on a
    // fresh line. The title carries only the file-name part of channelFile.
    std::string r = "\n Information  -  " + platform::ExtractFileName(channelFile) + Rule61;
    r += "\n-------> F I L E <--------";
    r += "\nFileName: " + t.FileName;
    r += "\nNote: " + t.Note;
    r += "\n-----> S U R F A C E <-----";
    r += "\nScanning area:";
    r += "\n    - to X-derection: " + t.SurfaceAreaX;
    r += "\n    - to Y-derection: " + t.SurfaceAreaY;
    r += "\nMin height: " + t.MinHeight;
    r += "\nMax height: " + t.MaxHeight;
    r += "\nAverage value: " + t.AverageValue;
    r += "\nRa: " + t.AverHeightDev;
    r += "\nRq: " + t.StandDev;
    r += "\nRsk: " + t.Asymmetry;
    r += "\nRku: " + t.Kurtosis;
    r += "\n------> M A T R I X <------";
    r += "\nSize: " + t.MatrixSize;
    r += "\nMemory: " + t.MatrixMemory;
    r += "\nStep between measured points:";
    r += "\n    - to X-derection: " + t.MatrixStepX;
    r += "\n    - to Y-derection: " + t.MatrixStepY;
    r += "\n------> S Q U A R E <------";
    r += "\nNominal square: " + t.NominalSquare;
    r += "\nFull square: " + t.FullSquare;
    r += "\nRatio Nominal / Full: " + t.Ratio;
    r += Rule61;
    return r;
}

// The frame hints allow only a title, a system menu and a close button, so the subwindow has no
// minimize or maximize buttons.
TInfoSPMForm::TInfoSPMForm(TObjectSPM* step, QMdiArea* area)
    : TAnalysisWindow(step, &TObjectSPM::InfoWindow, area,
                      // A single border with the system menu only.
                      Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName("InfoSPMForm");
    setWindowTitle("Surface Info");
    // The rows stand as close as the form's design puts them, so that at the design's font the
    // window keeps its size; a larger font makes it taller.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 8);
    layout->setSpacing(2);
    // A row has a caption (null for a value-only row), the address of the member that receives the
    // value label (null for a caption-only row), and that label's object name.
    struct Row {
        const char* caption;
        QLabel** label;
        const char* name;
    };
    // Each box gets a two-column grid, with the caption in column 0 and the value in column 1.
    // Every row takes its own grid line even when one column is empty, so a caption-only row like
    // "Scanning area :" stands alone.
    auto group = [&](const char* name, const char* caption, std::initializer_list<Row> rows) {
        auto* box = new QGroupBox(caption, this);
        box->setObjectName(name);
        auto* grid = new QGridLayout(box);
        grid->setContentsMargins(8, 2, 8, 2);
        grid->setHorizontalSpacing(6);
        grid->setVerticalSpacing(1);
        int line = 0;
        for (const Row& row : rows) {
            if (row.caption) {
                auto* caption = new QLabel(row.caption, box);
                // The caption of Rq has a name of its own.
                if (row.label == &lbStandDev)
                    caption->setObjectName("lbStandartDev");
                grid->addWidget(caption, line, 0);
            }
            if (row.label) {
                *row.label = ValueLabel(box, row.name);
                grid->addWidget(*row.label, line, 1);
            }
            ++line;
        }
        layout->addWidget(box);
    };
    group("GroupBoxFile", " File ",
          {{"FileName :  ", &lbFileName, "lbFileName"}, {"Note:", &lbNote, "lbNote"}});
    // With word wrap, a long note makes its row taller instead of widening the window.
    lbNote->setWordWrap(true);
    group("GroupBoxSurface", " Surface ",
          {{"Scanning area :", nullptr, nullptr},
           {"- to X-direction :", &lbSurfaceAreaX, "lbSurfaceAreaX"},
           {"- to Y-direction :", &lbSurfaceAreaY, "lbSurfaceAreaY"},
           {"Min height :", &lbMinHeight, "lbMinHeight"},
           {"Max height :", &lbMaxHeight, "lbMaxHeight"},
           {"Average value :", &lbAverageValue, "lbAverageValue"},
           {"Ra :", &lbAverHeightDev, "lbAverHeightDev"},
           {"Rq :", &lbStandDev, "lbStandDev"},
           {"Rsk :", &lbAsymmetry, "lbAsymmetry"},
           {"Rku :", &lbKurtosis, "lbKurtosis"}});
    group("GroupBoxMatrix", " Matrix ",
          {{nullptr, &lbMatrixSize, "lbMatrixSize"},
           {"Memory :", &lbMatrixMemory, "lbMatrixMemory"},
           {"Step between measured points :", nullptr, nullptr},
           {"- to X-direction :", &lbMatrixStepX, "lbMatrixStepX"},
           {"- to Y-direction :", &lbMatrixStepY, "lbMatrixStepY"}});
    // The size row has no caption and its label is hidden, yet FillInfo still sets its text and
    // the report still prints its Size line.
    lbMatrixSize->hide();
    group("GroupBox1", " Square ",
          {{"Nominal Square :", &lbNominalSquare, "lbNominalSquare"},
           {"Full square :", &lbFullSquare, "lbFullSquare"},
           {"Ratio Nominal / Full :", &lbRatio, "lbRatio"}});
    ButtonOK = new QPushButton("&OK", this);
    ButtonOK->setObjectName("ButtonOK");
    ButtonOK->setDefault(true);
    layout->addWidget(ButtonOK, 0, Qt::AlignRight);
    connect(ButtonOK, &QPushButton::clicked, this, &TInfoSPMForm::ButtonOKClick);
    // The designed size comes first. FormCreate fills the labels before FitTexts and FitIntoScreen
    // run, and FitIntoScreen comes last so it measures the layout with the real texts in place.
    resize(492, 385);
    FormCreate();
    platform::FitTexts(this);
    FitIntoScreen();
}

void TInfoSPMForm::FitIntoScreen()
{
    // room is the largest size the workspace allows the form. An empty size leaves the window as
    // it is.
    const QSize room = MdiChild().LargestFormSize();
    auto* form = static_cast<QVBoxLayout*>(layout());
    const QSize least = form->totalMinimumSize();
    // Runs once only: a later call finds GroupsArea set and returns. It acts only when the current
    // or the least size exceeds room in either direction, for example a least height of 520
    // against a room of 480.
    if (GroupsArea || room.isEmpty() ||
        (std::max(width(), least.width()) <= room.width() && std::max(height(), least.height()) <= room.height()))
        return;
    // The groups, in their order, move into a scrolling area above the OK button.
    auto* groups = new QWidget;
    groups->setObjectName("Groups");
    auto* rows = new QVBoxLayout(groups);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(form->spacing());
    // Adding each box to rows moves it from the outer layout into the groups widget, so the OK
    // button is all that stays in the outer layout.
    for (QGroupBox* box : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        form->removeWidget(box);
        rows->addWidget(box);
    }
    GroupsArea = new QScrollArea(this);
    GroupsArea->setObjectName("GroupsArea");
    GroupsArea->setFrameShape(QFrame::NoFrame);
    GroupsArea->setWidgetResizable(true);
    GroupsArea->setWidget(groups);
    // As wide as the groups and their scroll bar where the screen has the room: only what it
    // has not scrolls across.
    const QMargins margins = form->contentsMargins();
    // For example, groups that need 400 pixels plus a 17-pixel scroll bar ask for 417. A room 380
    // wide, minus margins of 8 + 8, caps that at 364.
    GroupsArea->setMinimumWidth(std::min(rows->totalMinimumSize().width() + GroupsArea->verticalScrollBar()->sizeHint().width(),
                                         room.width() - margins.left() - margins.right()));
    // Inserted at index 0 with stretch 1, the area sits above the OK button and takes all spare
    // height.
    form->insertWidget(0, GroupsArea, 1);
    // The minimum size is cut to room, since the moved groups no longer add to the layout's least
    // size.
    setMinimumSize(minimumSize().boundedTo(room));
    form->activate();
    // The window takes the full room height and at least the layout's new least width, and is then
    // bounded by room in both directions.
    resize(QSize(std::max(width(), form->totalMinimumSize().width()), room.height()).boundedTo(room));
    MdiChild().FitFrame();
}

TInfoSPMForm::~TInfoSPMForm()
{
    // The command's button and menu item show the window closed again.
    if (IViewHost* host = ViewHost())
        host->SetStatisticChecked(false);
}

void TInfoSPMForm::FormCreate()
{
    MdiChild().FitFrame();
    MdiChild().MoveTo(0, 0);  // the top-left corner of the workspace
    // Without a step the channel index is 0; without a data set ChannelData stays null and
    // FillInfo leaves the labels empty.
    ChannelIndex = OwnerStep() ? OwnerStep()->CurrentChannel() : 0;
    ChannelData = DataSet() ? DataSet()->Channel(ChannelIndex) : nullptr;
    FillInfo();
}

void TInfoSPMForm::FillInfo()
{
    // A missing or swapped-out channel is not read, so the labels and Texts keep what they had.
    if (!ChannelData || ChannelData->SwappedOut)
        return;
    // Texts is replaced as a whole before the labels are set, so a later report matches what the
    // labels show.
    Texts = InfoTexts(*ChannelData, DataSet() ? DataSet()->SourceFile : std::string());
    const std::pair<QLabel*, const std::string*> labels[] = {
        {lbFileName, &Texts.FileName},       {lbNote, &Texts.Note},
        {lbSurfaceAreaX, &Texts.SurfaceAreaX}, {lbSurfaceAreaY, &Texts.SurfaceAreaY},
        {lbMinHeight, &Texts.MinHeight},     {lbMaxHeight, &Texts.MaxHeight},
        {lbAverageValue, &Texts.AverageValue}, {lbAverHeightDev, &Texts.AverHeightDev},
        {lbStandDev, &Texts.StandDev},       {lbAsymmetry, &Texts.Asymmetry},
        {lbKurtosis, &Texts.Kurtosis},       {lbMatrixSize, &Texts.MatrixSize},
        {lbMatrixMemory, &Texts.MatrixMemory}, {lbMatrixStepX, &Texts.MatrixStepX},
        {lbMatrixStepY, &Texts.MatrixStepY}, {lbNominalSquare, &Texts.NominalSquare},
        {lbFullSquare, &Texts.FullSquare},   {lbRatio, &Texts.Ratio}};
    for (const auto& [label, text] : labels)
        label->setText(QString::fromUtf8(platform::Cp1251ToUtf8(*text).c_str()));
}

double TInfoSPMForm::FullSquare()
{
    // Returns 0 without a data set, without a channel, or for a swapped-out channel.
    return DataSet() && ChannelData && !ChannelData->SwappedOut ? FullAreaOf(*ChannelData) : 0.0;
}

bool TInfoSPMForm::FormKeyDown(int key, Qt::KeyboardModifiers)
{
    // Other keys return false so that they are left to the caller.
    if (key != Qt::Key_Escape)
        return false;
    CloseWindow();
    return true;
}

void TInfoSPMForm::SaveReport(const std::string& path) { WriteInfoReport(this, path); }

void WriteInfoReport(TInfoSPMForm* window, const std::string& path)
{
    if (!window)
        return;
    // Without a channel, the report title has an empty file name, and the body still comes from
    // the Texts of the last fill.
    const std::string source = window->ChannelData
                                   ? ChannelSourceFile(*window->ChannelData, window->DataSet())
                                   : std::string();
    // Because the report is appended, repeated saves to one path stack reports in one file.
    platform::AppendToFile(path, InfoReport(window->Texts, source));
}
