/*
 * Builds the multifractal dimension dialog: a chart with a red point series and a blue ideal line,
 * a caption of the dimension laid over the chart, a Save button and a Close button. Both
 * constructors share Build and then fit texts; ShowResult fills the chart from a TPlot and the
 * dimension. Depending on the type chosen, the Save button writes either the chart as a bitmap or
 * the member Report appended to a text file. The save and plot options dialogs go through the
 * plug-in dialog service, so tests can script them.
 */
#include "DimentionForm.h"

#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/charts/Chart.h"
#include "plugins/quindle/Unit2.h"
#include "platform/gui/FitTexts.h"

// The plug-in's pictures are compiled into it; registering them is a plain function of the
// global namespace.
static void InitQuindleResources()
{
    Q_INIT_RESOURCE(quindle);
}

namespace quindle {

TForm1::TForm1(QWidget* owner) : QDialog(owner)
{
    Build();
    platform::FitTexts(this);
}

TForm1::TForm1(TParentWindow parent) : QDialog(parent.Handle)
{
    Build();
    platform::FitTexts(this);
}

void TForm1::Build()
{
    // The pictures are registered before the save button's icon is loaded from
    // ":/quindle/save.png"; Build does this for each form made.
    InitQuindleResources();
    setObjectName("Form1");
    setWindowTitle("Multifractal dimension");
    // A fixed-size dialog with a title, system menu and close button only, without maximise or
    // minimise buttons.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(576, 367);
    QFont bold = font();
    bold.setBold(true);
    // The whole form inherits the bold font; the save button below turns it back to normal for
    // itself.
    setFont(bold);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setGeometry(0, 0, 576, 320);
    Graphic = new charts::TChart(Panel1);
    Graphic->setObjectName("Graphic");
    Graphic->setGeometry(0, 0, 576, 320);
    // The chart fills its panel, and the panel asks for the chart's whole size: where a
    // larger font needs more room for the axis titles, the form grows and the row of buttons
    // moves down (FitTexts), rather than the chart cutting its titles.
    auto* chartLayout = new QVBoxLayout(Panel1);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(Graphic);
    Graphic->SetKeepsTextsWhole(true);
    Graphic->SetColor(Qt::white);
    Graphic->SetBackColor(Qt::white);
    Graphic->SetTitle("");
    Graphic->BottomAxis().SetTitle(QString::fromUtf8("Cross-section area Log S, µm^2 "));
    Graphic->LeftAxis().SetTitle(QString::fromUtf8("Cluster perimeter Log L, µm"));
    Series1 = &Graphic->AddSeries(charts::TSeriesKind::FastLine, "Series1");
    Series1->SetColor(Qt::red);
    Series1->SetShowInLegend(false);
    Series1->SetSorted(true);
    Series2 = &Graphic->AddSeries(charts::TSeriesKind::Line, "Ideal line");
    Series2->SetColor(Qt::blue);
    Series2->SetPointsVisible(false);

    // The caption is a child of the chart, so it floats over the plot at (101, 25) on its own
    // white background.
    LDim = new QLabel(Graphic);
    LDim->setObjectName("LDim");
    LDim->move(101, 25);
    LDim->setAutoFillBackground(true);
    QPalette palette = LDim->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    LDim->setPalette(palette);

    Opt = new QMenu(this);
    Opt->setObjectName("Opt");
    Graphicoptions1 = Opt->addAction("&Plot options");
    Graphicoptions1->setObjectName("Graphicoptions1");
    connect(Graphicoptions1, &QAction::triggered, this, &TForm1::Graphicoptions1Click);
    Graphic->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Graphic, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { Opt->popup(Graphic->mapToGlobal(at)); });

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(4, 322, 568, 4);

    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName("SpeedButton1");
    SpeedButton1->setText("&Save");
    SpeedButton1->setIcon(QIcon(QPixmap(":/quindle/save.png")));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SpeedButton1->setToolTip("Save information into file");
    QFont normal = SpeedButton1->font();
    normal.setBold(false);
    SpeedButton1->setFont(normal);
    SpeedButton1->setAutoRaise(true);
    SpeedButton1->setGeometry(8, 332, 90, 28);
    connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);

    BitBtn1 = new QPushButton("&Close", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(478, 332, 90, 28);
    // Close ends exec with mrAbort, which callers can tell apart from QDialog::Rejected.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrAbort); });

    Save.Filter = "Bitmap|*.bmp|Text file|*.txt";
    // No default extension is set, because SpeedButton1Click adds it itself; index 2 preselects
    // the text file type.
    Save.FilterIndex = 2;
}

void TForm1::ShowResult(const TPlot& plot, float d)
{
    Series1->Clear();
    Series2->Clear();
    for (const TPlotPoint& p : plot.Points)
        Series1->AddXY(p.X, p.Y, "", Qt::red);
    for (const TPlotPoint& p : plot.IdealLine)
        Series2->AddXY(p.X, p.Y, "", Series2->Color());
    LDim->setText(QString::fromStdString(DimensionCaption(d)));
    // adjustSize lets the label grow or shrink to the new caption's length.
    LDim->adjustSize();
}

void TForm1::SpeedButton1Click()
{
    if (!Dialogs().Save(this, Save))
        return;
    // Index 1 saves the chart and 2 appends the report; WithDefaultExtension adds ".bmp" or ".txt"
    // only when the name has no dot after its last slash, so "out" becomes "out.txt" while
    // "out.dat" is kept. Index 0, from an unrecognised type, writes nothing.
    if (Save.FilterIndex == 1)
        Graphic->SaveToBitmapFile(QString::fromStdString(WithDefaultExtension(Save.FileName, ".bmp")));
    else if (Save.FilterIndex == 2)
        AppendReport(WithDefaultExtension(Save.FileName, ".txt"), Report);
}

void TForm1::Graphicoptions1Click()
{
    TGraphicOptions options(*this);
    const QRect frame = frameGeometry();
    // The options window opens at the form's right edge, a tenth of its height down: a frame at
    // (100, 50) of 600 by 400 puts it at (700, 90).
    options.move(frame.left() + frame.width(), frame.top() + frame.height() / 10);
    Dialogs().Exec(options);
}

}  // namespace quindle
