#include "platform/gui/FitTexts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVariant>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <optional>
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

//! A widget whose parent's layout places and sizes it.
bool InLayout(QWidget* w)
{
    const QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(w) >= 0;
}

//! Gives the widget the size, keeping a fixed size fixed.
void Resize(QWidget* w, QSize size)
{
    if (FixedSize(w))
        w->setFixedSize(size);
    else
        w->resize(size);
}

// Where the form placed a control before its texts were fitted and where the last fitting
// left it, [design, fitted, sized], kept on the control so that every fitting starts from the
// designed places (a control placed anew since is designed there); and, on a parent, its designed and its
// fitted sizes (and least and largest sizes), so that a fitting after a change back to a
// smaller font gives the form back its designed size.
constexpr const char* DesignProperty = "morvaneDesignedGeometry";
constexpr const char* SizesProperty = "morvaneDesignedSizes";

//! The parent's designed sizes: [size, least, largest] as designed, then as last fitted.
//! Each is restored where the fitting left it as it was; a size set since (the user's or the
//! form's own) becomes the design.
void RestoreDesignedSizes(QWidget* parent)
{
    const QVariantList kept = parent->property(SizesProperty).toList();
    if (kept.size() != 6)
        return;
    QSize size = parent->size(), least = parent->minimumSize(), largest = parent->maximumSize();
    if (least == kept[4].toSize())
        least = kept[1].toSize();
    if (largest == kept[5].toSize())
        largest = kept[2].toSize();
    if (size == kept[3].toSize())
        size = kept[0].toSize();
    parent->setMinimumSize(QSize(0, 0));
    parent->setMaximumSize(largest);
    parent->setMinimumSize(least);
    parent->resize(size);
}

//! Records the parent's sizes as fitted, with the designed ones they came from.
void KeepSizes(QWidget* parent, QSize size, QSize least, QSize largest)
{
    parent->setProperty(SizesProperty, QVariantList{size, least, largest, parent->size(),
                                                    parent->minimumSize(), parent->maximumSize()});
}

struct TPlaced {
    QWidget* Widget;
    QRect Design;  // where the form put it
    QRect Now;
    bool Sized;  // the form gave its size too
    int Room;  // the width it keeps from the controls after it on its row
    int ColumnGroup, RowGroup;
};

void Fit(QWidget* parent);

//! An edit, spin or combo box's line of text: the field in which its style places that line
//! at the box's present size (where the box paints it, clipped), the text it shows there and
//! the room the box keeps each side of the text within the field.
struct TLine {
    QRect Field;
    QString Text;
    int Around;  // the pixels across the text takes beyond its advance
};

// The room a line edit keeps each side of its text within its contents (its own as the box of
// a spin or an editable combo box too), and a non-editable combo box within its edit field.
constexpr int EditMargin = 2;
constexpr int ComboMargin = 1;
// The room across a line edit's text beyond the text's advance: its margins and its cursor.
constexpr int EditAround = 2 * EditMargin + 1;

//! The box's line; nothing for another control.
std::optional<TLine> LineOf(const QWidget* w)
{
    QStyle* style = w->style();
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame option;
        option.initFrom(edit);
        option.rect = edit->contentsRect();
        option.lineWidth = edit->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        return TLine{style->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins()),
                     edit->displayText(), EditAround};
    }
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) {
        QStyleOptionSpinBox option;
        option.initFrom(spin);
        option.buttonSymbols = spin->buttonSymbols();
        option.frame = spin->hasFrame();
        option.subControls = QStyle::SC_SpinBoxEditField | QStyle::SC_SpinBoxFrame;
        if (spin->buttonSymbols() != QAbstractSpinBox::NoButtons)
            option.subControls |= QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
        return TLine{style->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, spin), spin->text(),
                     EditAround};
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        option.iconSize = combo->iconSize();
        return TLine{style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo),
                     combo->isEditable() && combo->lineEdit() ? combo->lineEdit()->displayText() : combo->currentText(),
                     combo->isEditable() ? EditAround : 2 * ComboMargin};
    }
    return std::nullopt;
}

//! The width at which the box shows the whole of its line's text.
int WholeTextWidth(const QWidget* w, const TLine& line)
{
    const int across = int(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(line.Text))) + line.Around;
    return w->width() - line.Field.width() + across;
}

