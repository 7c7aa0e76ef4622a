#pragma once
// Runs the benchmarks of a program that shows windows: on the offscreen platform unless
// another is asked for, with an application object and every message box answered quietly.

#include <QApplication>
#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "platform/core/Messages.h"

namespace benchsupport {

inline int RunQtBenchmarks(int argc, char** argv, const std::vector<Ratio>& ratios)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::MessageRecorder quiet;
    return RunAndReport(argc, argv, ratios);
}

//! A program that needs OpenGL on a real X display starts itself again under xvfb-run (Mesa's
//! software renderer) when there is none; it returns where there is a display.
inline void NeedAnXDisplay(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if ((display && *display) || std::getenv("MORVANE_BENCH_XVFB"))
        return;
    setenv("MORVANE_BENCH_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                            const_cast<char*>("-screen 0 1280x1024x24")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::exit(1);
}

} // namespace benchsupport
