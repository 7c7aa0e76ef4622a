/*
 * Builds and runs the resonance analysis window of one channel: the constructor reads the
 * channel's size, steps and scales from the host into settings_, builds two charts beside a side
 * panel, and runs the first analysis. AnalyseResonance is the one path to the charts: it reads the
 * data from the host again, passes it with settings_ to kwt::AnalyseResonance and plots each
 * sweep's results against its distance, keeping them in results_ for the text export. Entering a
 * start frequency runs it again; both save buttons go through the plug-in dialog service, so tests
 * can script them.
 */
#include "KWTAnalysis.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/Plugins.h"
#include "components/ZtEdit.h"
#include "platform/charts/Chart.h"
#include "platform/charts/ChartWindow.h"
#include "platform/core/Files.h"
#include "platform/gui/Numbers.h"
#include "platform/gui/FitTexts.h"

namespace kwt {

using namespace plugindialogs;
using charts::TAxisKind;
using charts::TChart;
using charts::TChartSeries;
using charts::TSeriesKind;

namespace {

// Each series is a line tied to the vertical axis given, so one chart carries two quantities on
// its left and right scales.
TChartSeries& AddSeries(TChart& chart, const char* title, const QColor& color, TAxisKind vertical)
{
    TChartSeries& s = chart.AddSeries(TSeriesKind::Line, title);
    s.SetColor(color);
    s.SetVerticalAxis(vertical);
    return s;
}

TChart* NewChart(QWidget* parent, const char* name, const char* left, const char* right)
{
    auto* chart = new TChart(parent);
    chart->SetKeepsTextsWhole(true);
    chart->setObjectName(name);
    chart->BottomAxis().SetTitle("Distance, nm");
    chart->LeftAxis().SetTitle(left);
    chart->RightAxis().SetTitle(right);
    chart->RightAxis().SetGridVisible(false);
    return chart;
}

void ShowWriteError(QWidget* owner)
{
    ShowMessage(owner, "Error write file", "Error", TMessageIcon::Error);
}

} // namespace

TFKWTAnalysis::TFKWTAnalysis(IPlugIn* host, std::int32_t channel, QWidget* parent)
    : QWidget(parent), host_(host), channel_(channel)
{
    rows_ = host_->GetHeight(object_, channel_);
    // The X step is scaled by 1/1000 into FreqStepKHz: a step of 250 becomes 0.25.
    settings_.FreqStepKHz = host_->GetXStep(object_, channel_) * 0.001;
    settings_.DistanceStep = host_->GetYStep(object_, channel_);
    settings_.AmplitudeScale = host_->GetZScale(object_, channel_);
    // Channel 4 supplies the phase; its scale is read only when that channel is loaded, otherwise
    // PhaseScale keeps its default.
    phase_ = host_->IsChannelLoaded(object_, 4);
    if (phase_)
        settings_.PhaseScale = host_->GetZScale(object_, 4);
    settings_.StartFrequency = 0;
    // BuildWindow sets the series pointers, so it must run before the first analysis.
    BuildWindow();
    platform::FitTexts(this);
    AnalyseResonance();
}

void TFKWTAnalysis::BuildWindow()
{
    setWindowTitle("Dynamic force spectroscopy analysis");
    resize(544, 427);
    setMinimumSize(400, 230);

    Chart = NewChart(this, "Chart", "Frequency resonance (FR), kHz", "Quality (Q)");
    Series1 = &AddSeries(*Chart, "FR", Qt::red, TAxisKind::Left);
    Series2 = &AddSeries(*Chart, "Q", Qt::green, TAxisKind::Right);
    Chart1 = NewChart(this, "Chart1", "Amplitude (A)", "Phase (Ph), \u00B0");
    LineSeries1 = &AddSeries(*Chart1, "A", Qt::red, TAxisKind::Left);
    LineSeries2 = &AddSeries(*Chart1, "Ph", Qt::green, TAxisKind::Right);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::StyledPanel);
    Bevel1 = new QFrame(Panel1);
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Label1 = new QLabel("Start frequency, Hz", Panel1);
    EDStartFreq = new TZtEdit(Panel1, TZtEditRules::KwtPlugIn);
    EDStartFreq->setObjectName("EDStartFreq");
    EDStartFreq->SetTypeValue(tvDecimal);
    EDStartFreq->SetText("0");
    EDStartFreq->OnEnterValue = [this](QObject*) { EDStartFreqEnterValue(); };
    BBSaveToText = new QPushButton("Save to text file", Panel1);
    BBSaveToText->setObjectName("BBSaveToText");
    BBSaveToBitmap = new QPushButton("Save to bitmap file", Panel1);
    BBSaveToBitmap->setObjectName("BBSaveToBitmap");
    connect(BBSaveToText, &QPushButton::clicked, this, [this] { BBSaveToTextClick(); });
    connect(BBSaveToBitmap, &QPushButton::clicked, this, [this] { BBSaveToBitmapClick(); });

