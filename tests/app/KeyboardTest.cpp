// The keyboard in the main window: Ctrl+F4 closes the active workspace window, and after
// any dialog the keys reach the control that had the focus before it, with no click first.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "platform/gui/ModalDialogs.h"
#include "platform/gui/QtServices.h"
#include "support/DialogEntries.h"

using namespace appfixture;

namespace {

//! Acts on the next modal dialog once it is shown, as a user would; a dialog that does not
//! come within five seconds fails the test, and one the action leaves open is closed.
void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, started, act] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !dialog->isVisible()) {
            if (started->elapsed() > 5000) {
                ADD_FAILURE() << "no dialog came";
                timer->deleteLater();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(dialog);
        QApplication::processEvents();
        if (QApplication::activeModalWidget() == dialog) {
            ADD_FAILURE() << "the dialog stayed open";
            dialog->close();
        }
    });
    timer->start(10);
}

class KeyboardTest : public MainWindowTest {
protected:
    //! Opens scans, each with its 2-D view, and makes the main window the active one.
    void OpenViews(int count)
    {
        for (int i = 0; i < count; ++i) {
            dialogs.Choose(WriteScan(dir, (std::to_string(i) + ".spm").c_str(), 1),
                           testsupport::OpenEntryFor(".spm"));
            main->OpenClick();
        }
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        ASSERT_EQ(Windows(), count);
    }
    int Windows() const { return int(main->Mdi()->subWindowList().size()); }

    //! A key as the user types it: to the control that has the keyboard, none when no window
    //! of the program takes keys.
    static void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "the keyboard reaches no window";
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    }
};

// Ctrl+F4 closes the active workspace window wherever the focus is in the main window: in
// that window, or on a chooser of the main window the user clicked last.
TEST_F(KeyboardTest, CtrlF4ClosesTheActiveWorkspaceWindowWhereverTheFocusIs)
{
    OpenViews(3);
    for (const bool onChooser : {false, true}) {
        SCOPED_TRACE(onChooser ? "focus on the file chooser" : "focus in the window");
        const int windows = Windows();
        QMdiSubWindow* active = main->Mdi()->activeSubWindow();
        ASSERT_NE(active, nullptr);
        const QString closed = active->windowTitle();
        if (onChooser)
            main->cbObjectFile->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(QApplication::focusWidget());
        EXPECT_EQ(active->isAncestorOf(QApplication::focusWidget()), !onChooser);
        Type(Qt::Key_F4, Qt::ControlModifier);
        QTest::qWait(0);
        ASSERT_EQ(Windows(), windows - 1);
        for (QMdiSubWindow* w : main->Mdi()->subWindowList())
            EXPECT_NE(w->windowTitle(), closed);
    }
    // A window's menu still names the key beside its Close item.
    QMdiSubWindow* last = main->Mdi()->subWindowList().front();
    bool named = false;
    for (QAction* a : last->systemMenu()->actions())
        named = named || a->text().endsWith("\tCtrl+F4");
    EXPECT_TRUE(named);
}

// Each kind of dialog the program runs, closed as a user closes it: the box with its button,
// the file dialog and a dialog of the program's own with Esc.
struct TDialogRun {
    const char* Name;
    std::function<void()> Run;
};

TEST_F(KeyboardTest, AfterEveryDialogTheKeyboardReachesTheWindowThatHadIt)
{
    OpenViews(3);
    const TDialogRun runs[] = {
        {"message box",
         [] {
             WhenModal([](QWidget* dialog) {
                 auto* box = qobject_cast<QMessageBox*>(dialog);
                 ASSERT_TRUE(box);
                 QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton);
             });
             platform::QtMessageService service;
             service.Show("Overwrite?", "Confirm", platform::MessageIcon::Question,
                          platform::MessageButtons::YesNo);
         }},
        {"file dialog",
         [] {
             WhenModal([](QWidget* dialog) {
                 ASSERT_TRUE(qobject_cast<QFileDialog*>(dialog));
                 QTest::keyClick(dialog, Qt::Key_Escape);
             });
             platform::QtFileDialogService service;
             platform::FileDialogRequest request;
             request.Filter = "SPM file (*.spm)|*.spm";
             service.Run(request);
         }},
        {"program's dialog",
         [this] {
             QDialog dialog(main.get());
             WhenModal([](QWidget* shown) { QTest::keyClick(shown, Qt::Key_Escape); });
             platform::QtModalDialogService service;
             service.Exec(dialog);
         }},
    };
    for (const TDialogRun& run : runs) {
        SCOPED_TRACE(run.Name);
        QWidget* before = QApplication::focusWidget();
        ASSERT_NE(before, nullptr);
        const int windows = Windows();
        run.Run();
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), main.get());
        EXPECT_EQ(QApplication::focusWidget(), before);
        Type(Qt::Key_F4, Qt::ControlModifier);
        QTest::qWait(0);
        EXPECT_EQ(Windows(), windows - 1);
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
}

}  // namespace
