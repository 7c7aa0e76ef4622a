#include "platform/gui/MdiKeys.h"

#include <QAction>
#include <QChildEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace platform {

namespace {

//! Ctrl+F4 first, then the desktop's own close keys.
QList<QKeySequence> CloseKeys()
{
    QList<QKeySequence> keys{QKeySequence(Qt::CTRL | Qt::Key_F4)};
    for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Close))
        if (!keys.contains(k))
            keys << k;
    return keys;
}

//! Takes the close keys off a child's own actions (its window menu), which would make every
//! press ambiguous beside the workspace's action; the menu item keeps showing the first.
void TakeCloseKeys(QMdiSubWindow& child)
{
    const QList<QKeySequence> keys = CloseKeys();
    for (QAction* a : child.actions()) {
        const QList<QKeySequence> own = a->shortcuts();
        if (own.isEmpty() || !keys.contains(own.front()))
            continue;
        a->setShortcuts({});
        a->setText(a->text() + '\t' + own.front().toString(QKeySequence::NativeText));
    }
}

//! Watches the workspace's viewport, whose children the subwindows are. A child made with
//! the viewport as its parent has its actions only once it is polished; one added later
//! has them when it arrives.
class TChildWatch final : public QObject {
public:
    explicit TChildWatch(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::ChildAdded || e->type() == QEvent::ChildPolished)
            if (auto* child = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(e)->child()))
                TakeCloseKeys(*child);
        return QObject::eventFilter(watched, e);
    }
};

} // namespace

void CloseKeysCloseTheActiveChild(QMdiArea& area)
{
    area.viewport()->installEventFilter(new TChildWatch(&area));
    for (QMdiSubWindow* child : area.subWindowList())
        TakeCloseKeys(*child);
    QWidget* window = area.window();
    auto* close = new QAction(window);
    close->setObjectName("CloseActiveChild");
    close->setShortcuts(CloseKeys());
    window->addAction(close);
    QObject::connect(close, &QAction::triggered, &area, &QMdiArea::closeActiveSubWindow);
}

} // namespace platform
