#pragma once
// The application object: an exception that reaches the event loop is shown in a message
// box, and the program keeps running. printf-style texts keep '.' as their decimal point
// whatever the desktop's locale, and window titles are exactly the windows' captions. No
// window opens larger than the screen's available area.

#include <QApplication>

#include "platform/gui/ScreenFit.h"

class TMorvaneApplication : public QApplication {
public:
    TMorvaneApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* e) override;

private:
    platform::TScreenFit screenFit_;
};