    auto* panel = new QVBoxLayout(Panel1);
    panel->addWidget(Label1);
    panel->addWidget(EDStartFreq);
    panel->addWidget(Bevel1);
    panel->addWidget(BBSaveToText);
    panel->addWidget(BBSaveToBitmap);
    panel->addStretch(1);
    // The side panel keeps a fixed width while the charts' area has stretch 1, so resizing the
    // window goes to the charts.
    Panel1->setFixedWidth(150);

    // The charts scroll where the window is too small for their texts to be whole.
    auto* chartsPanel = new QWidget;
    chartsPanel->setObjectName("ChartsPanel");
    auto* charts = new QVBoxLayout(chartsPanel);
    charts->setContentsMargins(0, 0, 0, 0);
    charts->addWidget(Chart);
    charts->addWidget(Chart1);
    auto* main = new QHBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->addWidget(charts::ScrollingArea(chartsPanel, this), 1);
    main->addWidget(Panel1);

    // The requests are members, so a dialog's settings and last choice persist between clicks;
    // both ask before replacing an existing file.
    SaveDialogBMP.DefaultExt = "bmp";
    SaveDialogBMP.Filter = "Windows bitmap file (*.bmp)|*.bmp";
    SaveDialogBMP.OverwritePrompt = true;
    SaveDialogTXT.DefaultExt = "txt";
    SaveDialogTXT.Filter = "Text file (*.txt)|*.txt";
    SaveDialogTXT.OverwritePrompt = true;
}

void TFKWTAnalysis::AnalyseResonance()
{
    const std::int32_t width = host_->GetWidth(object_, channel_);
    const std::int32_t* amplitude = host_->LockData(object_, channel_);
    const std::int32_t* phase = phase_ ? host_->LockData(object_, 4) : nullptr;
    // The sweeps as they are now (a data link may have changed them since the last
    // analysis); the phase only where it has the amplitude's size.
    rows_ = host_->GetHeight(object_, channel_);
    // Phase is used only if channel 4 was loaded and has the amplitude's width and height;
    // otherwise phase is null and the Ph curve stays empty.
    if (phase && (host_->GetWidth(object_, 4) != width || host_->GetHeight(object_, 4) != rows_))
        phase = nullptr;
    // All four series are cleared first, so a repeated analysis replaces the curves rather than
    // adding to them.
    Series1->Clear();
    Series2->Clear();
    LineSeries1->Clear();
    LineSeries2->Clear();
    results_ = kwt::AnalyseResonance(amplitude, phase, width, rows_, settings_);
    for (std::size_t s = 0; s < results_.size(); ++s) {
        const TResonance& r = results_[s];
        const double d = SweepDistance(static_cast<std::int32_t>(s), settings_);
        Series1->AddXY(d, ResonanceKHz(r.Peak, settings_), "", Series1->Color());
        Series2->AddXY(d, r.Q, "", Series2->Color());
        LineSeries1->AddXY(d, r.A, "", LineSeries1->Color());
        if (phase)
            LineSeries2->AddXY(d, r.Ph, "", LineSeries2->Color());
    }
}

void TFKWTAnalysis::EDStartFreqEnterValue()
{
    try {
        // A failed conversion keeps the old StartFrequency, shows the error and writes that value
        // back into the field, with no new analysis.
        settings_.StartFrequency = EDStartFreq->GetValueInt();
    } catch (const platform::EConvertError& e) {
        ShowMessage(this, e.what(), "", TMessageIcon::Error);
        EDStartFreq->SetText(QString::number(settings_.StartFrequency));
        return;
    }
    AnalyseResonance();
}

void TFKWTAnalysis::BBSaveToTextClick()
{
    // Cancelling writes nothing; the table comes from results_, so it is the last analysis shown.
    if (!Dialogs().Save(this, SaveDialogTXT))
        return;
    const std::string table = ResultsTable(results_, settings_);
    platform::File file;
    // Open, Write and Close run in order and stop at the first failure; any failure gives the same
    // single error message.
    if (!file.Open(SaveDialogTXT.FileName, platform::File::Mode::CreateReplace) ||
        !file.Write(table.data(), static_cast<std::int64_t>(table.size())) || !file.Close())
        ShowWriteError(this);
}

void TFKWTAnalysis::BBSaveToBitmapClick()
{
    // The two charts are saved through two dialogs in turn with one request; cancelling the first
    // still offers the second, and each failed write gets its own message.
    SaveDialogBMP.Title = "Save 1th diagram...";
    if (Dialogs().Save(this, SaveDialogBMP) &&
        !Chart->SaveToBitmapFile(QString::fromStdString(SaveDialogBMP.FileName)))
        ShowWriteError(this);
    SaveDialogBMP.Title = "Save 2th diagram...";
    if (Dialogs().Save(this, SaveDialogBMP) &&
        !Chart1->SaveToBitmapFile(QString::fromStdString(SaveDialogBMP.FileName)))
        ShowWriteError(this);
}

} // namespace kwt