//! A control placed wholly on another that has no text of its own (a track bar on a picture).
bool Holds(const TPlaced& under, const TPlaced& over)
{
    return under.Sized && over.Sized && under.Design.contains(over.Design) &&
           !qobject_cast<QLabel*>(under.Widget) && !qobject_cast<QAbstractButton*>(under.Widget);
}

//! Each of two ranges has its middle inside the other: the two stand in one row (or column).
bool Share(int top1, int bottom1, int top2, int bottom2)
{
    const int mid1 = (top1 + bottom1) / 2, mid2 = (top2 + bottom2) / 2;
    return mid1 >= top2 && mid1 <= bottom2 && mid2 >= top1 && mid2 <= bottom1;
}

//! Groups of controls that share a column (or a row, with `rows`): those that stand on one
//! edge, or whose spans have their middles inside each other.
void Group(std::vector<TPlaced>& placed, bool rows)
{
    const std::size_t n = placed.size();
    std::vector<std::vector<int>> members(n);
    std::vector<int> group(n);
    for (std::size_t i = 0; i < n; ++i) {
        members[i] = {int(i)};
        group[i] = int(i);
    }
    // A label wider than its text stands in the columns of its text.
    auto span = [&](std::size_t i) {
        QRect r = placed[i].Design;
        r.setWidth(std::min(r.width(), placed[i].Room));
        return r;
    };
    // Two that one group cannot hold: in a row, two that stand one above the other (they
    // meet across and share no row); in a column, two side by side.
    auto across = [&](int i, int j) {
        const QRect a = span(std::size_t(i)), b = span(std::size_t(j));
        return rows ? a.left() <= b.right() && b.left() <= a.right() && !Share(a.top(), a.bottom(), b.top(), b.bottom())
                    : a.top() <= b.bottom() && b.top() <= a.bottom() && !Share(a.left(), a.right(), b.left(), b.right());
    };
    // Controls on one edge first, then those whose spans share their middles. Two columns
    // that each stand on a left edge of their own are two columns, even where one spans the
    // other (a wide text above a column of boxes indented under it): each keeps its edge.
    std::vector<bool> onEdge(n, false);
    for (const bool edge : {true, false})
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j) {
                const QRect a = span(i), b = span(j);
                const bool shared = edge ? (rows ? a.top() == b.top() : a.left() == b.left())
                                         : rows ? Share(a.top(), a.bottom(), b.top(), b.bottom())
                                                : Share(a.left(), a.right(), b.left(), b.right());
                const int gi = group[i], gj = group[j];
                if (!shared || gi == gj)
                    continue;
                if (!edge && !rows && onEdge[std::size_t(gi)] && onEdge[std::size_t(gj)])
                    continue;
                bool apart = true;
                for (int p : members[std::size_t(gi)])
                    for (int q : members[std::size_t(gj)])
                        apart = apart && !across(p, q);
                if (!apart)
                    continue;
                for (int q : members[std::size_t(gj)]) {
                    group[std::size_t(q)] = gi;
                    members[std::size_t(gi)].push_back(q);
                }
                members[std::size_t(gj)].clear();
                onEdge[std::size_t(gi)] = edge || onEdge[std::size_t(gi)] || onEdge[std::size_t(gj)];
            }
    for (std::size_t i = 0; i < n; ++i)
        (rows ? placed[i].RowGroup : placed[i].ColumnGroup) = group[i];
}

//! Room left between two controls that one pushes: what the design left, up to PushGap;
//! PushGap where they met as placed.
int Gap(int designedGap)
{
    return designedGap >= 0 ? std::min(designedGap, PushGap) : PushGap;
}

