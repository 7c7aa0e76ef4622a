#include "platform/gui/FitTexts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace platform {
namespace {

// Least room kept between a control and one it pushes, and at the parent's far sides.
constexpr int PushGap = 4;
constexpr int EdgeGap = 8;

QString Plain(QString text)
{
    text.remove('&');
    return text;
}

//! What a control asks for: its text's room, or for a container its layout's least size.
QSize Needed(QWidget* w)
{
    const QSize text = TextRoom(w);
    if (text.isValid())
        return text;
    if (w->layout())
        return w->layout()->totalMinimumSize();
    return {};
}

//! Controls that Qt draws and lays out as one piece.
bool Whole(const QWidget* w)
{
    return qobject_cast<const QAbstractScrollArea*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QMenuBar*>(w) ||
           qobject_cast<const QStatusBar*>(w) || qobject_cast<const QToolBar*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

//! Gives the widget the size, keeping a fixed size fixed.
void Resize(QWidget* w, QSize size)
{
    if (FixedSize(w))
        w->setFixedSize(size);
    else
        w->resize(size);
}

struct TPlaced {
    QWidget* Widget;
    QRect Design;  // where the form put it
    QRect Now;
    bool Sized;  // the form gave its size too
};


void Fit(QWidget* parent);

//! A control placed wholly on another that has no text of its own (a track bar on a picture).
bool Holds(const TPlaced& under, const TPlaced& over)
{
    return under.Sized && over.Sized && under.Design.contains(over.Design) &&
           !qobject_cast<QLabel*>(under.Widget) && !qobject_cast<QAbstractButton*>(under.Widget);
}

//! Fits the children of a parent that places them itself.
void FitPlaced(QWidget* parent)
{
    std::vector<TPlaced> placed;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child->isHidden())
            continue;
        // A label that the form only moved takes its text's size when shown: the form chose
        // its corner, not its size.
        const bool sized = !qobject_cast<QLabel*>(child) ||
                           (child->testAttribute(Qt::WA_Resized) && child->size() != child->sizeHint());
        if (!sized)
            child->adjustSize();
        placed.push_back({child, child->geometry(), child->geometry(), sized});
    }
    for (TPlaced& p : placed) {
        Fit(p.Widget);
        QRect now = p.Widget->geometry();
        const QSize need = Needed(p.Widget);
        if (need.isValid()) {
            now.setWidth(std::max(now.width(), need.width()));
            now.setHeight(std::max(now.height(), need.height()));
        }
        p.Now = now;
    }
    // Where two controls meet, the later one on the row (or lower in the column) moves on
    // until none meet, but those placed wholly on another (a few rounds settle every chain of
    // pushes). A control wider or taller than its text needs first gives up its surplus.
    for (int round = 0, moved = 1; moved && round < 64; ++round) {
        moved = 0;
        for (TPlaced& a : placed) {
            for (TPlaced& b : placed) {
                if (&a == &b || !a.Now.intersects(b.Now) || Holds(a, b) || Holds(b, a))
                    continue;
                // Which comes later: the one wholly right of or below the other as placed;
                // of two placed over each other, the one further right, else further down.
                const bool right = b.Design.left() > a.Design.right();
                const bool lower = b.Design.top() > a.Design.bottom();
                const bool after = right || (!lower && b.Design.left() > a.Design.left());
                const bool below = !after && (lower || b.Design.top() > a.Design.top());
                if (!after && !below)
                    continue;
                // A label wider or taller than its text gives up its surplus first.
                const auto* label = qobject_cast<QLabel*>(a.Widget);
                const QSize need = Needed(a.Widget);
                const bool leftAligned = label && ((label->alignment() & Qt::AlignLeft) ||
                                                   !(label->alignment() & Qt::AlignHorizontal_Mask));
                if (after && leftAligned && need.isValid() && b.Now.left() - a.Now.left() >= need.width())
                    a.Now.setRight(b.Now.left() - 1);
                else if (after)
                    b.Now.moveLeft(a.Now.right() + 1 + PushGap);
                else
                    b.Now.moveTop(a.Now.bottom() + 1 + PushGap);
                moved = 1;
            }
        }
    }
    QSize size = parent->size();
    bool grow = false;
    for (const TPlaced& p : placed) {
        if (p.Now != p.Widget->geometry())
            p.Widget->setGeometry(p.Now);
        if (p.Now == p.Design)
            continue;
        const int right = p.Now.right() + 1 + std::clamp(size.width() - p.Design.right() - 1, 0, EdgeGap);
        const int bottom = p.Now.bottom() + 1 + std::clamp(size.height() - p.Design.bottom() - 1, 0, EdgeGap);
        if (right > size.width() || bottom > size.height()) {
            size = size.expandedTo({right, bottom});
            grow = true;
        }
    }
    if (grow)
        Resize(parent, size);
}

