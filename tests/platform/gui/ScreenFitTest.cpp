#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <optional>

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

namespace {

// Where and how wide a message box opens over its parent, with or without the fit.
QRect BoxOver(QWidget& parent, const QString& text, const QString& title, bool fitted)
{
    std::optional<TScreenFit> fit;
    if (fitted)
        fit.emplace();
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, &parent);
    QRect shown;
    QTimer::singleShot(0, &box, [&box, &shown] {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&box, 5000));
        // What the box does once it is shown (it sizes itself anew) and a window manager's
        // frame come in their time.
        QTest::qWait(100);
        shown = box.geometry();
        box.done(QMessageBox::Ok);
    });
    box.exec();
    return shown;
}

} // namespace

// A box opens where Qt puts a dialog over its parent, centred over the window that asked (the
// fit once moved it to the top-left corner), and at least as wide as its title needs: the title
// in bold with three title-bar buttons on either side, where a window manager centres it.
TEST(ScreenFit, ABoxOpensCentredOverItsParentWithItsTitleWhole)
{
    const QRect area = Available();
    QWidget parent;
    parent.setWindowTitle("Morvane 1.0   build 1");
    parent.setGeometry(
        QRect(QPoint(0, 0), QSize(600, 400)).translated(area.center() - QPoint(300, 200)));
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent, 5000));
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    const int button = parent.style()->pixelMetric(QStyle::PM_TitleBarButtonSize);
    const std::pair<QString, QString> boxes[] = {
        {"Error! Data is absent", "Morvane"},
        {"Lock data", "Error"},
        {"Value limit 0 - 39", "Error input"},
        {"Error!", "Some caption of a box that needs much room"},
    };
    for (const auto& [text, title] : boxes) {
        SCOPED_TRACE(title.toStdString());
        const QRect plain = BoxOver(parent, text, title, false);
        const QRect fitted = BoxOver(parent, text, title, true);
        EXPECT_LE(std::abs(fitted.center().x() - plain.center().x()), 1);
        EXPECT_EQ(fitted.center().y(), plain.center().y());
        EXPECT_GE(fitted.width(), QFontMetrics(bold).horizontalAdvance(title) + 6 * button);
        EXPECT_GE(fitted.width(), plain.width());
        EXPECT_TRUE(parent.frameGeometry().contains(fitted.center()));
    }
}
