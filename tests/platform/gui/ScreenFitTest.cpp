#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

#include "platform/gui/ScreenFit.h"

using namespace platform;

namespace {

QRect Available()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

// Shows a dialog of the given size and place with the application's fit in force and gives
// back where its frame opened and whether its button lies wholly in sight.
struct Opened {
    QRect frame;
    QRect geometry;
    bool buttonInSight;
};

Opened Open(QRect geometry, QSize least = {0, 0})
{
    TScreenFit fit;
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    layout->addStretch();
    auto* button = new QPushButton("OK", &dialog);
    layout->addWidget(button, 0, Qt::AlignRight);
    dialog.setMinimumSize(least);
    dialog.setGeometry(geometry);
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog, 5000));
    const QRect shown(button->mapToGlobal(QPoint(0, 0)), button->size());
    return {dialog.frameGeometry(), dialog.geometry(), Available().contains(shown)};
}

TEST(ScreenFit, NoWindowOpensLargerThanTheAvailableArea)
{
    const QRect area = Available();
    ASSERT_FALSE(area.isEmpty());
    struct Case {
        const char* what;
        QRect geometry;
    };
    const Case cases[] = {
        {"wider and taller than the screen", {area.left() + 10, area.top() + 10, 8354, 8229}},
        {"taller only", {area.left() + 20, area.top() + 30, 300, area.height() * 2}},
        {"fits but hangs past the bottom-right",
         {area.right() - 100, area.bottom() - 50, 300, 200}},
        {"left of and above the area", {area.left() - 400, area.top() - 400, 300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Opened opened = Open(c.geometry);
        EXPECT_TRUE(area.contains(opened.frame))
            << opened.frame.x() << "," << opened.frame.y() << " " << opened.frame.width() << "x"
            << opened.frame.height();
        EXPECT_TRUE(opened.buttonInSight);
    }
}

TEST(ScreenFit, AWindowThatFitsKeepsItsSizeAndPlace)
{
    const QRect area = Available();
    const QRect geometry(area.left() + 40, area.top() + 60, 320, 240);
    const Opened opened = Open(geometry);
    EXPECT_EQ(opened.geometry, geometry);
}

TEST(ScreenFit, AWindowKeepsItsLeastSize)
{
    const QRect area = Available();
    const QSize least(area.width() + 100, 50);
    const Opened opened =
        Open({area.left(), area.top(), area.width() + 300, area.height() + 300}, least);
    EXPECT_EQ(opened.geometry.width(), least.width());
    EXPECT_LT(opened.frame.bottom(), area.bottom() + 1);
}

} // namespace