//! How far each column group (dx) and row group (dy) moves on, so that every control ends after
//! the controls before it on its row and below those above it in its column; false where the
//! pushes did not settle.
bool Push(const std::vector<TPlaced>& placed, std::vector<int>& dx, std::vector<int>& dy)
{
    dx.assign(placed.size(), 0);
    dy.assign(placed.size(), 0);
    int moved = 1;
    for (int round = 0; moved && round < 64; ++round) {
        moved = 0;
        for (const TPlaced& a : placed) {
            for (const TPlaced& b : placed) {
                if (&a == &b || Holds(a, b) || Holds(b, a))
                    continue;
                const QRect& da = a.Design;
                const QRect& db = b.Design;
                const bool column = a.ColumnGroup == b.ColumnGroup, row = a.RowGroup == b.RowGroup;
                if (column && row)
                    continue;
                // Which comes later: the one wholly right of the other as placed (where the
                // two reach into one row), else the one wholly below (where they reach into one
                // column); of two placed over each other, the one further right where they
                // overlap less across than down, else the one further down. Controls of one
                // column never push each other sideways, nor those of one row up or down.
                const bool right = db.left() > da.right(), lower = db.top() > da.bottom();
                const bool left = da.left() > db.right(), upper = da.top() > db.bottom();
                // At their new sizes, from their designed corners.
                const bool rowMeets = db.top() <= da.top() + a.Now.height() - 1 &&
                                      da.top() <= db.top() + b.Now.height() - 1;
                const bool columnMeets = db.left() <= da.left() + a.Room - 1 && da.left() <= db.left() + b.Room - 1;
                bool after = false, below = false;
                if (right || lower) {
                    // One placed wholly below and right of the other is not on its row: a
                    // control grown down into the row under it pushes that row down (where
                    // their columns meet), never sideways.
                    after = right && rowMeets && !column && !lower;
                    below = !after && lower && columnMeets && !row;
                } else if (!left && !upper) {
                    const QRect both = da & db;
                    const bool sideways = row || (!column && both.width() < both.height());
                    after = sideways && db.left() > da.left();
                    below = !sideways && db.top() > da.top();
                }
                const int ax = da.left() + dx[a.ColumnGroup], ay = da.top() + dy[a.RowGroup];
                if (after) {
                    const int reach = ax + a.Room + Gap(db.left() - da.right() - 1) - db.left();
                    if (reach > dx[b.ColumnGroup]) {
                        dx[b.ColumnGroup] = reach;
                        moved = 1;
                    }
                } else if (below) {
                    const int reach = ay + a.Now.height() + Gap(db.top() - da.bottom() - 1) - db.top();
                    if (reach > dy[b.RowGroup]) {
                        dy[b.RowGroup] = reach;
                        moved = 1;
                    }
                }
            }
        }
    }
    return !moved;
}