void Fit(QWidget* parent)
{
    if (Whole(parent))
        return;
    if (QLayout* layout = parent->layout()) {
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow())
                Fit(child);
        layout->activate();
        // With the container's own frame and margins around the layout.
        const QSize least = layout->totalMinimumSize();
        // A least size the form set itself gives way to what the layout needs; a width or
        // height it fixed stays fixed, at the new size.
        if (!FixedSize(parent) && !parent->minimumSize().isNull()) {
            parent->setMinimumSize(parent->minimumSize().expandedTo(least));
            parent->setMaximumSize(parent->maximumSize().expandedTo(parent->minimumSize()));
        }
        if (least.width() > parent->width() || least.height() > parent->height())
            Resize(parent, parent->size().expandedTo(least));
        return;
    }
    FitPlaced(parent);
}

//! Fits the form again after a change of its font or style.
class TRefit : public QObject {
public:
    static constexpr const char* Name = "FitTextsAgain";
    explicit TRefit(QWidget* form) : QObject(form)
    {
        setObjectName(Name);
        form->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) && !pending_) {
            pending_ = true;
            QPointer<QWidget> form = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, this, [this, form] {
                pending_ = false;
                if (form)
                    Fit(form);
            });
        }
        return false;
    }

private:
    bool pending_ = false;
};

}  // namespace

QSize TextRoom(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty() || label->wordWrap())
            return {};
        return label->sizeHint();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
        if (box->title().isEmpty())
            return {};
        const QFontMetrics fm = box->fontMetrics();
        return {fm.horizontalAdvance(Plain(box->title())) + 2 * EdgeGap, fm.height()};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        if (button->text().isEmpty())
            return {};
        // The text between the style's margins and frame; not the style's least button width.
        const QFontMetrics fm = button->fontMetrics();
        QStyleOptionButton option;
        option.initFrom(button);
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
        int width = fm.size(Qt::TextShowMnemonic, button->text()).width() + margin + 2 * frame;
        if (!button->icon().isNull())
            width += button->iconSize().width() + 4;
        return {width, fm.height()};
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w) ||
        qobject_cast<const QToolButton*>(w)) {
        const auto* button = static_cast<const QAbstractButton*>(w);
        if (button->text().isEmpty())
            return {};
        if (const auto* tool = qobject_cast<const QToolButton*>(w); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        return {w->sizeHint().width(), w->fontMetrics().height()};
    }
    return {};
}

void FitTexts(QWidget* form)
{
    if (!form)
        return;
    form->ensurePolished();
    const QSize before = form->size();
    Fit(form);
    // A form in a workspace window: the window takes the form's new size.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()); frame && form->size() != before) {
        frame->ensurePolished();
        const QSize size = form->size();
        frame->resize(size.grownBy(frame->contentsMargins()));
        form->resize(size);
    }
    if (!form->findChild<QObject*>(TRefit::Name, Qt::FindDirectChildrenOnly))
        new TRefit(form);
}

}  // namespace platform
