// The keyboard in the main window: Ctrl+F4 closes the active workspace window, and after
// any dialog the keys reach the control that had the focus before it, with no click first,
// unless the dialog brought a window forward: a new step's view stays in front.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <memory>

#include "AppFixture.h"
#include "app/ImportBitmap.h"
#include "app/LinkData.h"
#include "components/ZtBufferedImage.h"
#include "components/ZtEdit.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/ModalDialogs.h"
#include "platform/gui/QtServices.h"
#include "support/DialogEntries.h"
#include "tools/Arithmetics.h"
#include "tools/CalibrateLengthForm.h"
#include "tools/Flat.h"
#include "tools/Profile.h"
#include "tools/Select.h"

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

//! The program's real service of a kind (Qt's modal loop, real boxes) in place of the
//! fixture's script while it lives.
template <class Interface, class Real, void (*Install)(Interface*)> class TheRealOne {
public:
    explicit TheRealOne(Interface& script) : script_(script) { Install(&real_); }
    ~TheRealOne() { Install(&script_); }
    TheRealOne(const TheRealOne&) = delete;
    TheRealOne& operator=(const TheRealOne&) = delete;

private:
    Real real_;
    Interface& script_;
};
using RealModalLoop = TheRealOne<platform::IModalDialogService, platform::QtModalDialogService,
                                 platform::SetModalDialogService>;
using RealBoxes =
    TheRealOne<platform::IMessageService, platform::QtMessageService, platform::SetMessageService>;

//! Selects a box's text, types another in its place and leaves the box with Tab, as a user
//! does.
void Retype(QWidget* box, const char* text)
{
    box->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(box, Qt::Key_End);
    QTest::keyClick(box, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

//! Clicks a button of a dialog of type Dialog when it runs.
template <class Dialog> void WhenRuns(std::function<void(Dialog&)> act)
{
    WhenModal([act](QWidget* shown) {
        auto* dialog = dynamic_cast<Dialog*>(shown);
        ASSERT_TRUE(dialog) << "another dialog: " << shown->windowTitle().toStdString();
        act(*dialog);
    });
}

// Every command whose dialog (or tool window) makes a step or opens a file, and the dialogs
// beside them that make none, run as a user runs them from two opened scans: afterwards the
// window the work brought forward is the active workspace window with the keyboard, and the
// Step chooser shows its step. The arithmetic dialog once gave the focus back to the view
// that had it before, whose step the chooser then showed.
TEST_F(KeyboardTest, AfterADialogThatMadeAStepItsViewIsInFrontWithTheKeyboard)
{
    struct Flow {
        const char* Name;
        //! Runs the command and drives its dialog; the step whose window comes forward.
        std::function<TObjectSPM*()> Run;
        //! The window expected in front: that step's current view, or this one.
        std::function<QWidget*(TObjectSPM*)> Front;
    };
    const auto view = [](TObjectSPM* step) { return dynamic_cast<QWidget*>(step->CurrentView); };
    const std::string second = WriteScan(dir, "b.spm", 0); // one matrix: no channel to choose
    platform::TBitmap picture;
    picture.SetPixelFormat(platform::pf24bit);
    picture.SetSize(40, 30);
    ASSERT_TRUE(picture.SaveToFile(dir.File("c.bmp")));
    const std::string third = WriteScan(dir, "d.spm", 1);
    TProfileForm* profile = nullptr;
    const Flow flows[] = {
        {"arithmetic with a number",
         [this] {
             WhenRuns<TArithmeticForm>([](TArithmeticForm& d) {
                 Retype(d.edNumber, "1000");
                 QTest::mouseClick(d.btMultiply, Qt::LeftButton);
             });
             main->ArithmeticItem->trigger();
             return main->CurrentFile->Steps.back().Step.get();
         },
         view},
        {"arithmetic with a file",
         [this, second] {
             dialogs.Choose(second, 1);
             WhenRuns<TArithmeticForm>([](TArithmeticForm& d) {
                 QTest::mouseClick(d.rbFile, Qt::LeftButton); // asks for the file
                 QTest::mouseClick(d.btSub, Qt::LeftButton);
             });
             main->ArithmeticItem->trigger();
             return main->CurrentFile->Steps.back().Step.get();
         },
         view},
        {"flattening by a plane",
         [this] {
             WhenRuns<TFlatteningForm>(
                 [](TFlatteningForm& d) { QTest::mouseClick(d.btOK, Qt::LeftButton); });
             main->findChild<QAction*>("FlatteningPlaneItem")->trigger();
             return main->CurrentFile->Steps.back().Step.get();
         },
         view},
        {"normalising",
         [this] {
             main->NormalizeItem->trigger();
             return main->CurrentFile->Steps.back().Step.get();
         },
         view},
        {"cutting",
         [this] {
             QTest::mouseClick(main->RectBtn, Qt::LeftButton);
             auto* tool = dynamic_cast<TSelectForm*>(main->CurrentStep()->CropTool);
             if (!tool || !QTest::qWaitFor([tool] { return QApplication::activeWindow() == tool; }))
                 return static_cast<TObjectSPM*>(nullptr);
             QTest::keyClicks(QApplication::focusWidget(), "2"); // the first corner's x
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             QTest::mouseClick(tool->btOK, Qt::LeftButton);
             return main->CurrentFile->Steps.back().Step.get();
         },
         view},
        {"importing a bitmap",
         [this] {
             dialogs.Choose(dir.File("c.bmp"), testsupport::OpenEntryFor(".bmp"));
             WhenRuns<TFImpBMP>([](TFImpBMP& d) {
                 QTest::mousePress(d.ZtImageBitmap, Qt::LeftButton, {}, {2, 2});
                 QTest::mouseMove(d.ZtImageBitmap, {30, 20});
                 QTest::mouseRelease(d.ZtImageBitmap, Qt::LeftButton, {}, {30, 20});
                 QTest::mouseClick(d.BBImport, Qt::LeftButton);
             });
             main->OpenClick();
             return main->CurrentFile->Steps.back().Step.get();
         },
         view},
        {"linking data as a scan opens",
         [this, third] {
             dialogs.Choose(third, testsupport::OpenEntryFor(".spm"));
             WhenRuns<TLinkDataForm>(
                 [](TLinkDataForm& d) { QTest::mouseClick(d.btOK, Qt::LeftButton); });
             main->OpenClick();
             return main->CurrentFile->Steps.back().Step.get();
         },
         view},
        {"linking data to the current step",
         [this] {
             WhenRuns<TLinkDataForm>(
                 [](TLinkDataForm& d) { QTest::mouseClick(d.btOK, Qt::LeftButton); });
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
             return main->CurrentStep();
         },
         view},
        {"calculating a profile's range",
         [this, &profile] {
             main->CurrentStep()->OpenWindow(2);
             profile = dynamic_cast<TProfileForm*>(main->CurrentStep()->ActiveProfile);
             if (!profile)
                 return static_cast<TObjectSPM*>(nullptr);
             for (int at : {1, 4}) {
                 profile->LastMarker = at;
                 QTest::mouseClick(profile->btBookmark, Qt::LeftButton);
             }
             WhenRuns<TFCalibrateLength>(
                 [](TFCalibrateLength& d) { QTest::mouseClick(d.BitBtn1, Qt::LeftButton); });
             QTest::mouseClick(profile->btnCalibrate, Qt::LeftButton);
             return main->CurrentStep();
         },
         [&profile](TObjectSPM*) { return static_cast<QWidget*>(profile); }},
    };
    OpenViews(2);
    RealModalLoop loop(modals);
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.Name);
        TObjectSPM* step = flow.Run();
        // The window system's activations come in their time.
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == main.get(); }));
        ASSERT_NE(step, nullptr);
        QWidget* front = flow.Front(step);
        ASSERT_NE(front, nullptr);
        QMdiSubWindow* active = main->Mdi()->activeSubWindow();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->widget(), front) << active->windowTitle().toStdString();
        EXPECT_EQ(main->CurrentStep(), step);
        const auto& steps = step->Owner->Steps;
        const auto entry = std::find_if(steps.begin(), steps.end(),
                                        [step](const auto& s) { return s.Step.get() == step; });
        ASSERT_NE(entry, steps.end());
        EXPECT_EQ(main->cbObjectStep->currentText().toStdString(), entry->Text);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(active->isAncestorOf(QApplication::focusWidget()));
    }
    EXPECT_TRUE(messages.Texts().empty());
}

