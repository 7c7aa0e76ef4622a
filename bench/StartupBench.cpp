// Start-up to a shown, idle main window, against a window of stock Qt widgets with the same
// tree: the menus and their commands, the two tool bars with their buttons, choosers and
// labels, the workspace, and the docked view-layout window with its page control, the Light
// group box, its two dials, bars and edit boxes, and the palette page's controls. What is
// left for Morvane is its own work: its objects, its pictures and the drawing of the dials.
// Each start is a fresh process (forked from this one before any Qt object exists) that
// creates its application object and its window, shows it, lets the event loop go idle and
// ends; both run on the offscreen platform.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "StartupSupport.h"
#include "app/Application.h"
#include "app/Main.h"
#include "platform/core/Messages.h"
#include "platform/core/Memory.h"

namespace {

using startupsupport::InChild;

//! A picture of the given size with a dial drawn on it, as a label shows it.
QLabel* Picture(QWidget* owner, int width, int height)
{
    QPixmap picture(width, height);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawEllipse(2, 2, width - 4, height - 4);
    painter.drawLine(width / 2, height / 2, width - 4, height / 2);
    auto* label = new QLabel(owner);
    label->setPixmap(picture);
    label->setFixedSize(width, height);
    return label;
}

//! The stock twin of Morvane's main window at start.
void BuildStockWindow(QMainWindow& window)
{
    const char* menus[][8] = {
        {"&File", "&Open...", "&Save...", "Save &as...", "&Import bitmap...", "&Link data...", "&Options...", "E&xit"},
        {"&View", "View &2D", "View &3D", "&Profile", "&Heights", "&Angles", "&Info", "&Layout"},
        {"&Process", "&Line", "&Plane", "P&arabola", "Para&boloid", "&Arithmetic", "&Normalize", "&Cut"},
        {"&Functions", nullptr},
        {"&Windows", "&Tile", "&Cascade", "&Arrange All", nullptr},
        {"&Help", "&About...", nullptr}};
    for (const auto& menu : menus) {
        QMenu* m = window.menuBar()->addMenu(menu[0]);
        for (int i = 1; i < 8 && menu[i]; ++i)
            m->addAction(menu[i]);
    }
    window.setCentralWidget(new QMdiArea(&window));

    auto* tools = new QToolBar("ToolBarFile", &window);
    window.addToolBar(tools);
    tools->setMovable(false);
    tools->setIconSize(QSize(24, 24));
    QPixmap icon(24, 24);
    icon.fill(Qt::darkCyan);
    for (const char* name : {"Open", "Save", "2D", "3D", "Profile", "Heights", "Angles", "Info", "Layout", "Cut"}) {
        auto* button = new QToolButton(tools);
        button->setText(name);
        button->setIcon(QIcon(icon));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tools->addWidget(button);
    }
    auto* bands = new QToolBar("CoolBar", &window);
    window.addToolBar(bands);
    bands->setMovable(false);
    auto* zoom = new QComboBox(bands);
    zoom->addItems({"100%", "200%", "400%", "800%"});
    bands->addWidget(zoom);
    for (const char* caption : {"File:", "Step:"}) {
        bands->addWidget(new QLabel(caption, bands));
        auto* chooser = new QComboBox(bands);
        chooser->setMinimumContentsLength(24);
        bands->addWidget(chooser);
        auto* close = new QToolButton(bands);
        close->setText("Close");
        bands->addWidget(close);
    }

    auto* dock = new QDockWidget("View layout", &window);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    auto* pages = new QTabWidget(dock);
    dock->setWidget(pages);
    auto* general = new QWidget(pages);
    auto* page = new QVBoxLayout(general);
    auto* light = new QGroupBox(" Light ", general);
    auto* grid = new QGridLayout(light);
    grid->addWidget(new QCheckBox("Enable &light", light), 0, 0);
    grid->addWidget(new QCheckBox("&Apply automatically", light), 1, 0);
    grid->addWidget(new QPushButton("&Apply", light), 1, 1);
    grid->addWidget(new QLabel("Polar angle:", light), 2, 0);
    grid->addWidget(new QLabel("Tilt angle:", light), 2, 1);
    for (int column = 0; column < 2; ++column) {
        grid->addWidget(Picture(light, 100, 100), 3, column);
        auto* bar = new QSlider(Qt::Horizontal, light);
        bar->setTickPosition(QSlider::TicksBelow);
        grid->addWidget(bar, 4, column);
        auto* ends = new QHBoxLayout;
        ends->addWidget(new QLabel("0", light));
        ends->addStretch();
        ends->addWidget(new QLabel(column ? "90" : "360", light));
        grid->addLayout(ends, 5, column);
        grid->addWidget(new QLineEdit("000", light), 6, column);
    }
    page->addWidget(light);
    page->addStretch();
    pages->addTab(general, "General");
    pages->addTab(new QWidget(pages), "3D View");
    auto* palette = new QWidget(pages);
    new QComboBox(palette);
    for (const QSize size : {QSize(10, 202), QSize(20, 200), QSize(10, 200), QSize(128, 200), QSize(20, 20)})
        Picture(palette, size.width(), size.height());
    for (const char* caption : {"Zmax", "Zmin", "0", "255", "R", "G", "B", "Height:"})
        new QLabel(caption, palette);
    for (int i = 0; i < 4; ++i)
        new QLineEdit(palette);
    for (const char* caption : {"&New marker", "&Delete marker", "Cut 5%"})
        new QPushButton(caption, palette);
    pages->addTab(palette, "Palette");
    pages->addTab(new QWidget(pages), "Colors");
    pages->addTab(new QWidget(pages), "Show");
    pages->setEnabled(false);
}

void BM_StockMainWindow(benchmark::State& state)
{
    InChild(state, [] {
        int argc = 1;
        char name[] = "stock";
        char* argv[] = {name, nullptr};
        QApplication app(argc, argv);
        QMainWindow window;
        BuildStockWindow(window);
        window.show();
        QApplication::processEvents();
    });
}

void BM_MorvaneMainWindow(benchmark::State& state)
{
    InChild(state, [] { startupsupport::StartMorvane(); });
}

}  // namespace

BENCHMARK(BM_StockMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_MorvaneMainWindow)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

int main(int argc, char** argv)
{
    platform::StartProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Interleaved: a start's time drifts with the machine by more than the difference measured.
    return benchsupport::RunAndReport(argc, argv, {{"BM_MorvaneMainWindow", "BM_StockMainWindow", 1.2}},
                                      true);
}
