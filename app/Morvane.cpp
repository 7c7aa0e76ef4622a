// The program's entry: the application titled "Morvane", its single main window, and the
// message loop until that window closes. Files named on the command line open as File >
// Open opens them; when a Morvane is already running they are handed to it, and this start
// ends.

#include <exception>
#include <filesystem>
#include <system_error>

#include "Application.h"
#include "Main.h"
#include "OpenRequest.h"
#include "platform/core/Memory.h"
#include "platform/core/Messages.h"
#include "platform/gui/QtServices.h"

namespace {

// Milliseconds that a running program gets to take the files of a second start.
constexpr int HandOverMilliseconds = 5000;

}  // namespace

int main(int argc, char** argv)
{
    platform::StartProcess();
    NoteDisplayOption(argc, argv);
    TMorvaneApplication app(argc, argv);  // takes Qt's own options out of argv
    platform::InstallQtServices();
    std::error_code error;
    const std::vector<std::string> files =
        CommandLineFiles(argc, argv, std::filesystem::current_path(error).string());
    if (!files.empty() &&
        HandOverFiles(QString::fromStdString(FileOpenRequestSocketName()), files, HandOverMilliseconds))
        return 0;
    try {
        TMainForm main;
        main.showMaximized();
        main.OpenFilesLater(files);
        return app.exec();
    } catch (const std::exception& ex) {
        platform::ShowError(ex.what());
    } catch (...) {
        platform::ShowError("");
    }
    return 1;
}