// A box that a dialog asks (the arithmetic dialog refusing a division by zero) opens over
// that dialog, near its middle, whole; once answered, the keys are back in the dialog's
// control that had them, and the dialog closes with Esc.
TEST_F(KeyboardTest, ABoxOverADialogOpensOverItAndGivesItTheKeysBack)
{
    OpenViews(1);
    bool overTheDialog = false;
    QRect box, dialog;
    QWidget* keysBefore = nullptr;
    QWidget* keysAfter = nullptr;
    {
        RealModalLoop loop(modals);
        RealBoxes boxes(messages);
        WhenRuns<TArithmeticForm>([&](TArithmeticForm& d) {
            ASSERT_TRUE(QTest::qWaitFor([&d] { return QApplication::activeWindow() == &d; }));
            Retype(d.edNumber, "0");
            d.btDevide->setFocus(Qt::TabFocusReason);
            keysBefore = QApplication::focusWidget();
            WhenModal([&](QWidget* shown) {
                auto* question = qobject_cast<QMessageBox*>(shown);
                ASSERT_TRUE(question);
                overTheDialog = question->parentWidget() == &d;
                box = question->frameGeometry();
                dialog = d.frameGeometry();
                QTest::keyClick(question, Qt::Key_Return);
            });
            QTest::keyClick(d.btDevide, Qt::Key_Space);
            QTest::qWaitFor([&d] { return QApplication::activeWindow() == &d; });
            keysAfter = QApplication::focusWidget();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        main->ArithmeticItem->trigger();
    }
    EXPECT_NE(keysBefore, nullptr);
    EXPECT_EQ(keysAfter, keysBefore);
    EXPECT_TRUE(overTheDialog);
    // Qt allows for a frame it does not know yet: up to 10 pixels across and 40 down.
    EXPECT_LE((box.center() - dialog.center()).manhattanLength(), 50)
        << box.x() << "," << box.y() << " over " << dialog.x() << "," << dialog.y();
    EXPECT_EQ(main->CurrentFile->Steps.size(), 1u);
}

} // namespace
