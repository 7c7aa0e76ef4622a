#include "platform/gui/FitTexts.h"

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
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Kept from one fitting to the next: on a control at fixed places, [its designed rectangle,
// where the fitting put it, whether the form sized it]; on a form at fixed places, [its
// designed client size, its fitted one]; on the form, its last factors [across, divisor,
// down, divisor]; on a part that a layout arranges, [size, least, largest] as designed and
// as fitted; on a box that a layout sizes, [least, largest width] as designed and as fitted.
constexpr const char* DesignProperty = "morvaneDesignedGeometry";
constexpr const char* ClientProperty = "morvaneDesignedClient";
constexpr const char* FactorsProperty = "morvaneFitFactors";
constexpr const char* SizesProperty = "morvaneDesignedSizes";
constexpr const char* WidthsProperty = "morvaneDesignedWidths";

bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

//! A widget whose parent's layout places and sizes it.
bool InLayout(const QWidget* w)
{
    const QWidget* parent = w->isWindow() ? nullptr : w->parentWidget();
    return parent && parent->layout() && parent->layout()->indexOf(const_cast<QWidget*>(w)) >= 0;
}

//! The pages of a tab control, or the page a scroll area shows; nothing for another widget.
std::optional<std::vector<QWidget*>> Pages(QWidget* w)
{
    if (auto* area = qobject_cast<QScrollArea*>(w))
        return area->widget() ? std::vector<QWidget*>{area->widget()} : std::vector<QWidget*>{};
    auto* tabs = qobject_cast<QTabWidget*>(w);
    if (!tabs)
        return std::nullopt;
    std::vector<QWidget*> pages;
    for (int i = 0; i < tabs->count(); ++i)
        pages.push_back(tabs->widget(i));
    return pages;
}

//! A container of Qt's own (a widget, frame or group box): the fitting places or lays out
//! what it holds. A control of a class of its own arranges what it holds itself.
bool Container(const QWidget* w)
{
    const QMetaObject* type = w->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject ||
           type == &QGroupBox::staticMetaObject;
}

bool LooksInto(QWidget* w) { return Container(w) || Pages(w); }

//! The children the fitting places or lays out: not hidden by the form, not windows.
std::vector<QWidget*> Children(QWidget* parent)
{
    std::vector<QWidget*> children;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden())
            children.push_back(child);
    return children;
}

struct TSizes {
    QSize Size, Least, Largest;
};

//! Gives a part that a layout arranges back its designed sizes where the last fitting left
//! them; a size set since is the design.
void RestoreSizes(QWidget* w)
{
    const QVariantList kept = w->property(SizesProperty).toList();
    TSizes now{w->size(), w->minimumSize(), w->maximumSize()};
    if (kept.size() != 6)
        return;
    for (int i = 0; i < 3; ++i) {
        QSize& size = i == 0 ? now.Size : i == 1 ? now.Least : now.Largest;
        if (size == kept[3 + i].toSize())
            size = kept[i].toSize();
    }
    w->setMinimumSize(QSize(0, 0));
    w->setMaximumSize(now.Largest);
    w->setMinimumSize(now.Least);
    w->resize(now.Size);
}

void KeepSizes(QWidget* w, const TSizes& designed)
{
    w->setProperty(SizesProperty, QVariantList{designed.Size, designed.Least, designed.Largest, w->size(),
                                               w->minimumSize(), w->maximumSize()});
}

//! An edit, spin or combo box's line of text: the field in which its style places that line
//! at the box's present size, the text it shows there and the pixels across the text takes
//! beyond its advance (a line edit's two-pixel margins and cursor, a combo box's pixel each side).
struct TLine {
    QRect Field;
    QString Text;
    int Around;
};

std::optional<TLine> LineOf(const QWidget* w)
{
    constexpr int EditAround = 2 * 2 + 1, ComboAround = 2 * 1;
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
                     combo->isEditable() ? EditAround : ComboAround};
    }
    return std::nullopt;
}

//! The width at which the box shows the whole of its line's text.
int WholeTextWidth(const QWidget* w, const TLine& line)
{
    const int across = int(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(line.Text))) + line.Around;
    return w->width() - line.Field.width() + across;
}

