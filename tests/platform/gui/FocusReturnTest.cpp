// The keyboard after a modal dialog: the window that was active gets it back at the control
// that had it, unless the dialog's own work brought something forward, which stays in front.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "platform/gui/FocusReturn.h"

namespace {

bool BecomesActive(QWidget* window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// A window with two boxes, the first with the keys.
struct Window {
    QWidget Form;
    QLineEdit* First = new QLineEdit(&Form);
    QLineEdit* Second = new QLineEdit(&Form);
    Window()
    {
        auto* layout = new QVBoxLayout(&Form);
        layout->addWidget(First);
        layout->addWidget(Second);
        Form.show();
        Form.activateWindow();
        First->setFocus();
    }
};

} // namespace

// Each dialog's work, done while it runs, and where the keys are once it has closed.
TEST(FocusReturn, TheKeysGoBackUnlessTheDialogsWorkBroughtSomethingForward)
{
    std::unique_ptr<QWidget> opened;
    struct Case {
        const char* Name;
        std::function<void(Window&)> Work;
        std::function<QWidget*(Window&)> Keys; //!< the control that has the keys afterwards
    };
    const Case cases[] = {
        {"nothing", [](Window&) {}, [](Window& w) { return w.First; }},
        {"the window's focus moved to its other box", [](Window& w) { w.Second->setFocus(); },
         [](Window& w) { return w.Second; }},
        {"a window opened",
         [&opened](Window&) {
             opened = std::make_unique<QLineEdit>();
             opened->show();
         },
         [&opened](Window&) { return opened.get(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Window w;
        ASSERT_TRUE(BecomesActive(&w.Form));
        ASSERT_EQ(QApplication::focusWidget(), w.First);
        QDialog dialog(&w.Form);
        QTimer::singleShot(0, &dialog, [&] {
            ASSERT_TRUE(BecomesActive(&dialog));
            c.Work(w);
            dialog.reject();
        });
        platform::ExecKeepingFocus(dialog);
        QWidget* keys = c.Keys(w);
        EXPECT_TRUE(BecomesActive(keys->window()));
        EXPECT_EQ(QApplication::focusWidget(), keys);
        opened.reset();
    }
}