//! Fits the children of a parent that places them itself. Each control takes the room its
//! text needs; then whole columns (and rows) move on as far as the controls before them on
//! their rows (or above them in their columns) now reach, so that controls that shared a row
//! or a column still do.
void FitPlaced(QWidget* parent)
{
    RestoreDesignedSizes(parent);
    const QSize designedSize = parent->size(), designedLeast = parent->minimumSize(),
                designedLargest = parent->maximumSize();
    std::vector<TPlaced> placed;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || child->isHidden())
            continue;
        // The design, unless someone placed the control since the last fitting left it.
        const QVariantList kept = child->property(DesignProperty).toList();
        const bool known = kept.size() == 3 && kept[1].toRect() == child->geometry();
        // A label that the form only moved takes its text's size when shown: the form chose
        // its corner, not its size.
        const bool sized = kept.size() == 3 ? kept[2].toBool()
                                            : !qobject_cast<QLabel*>(child) ||
                                                  (child->testAttribute(Qt::WA_Resized) &&
                                                   child->size() != child->sizeHint());
        if (known && sized)
            child->setGeometry(kept[0].toRect());
        else if (known)
            child->move(kept[0].toRect().topLeft());
        if (!sized)
            child->adjustSize();
        placed.push_back({child, child->geometry(), child->geometry(), sized, 0, 0, 0});
    }
    // A label that the form only moved was designed for a smaller text than it may have now:
    // it reached no further than the controls placed after its corner. Where its text runs
    // into one, the design ends a gap before it: across where the control begins beside the
    // label's line, else down.
    for (TPlaced& a : placed) {
        if (a.Sized)
            continue;
        for (const TPlaced& b : placed) {
            if (&a == &b || !a.Design.intersects(b.Design))
                continue;
            QRect& d = a.Design;
            if (b.Design.left() > d.left() && b.Design.top() <= d.top() + d.height() / 2)
                d.setWidth(std::max(1, b.Design.left() - d.left() - PushGap));
            else if (b.Design.top() > d.top())
                d.setHeight(std::max(1, b.Design.top() - d.top() - PushGap));
        }
    }
    for (TPlaced& p : placed) {
        Fit(p.Widget);
        QSize size = p.Widget->size();
        const QSize need = Needed(p.Widget);
        if (need.isValid())
            size = size.expandedTo(need);
        p.Now = QRect(p.Design.topLeft(), size);
        // A left-aligned label wider than its text gives up its surplus to the controls after it.
        const auto* label = qobject_cast<QLabel*>(p.Widget);
        const bool leftAligned = label && ((label->alignment() & Qt::AlignLeft) ||
                                           !(label->alignment() & Qt::AlignHorizontal_Mask));
        p.Room = leftAligned && need.isValid() ? need.width() : size.width();
    }
    Group(placed, false);
    Group(placed, true);

    std::vector<int> dx, dy;
    if (!Push(placed, dx, dy)) {
        // Groups that push each other in turn: each control stands alone, and only the
        // controls after or below it move.
        for (std::size_t i = 0; i < placed.size(); ++i)
            placed[i].ColumnGroup = placed[i].RowGroup = int(i);
        Push(placed, dx, dy);
    }
    for (TPlaced& p : placed)
        p.Now.moveTo(p.Design.left() + dx[p.ColumnGroup], p.Design.top() + dy[p.RowGroup]);
    // A label that gave up its surplus ends where the next control on its row begins.
    for (TPlaced& a : placed) {
        if (a.Room >= a.Now.width())
            continue;
        for (const TPlaced& b : placed)
            if (&a != &b && !Holds(a, b) && !Holds(b, a) && a.Now.intersects(b.Now) && b.Now.left() > a.Now.left())
                a.Now.setRight(std::max(a.Now.left() + a.Room, b.Now.left()) - 1);
    }
    QSize size = designedSize;
    bool grow = false;
    for (const TPlaced& p : placed) {
        if (p.Now != p.Widget->geometry())
            p.Widget->setGeometry(p.Now);
        p.Widget->setProperty(DesignProperty, QVariantList{p.Design, p.Now, p.Sized});
        // A label that the form only moved may have grown where it stands, past the edge.
        if (p.Now == p.Design && p.Sized)
            continue;
        const int right = p.Now.right() + 1 + std::clamp(designedSize.width() - p.Design.right() - 1, 0, EdgeGap);
        const int bottom = p.Now.bottom() + 1 + std::clamp(designedSize.height() - p.Design.bottom() - 1, 0, EdgeGap);
        if (right > size.width() || bottom > size.height()) {
            size = size.expandedTo({right, bottom});
            grow = true;
        }
    }
    if (grow)
        Resize(parent, size);
    // A parent that a layout sizes (a tab control's page) takes as its least size the room its
    // controls now reach, across or down, where they reach further than as placed, so that
    // the layout gives it that room.
    if (InLayout(parent) && !FixedSize(parent)) {
        QRect designed, fitted;
        for (const TPlaced& p : placed) {
            designed |= p.Design;
            fitted |= p.Now;
        }
        const QSize reach(fitted.right() > designed.right() ? fitted.right() + 1 + EdgeGap : 0,
                          fitted.bottom() > designed.bottom() ? fitted.bottom() + 1 + EdgeGap : 0);
        if (reach.width() > parent->minimumWidth() || reach.height() > parent->minimumHeight())
            parent->setMinimumSize(parent->minimumSize().expandedTo(reach));
    }
    KeepSizes(parent, designedSize, designedLeast, designedLargest);
}

//! An edit, spin or combo box that a layout sizes takes as its least width the room its text
//! needs, where that is more than the layout would give it (more than its largest width or
//! its size hint), raising its largest width with it. Its designed least and largest widths,
//! with those the fitting gave it, are kept on it, so that each fitting starts from them.
void WidenInLayout(QWidget* box)
{
    const auto line = LineOf(box);
    if (!line || !InLayout(box))
        return;
    constexpr const char* WidthsProperty = "morvaneDesignedWidths";
    const QVariantList kept = box->property(WidthsProperty).toList();
    if (kept.size() == 4 && box->minimumWidth() == kept[2].toInt() && box->maximumWidth() == kept[3].toInt()) {
        box->setMinimumWidth(0);
        box->setMaximumWidth(kept[1].toInt());
        box->setMinimumWidth(kept[0].toInt());
    }
    const int least = box->minimumWidth(), largest = box->maximumWidth();
    const int need = WholeTextWidth(box, *line);
    if (need > std::min(largest, box->sizeHint().width())) {
        box->setMaximumWidth(std::max(largest, need));
        box->setMinimumWidth(need);
    }
    box->setProperty(WidthsProperty, QVariantList{least, largest, box->minimumWidth(), box->maximumWidth()});
}

