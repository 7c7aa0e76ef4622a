/*
 * Builds the profile window's information message and its appended text report from the sampled
 * graphs. ComputeStatistics derives the active graph's surface quantities into the window's
 * fields, and Results copies them back out. GraphText gathers each graph's file, channel, units
 * and scaled values. WriteProfileReport computes the other shown graph by switching ActiveGraph
 * briefly and restoring it, so the fields end holding that graph's quantities.
 */
#include "tools/Profilestatistic.h"

#include "data/Channels.h"
#include "data/Spmdata.h"
#include "data/Surfacedata.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "processing/ProfileReport.h"
#include "processing/Profilestatistic.h"
#include "tools/Profile.h"

namespace {

//! Graph g of the window as the texts show it; with `values` the shown value of every
//! sample too.
processing::TProfileGraphText GraphText(const TProfileForm& w, int g, bool values)
{
    // A graph without a channel gives empty text. Values are buffer samples plus Offset times
    // ZScale, stopping at PointCount or the buffer's end, whichever comes first.
    const std::size_t k = std::size_t(g);
    const TSPMData* channel = w.Graphs[k].Channel;
    processing::TProfileGraphText t;
    if (!channel)
        return t;
    const double zScale = channel->Header.ZScale;
    t.FileName = platform::ExtractFileName(ChannelSourceFile(*channel, w.DataSet));
    if (channel->Channel >= 0 && channel->Channel < ChannelCount)
        t.ChannelName = FieldText(ChannelNames[channel->Channel], sizeof ChannelNames[channel->Channel]);
    t.XYUnit = FieldText(channel->Header.XYUnit, sizeof channel->Header.XYUnit);
    t.ZUnit = FieldText(channel->Header.ZUnit, sizeof channel->Header.ZUnit);
    t.MaxValue = (w.Graphs[k].Max + w.Graphs[k].Offset) * zScale;
    if (values)
        for (int i = 0; i < w.PointCount && std::size_t(i) < w.Graphs[k].Buffer.size(); ++i)
            t.Values.push_back((double(w.Graphs[k].Buffer[std::size_t(i)]) + w.Graphs[k].Offset) * zScale);
    return t;
}

TProfileQuantities Results(const TProfileForm& w)
{
    return {w.SurfaceLength, w.Rku, w.Rsk, w.Rq, w.Ra, w.Mean, w.Sm, w.R, w.S};
}

}  // namespace

// Works on the active graph with the Offset last set by TakeGraph during drawing. A missing
// channel gives a zero Z scale.
void TProfileForm::ComputeStatistics()
{
    const std::size_t a = std::size_t(ActiveGraph);
    CurrentChannel = Graphs[a].Channel;
    CurrentBuffer = Graphs[a].Buffer.data();
    CurrentTop = Graphs[a].Max;
    const double zScale = CurrentChannel ? CurrentChannel->Header.ZScale : 0;
    TProfileStatistic statistic;
    const TProfileQuantities q = ProfileQuantities(statistic, CurrentBuffer, PointCount,
                                                   Graphs[a].Offset, zScale, LengthPerPoint);
    SurfaceLength = q.SurfaceLength;
    Rku = q.Rku;
    Rsk = q.Rsk;
    Rq = q.Rq;
    Ra = q.Ra;
    Mean = q.Mean;
    Sm = q.Sm;
    R = q.R;
    S = q.S;
}

void TProfileForm::btInfoClick()
{
    ComputeStatistics();
    processing::TProfileGraphText graph = GraphText(*this, ActiveGraph, false);
    graph.Q = Results(*this);
    const std::string text = processing::ProfileInfoText(
        Segment(), PointCount, (PointCount - 1) * LengthPerPoint, graph);
    platform::ShowMessage(platform::Cp1251ToUtf8(text), "Profile information",
                          platform::MessageIcon::Information);
}

void WriteProfileReport(TProfileForm* window, const std::string& fileName)
{
    // The active graph's quantities are taken first. For the other graph, ActiveGraph is switched
    // so ComputeStatistics reads it, then set back.
    const int a = window->ActiveGraph;
    const int o = 1 - a;
    const bool both = window->Graphs[std::size_t(o)].Enabled;
    processing::TProfileGraphText active = GraphText(*window, a, true);
    processing::TProfileGraphText other;
    window->ComputeStatistics();
    active.Q = Results(*window);
    if (both) {
        other = GraphText(*window, o, true);
        window->ActiveGraph = static_cast<std::int16_t>(o);
        window->ComputeStatistics();
        other.Q = Results(*window);
        window->ActiveGraph = static_cast<std::int16_t>(a);
    }
    const std::string text = processing::ProfileReportText(
        window->Segment(), window->PointCount, window->LengthPerPoint, active, both ? &other : nullptr);

    if (!platform::AppendToFile(fileName, text))
        platform::ShowError("Error write file");
}