//! An edit, spin or combo box that a layout sizes takes as its least width the room its text
//! needs, where that is more than the layout would give it (more than its largest width or
//! its size hint), raising its largest width with it; each fitting starts from its designed
//! widths.
void WidenInLayout(QWidget* box)
{
    const auto line = LineOf(box);
    if (!line || !InLayout(box))
        return;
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

//! What a control at fixed places asks for: its text's room, or for a container that a
//! layout arranges its layout's least size; invalid for neither.
QSize Needed(const QWidget* w)
{
    const QSize text = TextRoom(w);
    if (text.isValid() || !w->layout() || !Container(w))
        return text;
    return w->layout()->totalMinimumSize();
}

//! One factor as a ratio of whole numbers, so that an edge lands exactly where the rule says.
struct TFactor {
    std::int64_t Num = 1, Den = 1;

    //! Raises the factor to `need / designed` where that is more.
    void Raise(int need, int designed)
    {
        if (designed > 0 && std::int64_t(need) * Den > Num * designed) {
            Num = need;
            Den = designed;
        }
    }
    //! ⌊edge·factor⌋
    int operator()(int edge) const { return int(FloorDiv(std::int64_t(edge) * Num, Den)); }
    //! ⌈edge / factor⌉: the designed edge that lands on `edge`.
    int Unscale(int edge) const { return int(-FloorDiv(-std::int64_t(edge) * Den, Num)); }
    static std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
};

struct TFactors {
    TFactor X, Y;
    QRect operator()(const QRect& r) const
    {
        return QRect(QPoint(X(r.left()), Y(r.top())), QPoint(X(r.left() + r.width()), Y(r.top() + r.height())) - QPoint(1, 1));
    }
    QSize operator()(const QSize& s) const { return {X(s.width()), Y(s.height())}; }
    QRect Unscale(const QRect& r) const
    {
        return QRect(QPoint(X.Unscale(r.left()), Y.Unscale(r.top())),
                     QPoint(X.Unscale(r.left() + r.width()), Y.Unscale(r.top() + r.height())) - QPoint(1, 1));
    }
    QSize Unscale(const QSize& s) const { return {X.Unscale(s.width()), Y.Unscale(s.height())}; }
};

//! What the fitting arranges, in the order it meets it: a control at fixed places with its
//! designed rectangle in its parent and whether the form sized it; a page at fixed places whose
//! size its holder gives (a tab control's or scroll area's page, a part in a layout) with the
//! rectangle its controls reach as designed; a part that a layout arranges with its designed
//! sizes.
struct TPart {
    enum { Placed, Page, Laid } Kind;
    QWidget* Widget;
    QRect Design;
    bool Sized = true;
    TSizes Sizes{};
};

//! Where a label was designed: at the size the form gave it, or at its text's size where the
//! form only moved it, ending where it overlaps a control placed after it (across where that
//! control begins right of the label in its row, each beginning above the other's middle; else
//! down where it begins below the label's top, unless the label begins right of it in its row)
//! and at the parent's designed edge.
QRect LabelDesign(const std::vector<TPart>& siblings, const TPart& self, QSize parent)
{
    const auto beside = [](const QRect& first, const QRect& then) {
        return then.left() > first.left() && then.top() < first.top() + first.height() / 2 &&
               first.top() < then.top() + then.height() / 2;
    };
    const QRect whole = self.Design;
    QRect design = whole;
    for (const TPart& b : siblings) {
        if (&b == &self || !whole.intersects(b.Design))
            continue;
        if (beside(whole, b.Design))
            design.setWidth(std::min(design.width(), b.Design.left() - whole.left()));
        else if (!beside(b.Design, whole) && b.Design.top() > whole.top())
            design.setHeight(std::min(design.height(), b.Design.top() - whole.top()));
    }
    if (parent.isValid())
        design.setSize(design.size().boundedTo(parent - QSize(whole.x(), whole.y())).expandedTo({1, 1}));
    return design;
}

//! Lists what the fitting arranges in the parent and in what it holds, each given back its
//! design: a control at fixed places where it stands divided by the last fitting's factors (a
//! label that the form only moved at its text's size), a page its designed least size, a part
//! that a layout arranges its designed sizes and its boxes their text's width. `edge` is the
//! parent's designed size; none for a page.
void Restore(QWidget* parent, QSize edge, const TFactors& last, std::vector<TPart>& parts)
{
    if (const auto pages = Pages(parent)) {
        for (QWidget* page : *pages)
            Restore(page, {}, last, parts);
        return;
    }
    const std::vector<QWidget*> children = Children(parent);
    if (parent->layout()) {
        RestoreSizes(parent);
        parts.push_back({TPart::Laid, parent, {}, true, {parent->size(), parent->minimumSize(), parent->maximumSize()}});
        for (QWidget* child : children) {
            if (LooksInto(child))
                Restore(child, {}, last, parts);
            WidenInLayout(child);
            // The layout measures it anew: what it holds may have grown or been added since.
            child->updateGeometry();
        }
        parent->layout()->activate();
        return;
    }
    const std::size_t page = parts.size();
    if (!edge.isValid()) {
        if (!FixedSize(parent))
            parent->setMinimumSize(last.Unscale(parent->minimumSize()));
        parts.push_back({TPart::Page, parent, {}});
    }
    const std::size_t first = parts.size();
    for (QWidget* child : children) {
        const QVariantList kept = child->property(DesignProperty).toList();
        const auto* label = qobject_cast<const QLabel*>(child);
        const bool sized = kept.size() == 3 ? kept[2].toBool()
                                            : !label || label->wordWrap() ||
                                                  (child->testAttribute(Qt::WA_Resized) && child->size() != child->sizeHint());
        QRect design = last.Unscale(child->geometry());
        if (!sized)
            design.setSize(child->sizeHint());
        // Measured at its designed size.
        child->setGeometry(design);
        parts.push_back({TPart::Placed, child, design, sized});
    }
    const std::vector<TPart> siblings(parts.begin() + std::ptrdiff_t(first), parts.end());
    for (std::size_t i = first, end = parts.size(); i < end; ++i) {
        if (qobject_cast<QLabel*>(parts[i].Widget))
            parts[i].Design = LabelDesign(siblings, siblings[i - first], edge);
        if (!edge.isValid())
            parts[page].Design |= parts[i].Design;
    }
    for (std::size_t i = first, end = parts.size(); i < end; ++i)
        if (LooksInto(parts[i].Widget))
            Restore(parts[i].Widget, parts[i].Design.size(), last, parts);
}

//! The factors: across, the largest ratio of the room a control's text needs to its designed
//! width; down, of the room it needs to its designed height (a wrapped label's lines at its
//! new width); never below 1.
TFactors Factors(const std::vector<TPart>& parts)
{
    TFactors f;
    for (const TPart& p : parts)
        if (const QSize need = Needed(p.Widget); p.Kind == TPart::Placed && need.isValid())
            f.X.Raise(need.width(), p.Design.width());
    for (const TPart& p : parts) {
        QSize need = Needed(p.Widget);
        if (const auto* label = qobject_cast<const QLabel*>(p.Widget); label && label->wordWrap() && need.isValid())
            need.setHeight(label->heightForWidth(f(p.Design).width()));
        if (p.Kind == TPart::Placed && need.isValid())
            f.Y.Raise(need.height(), p.Design.height());
    }
    return f;
}

//! Places the controls at their designs times the factors; then, inner parts first, each page
//! asks its holder for its designed least size and for the room its controls reach, times the
//! factors, and each part that a layout arranges takes at least its layout's least size (with
//! its own frame and margins; a least size the form set gives way to it, a fixed size stays
//! fixed).
void Place(const std::vector<TPart>& parts, const TFactors& f)
{
    for (const TPart& p : parts)
        if (p.Kind == TPart::Placed) {
            // A label that the form only moved stands at its text's size: its design is that
            // size over the factors, within the room that decided them.
            QRect design = p.Design;
            if (!p.Sized)
                design.setSize(f.Unscale(p.Widget->sizeHint()).boundedTo(design.size()));
            const QRect at = f(design);
            p.Widget->setGeometry(at);
            p.Widget->setProperty(DesignProperty, QVariantList{design, at, p.Sized});
        }
    for (auto p = parts.rbegin(); p != parts.rend(); ++p) {
        QWidget* w = p->Widget;
        if (p->Kind == TPart::Page && !FixedSize(w))
            w->setMinimumSize(f(w->minimumSize().expandedTo(QSize(p->Design.right() + 1, p->Design.bottom() + 1))));
        if (p->Kind != TPart::Laid)
            continue;
        w->layout()->activate();
        const QSize least = w->layout()->totalMinimumSize();
        if (!FixedSize(w) && !w->minimumSize().isNull()) {
            w->setMinimumSize(w->minimumSize().expandedTo(least));
            w->setMaximumSize(w->maximumSize().expandedTo(w->minimumSize()));
        }
        if (least.width() > w->width() || least.height() > w->height()) {
            if (FixedSize(w))
                w->setFixedSize(w->size().expandedTo(least));
            else
                w->resize(w->size().expandedTo(least));
        }
        KeepSizes(w, p->Sizes);
    }
}

//! Fits the form; a form in a workspace window: the window takes the form's new size.
void FitForm(QWidget* form)
{
    const QSize before = form->size();
    const QVariantList kept = form->property(FactorsProperty).toList();
    TFactors last;
    if (kept.size() == 4 && kept[0].toLongLong() > 0 && kept[1].toLongLong() > 0 && kept[2].toLongLong() > 0 &&
        kept[3].toLongLong() > 0)
        last = {{kept[0].toLongLong(), kept[1].toLongLong()}, {kept[2].toLongLong(), kept[3].toLongLong()}};
    // A form at fixed places: its client area as designed, its least size too.
    const QSize size = last.Unscale(form->size()), least = last.Unscale(form->minimumSize());
    std::vector<TPart> parts;
    Restore(form, size, last, parts);
    const TFactors f = Factors(parts);
    Place(parts, f);
    form->setProperty(FactorsProperty, QVariantList{qlonglong(f.X.Num), qlonglong(f.X.Den), qlonglong(f.Y.Num),
                                                    qlonglong(f.Y.Den)});
    if (!form->layout()) {
        if (FixedSize(form)) {
            form->setFixedSize(f(size));
        } else {
            form->setMinimumSize(f(least));
            form->setMaximumSize(form->maximumSize().expandedTo(f(size)));
            form->resize(f(size));
        }
        form->setProperty(ClientProperty, QVariantList{size, form->size()});
    }
    if (auto* frame = qobject_cast<QMdiSubWindow*>(form->parentWidget()); frame && form->size() != before) {
        frame->ensurePolished();
        const QSize fitted = form->size();
        frame->resize(fitted.grownBy(frame->contentsMargins()));
        form->resize(fitted);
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

    //! Watches the values of the form's edit, spin and combo boxes, those it holds now too: a
    //! spin box's or an editable combo box's own line edit stands for its box.
    void Watch()
    {
        constexpr const char* WatchedProperty = "morvaneFitTextsWatched";
        for (QLineEdit* edit : form_->findChildren<QLineEdit*>()) {
            if (edit->property(WatchedProperty).toBool())
                continue;
            edit->setProperty(WatchedProperty, true);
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
    void ValueSet(QWidget* box)
    {
        if (!box->hasFocus() && !box->isHidden() && TextRoom(box).width() > box->width())
            Again();
    }
    void Again()
    {
        if (std::exchange(pending_, true))
            return;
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
    if (!control)
        return {};
    const QVariantList kept = control->property(DesignProperty).toList();
    if (kept.size() == 3)
        return kept[1].toRect() == control->geometry() ? kept[0].toRect() : QRect();
    const QVariantList client = control->property(ClientProperty).toList();
    return client.size() == 2 && client[1].toSize() == control->size() ? QRect(QPoint(0, 0), client[0].toSize())
                                                                        : QRect();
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
        // The title with eight pixels each side.
        const QFontMetrics fm = box->fontMetrics();
        return {fm.horizontalAdvance(QString(box->title()).remove('&')) + 2 * 8, fm.height()};
    }
    const auto* button = qobject_cast<const QAbstractButton*>(w);
    if (button && !qobject_cast<const QToolButton*>(w)) {
        if (button->text().isEmpty())
            return {};
        // The text within the style's contents rectangle of the button, or beside the
        // indicator of a check box or radio button; not the style's least button width.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const auto element = qobject_cast<const QCheckBox*>(w)      ? QStyle::SE_CheckBoxContents
                             : qobject_cast<const QRadioButton*>(w) ? QStyle::SE_RadioButtonContents
                                                                    : QStyle::SE_PushButtonContents;
        const QRect contents = button->style()->subElementRect(element, &option, button);
        QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        if (!button->icon().isNull())
            text.rwidth() += button->iconSize().width() + 4;
        if (element != QStyle::SE_PushButtonContents)
            return {text.width() + button->width() - contents.width(), text.height()};
        return text + (button->size() - contents.size());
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