void Fit(QWidget* parent)
{
    if (Whole(parent))
        return;
    // A tab control places its bar and pages itself; only the pages are fitted.
    if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
        for (int i = 0; i < tabs->count(); ++i)
            Fit(tabs->widget(i));
        return;
    }
    if (QLayout* layout = parent->layout()) {
        RestoreDesignedSizes(parent);
        const QSize designedSize = parent->size(), designedLeast = parent->minimumSize(),
                    designedLargest = parent->maximumSize();
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow()) {
                Fit(child);
                WidenInLayout(child);
                // The layout measures it anew: what it holds may have grown or been added since
                // (a tab control's pages).
                child->updateGeometry();
            }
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
        KeepSizes(parent, designedSize, designedLeast, designedLargest);
        return;
    }
    FitPlaced(parent);
}

//! Fits the form; a form in a workspace window: the window takes the form's new size.
void FitForm(QWidget* form)
{
    const QSize before = form->size();
    Fit(form);
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()); frame && form->size() != before) {
        frame->ensurePolished();
        const QSize size = form->size();
        frame->resize(size.grownBy(frame->contentsMargins()));
        form->resize(size);
    }
}

//! Fits the form again after a change of its font or style, and after a value set in an edit,
//! spin or combo box that its room no longer shows whole (not while the user types in it: the
//! box takes the room once it has lost the focus and its text changes again, or the font does).
class TRefit : public QObject {
public:
    static constexpr const char* Name = "FitTextsAgain";
    explicit TRefit(QWidget* form) : QObject(form), form_(form)
    {
        setObjectName(Name);
        form->installEventFilter(this);
        Watch();
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            Again();
        return false;
    }

    //! Watches the values of the form's edit, spin and combo boxes, those it holds now too.
    void Watch()
    {
        for (QLineEdit* edit : form_->findChildren<QLineEdit*>()) {
            if (edit->property(WatchedProperty).toBool())
                continue;
            edit->setProperty(WatchedProperty, true);
            // A spin box's or an editable combo box's own line edit stands for its box.
            QWidget* box = edit;
            if (qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) || qobject_cast<QComboBox*>(edit->parentWidget()))
                box = edit->parentWidget();
            connect(edit, &QLineEdit::textChanged, this, [this, box] { ValueSet(box); });
        }
        for (QComboBox* combo : form_->findChildren<QComboBox*>()) {
            if (combo->property(WatchedProperty).toBool())
                continue;
            combo->setProperty(WatchedProperty, true);
            connect(combo, &QComboBox::currentTextChanged, this, [this, combo] { ValueSet(combo); });
        }
    }
private:
    static constexpr const char* WatchedProperty = "morvaneFitTextsWatched";

    void ValueSet(QWidget* box)
    {
        if (box->hasFocus() || box->isHidden())
            return;
        if (TextRoom(box).width() > box->width())
            Again();
    }
    void Again()
    {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            FitForm(form_);
            Watch();
        });
    }

    QWidget* form_;
    bool pending_ = false;
};

}  // namespace

QRect DesignedGeometry(const QWidget* control)
{
    const QVariantList kept = control ? control->property(DesignProperty).toList() : QVariantList();
    return kept.size() == 3 && kept[1].toRect() == control->geometry() ? kept[0].toRect() : QRect();
}

QSize TextRoom(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        // A wrapped label keeps its width and needs the height of its lines.
        if (label->wordWrap())
            return {label->width(), label->heightForWidth(label->width())};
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
        // The text within the style's contents rectangle of the button; not the style's least
        // button width.
        QStyleOptionButton option;
        option.initFrom(button);
        const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        if (!button->icon().isNull())
            text.rwidth() += button->iconSize().width() + 4;
        return text + (button->size() - contents.size());
    }
    if (qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w)) {
        // The text within the style's contents rectangle, beside the indicator.
        const auto* button = static_cast<const QAbstractButton*>(w);
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const bool radio = qobject_cast<const QRadioButton*>(w);
        const QRect contents = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        if (!button->icon().isNull())
            text.rwidth() += button->iconSize().width() + 4;
        return {text.width() + button->width() - contents.width(), text.height()};
    }
    if (const auto line = LineOf(w)) {
        // An edit box needs the room around its line that its style gives at its size, with
        // its font's whole line within, and across its text as it shows it now (a line edit
        // scrolls a longer text sideways); no less than its width.
        return {std::max(w->width(), WholeTextWidth(w, *line)),
                w->height() - line->Field.height() + w->fontMetrics().height()};
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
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
    FitForm(form);
    if (auto* refit = form->findChild<TRefit*>(TRefit::Name, Qt::FindDirectChildrenOnly))
        refit->Watch();
    else
        new TRefit(form);
}

}  // namespace platform
