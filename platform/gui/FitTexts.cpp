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
#include <optional>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Kept from one fitting to the next: on a control at fixed places its designed rectangle and
// where the fitting put it; on a form at fixed places its designed and fitted client size; on
// the form its factors; on a part that a layout arranges its designed and fitted least and
// largest sizes.
constexpr const char* DesignProperty = "morvaneDesignedGeometry";
constexpr const char* ClientProperty = "morvaneDesignedClient";
constexpr const char* FactorsProperty = "morvaneFitFactors";
constexpr const char* SizesProperty = "morvaneDesignedSizes";

//! A factor need / designed, kept as whole numbers so that an edge lands exactly at ⌊x·f⌋.
struct TFactor {
    qint64 Num = 1, Den = 1;
    void Raise(int need, int designed)
    {
        if (designed > 0 && need * Den > Num * designed)
            *this = {need, designed};
    }
    static int FloorDiv(qint64 a, qint64 b) { return int(a / b - (a % b < 0)); }
    int operator()(int x) const { return FloorDiv(x * Num, Den); }
    //! ⌈x / f⌉, the designed edge that lands on x.
    int Unscale(int x) const { return -FloorDiv(-x * Den, Num); }
};

struct TFactors {
    TFactor X, Y;
    QSize operator()(QSize s) const { return {X(s.width()), Y(s.height())}; }
    QSize Unscale(QSize s) const { return {X.Unscale(s.width()), Y.Unscale(s.height())}; }
    QRect operator()(const QRect& r) const
    {
        return QRect(QPoint(X(r.left()), Y(r.top())), QPoint(X(r.left() + r.width()) - 1, Y(r.top() + r.height()) - 1));
    }
    QRect Unscale(const QRect& r) const
    {
        return QRect(QPoint(X.Unscale(r.left()), Y.Unscale(r.top())),
                     QPoint(X.Unscale(r.left() + r.width()) - 1, Y.Unscale(r.top() + r.height()) - 1));
    }
};

bool FixedSize(const QWidget* w) { return w->minimumSize() == w->maximumSize(); }

//! A widget, frame or group box: the fitting looks into it. A control of a class of its own
//! arranges what it holds itself.
bool Container(const QWidget* w)
{
    const QMetaObject* type = w->metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject ||
           type == &QGroupBox::staticMetaObject;
}

//! The pages of a tab control or of a scroll area.
std::vector<QWidget*> Pages(QWidget* w)
{
    std::vector<QWidget*> pages;
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget())
        pages.push_back(area->widget());
    if (auto* tabs = qobject_cast<QTabWidget*>(w))
        for (int i = 0; i < tabs->count(); ++i)
            pages.push_back(tabs->widget(i));
    return pages;
}

//! An edit, spin or combo box's line: the field in which its style shows the line at the box's
//! present size, the text it shows there and the pixels the text takes beyond its advance (a
//! line edit's two-pixel margins and cursor, a combo box's pixel each side).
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
        option.iconSize = combo->iconSize();
        return TLine{style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo),
                     combo->isEditable() && combo->lineEdit() ? combo->lineEdit()->displayText() : combo->currentText(),
                     combo->isEditable() ? EditAround : ComboAround};
    }
    return std::nullopt;
}

//! The width at which an edit, spin or combo box shows the whole of its line's text.
int WholeTextWidth(const QWidget* w, const TLine& line)
{
    return w->width() - line.Field.width() + int(std::ceil(QFontMetricsF(w->font()).horizontalAdvance(line.Text))) +
           line.Around;
}

//! A control at fixed places with its design; a page at fixed places whose size its holder gives
//! (a tab control's or scroll area's page, a part in a layout) with the rectangle its controls
//! reach as designed; a part that a layout arranges.
struct TPart {
    enum { Placed, Page, Laid } Kind;
    QWidget* Widget;
    QRect Design;
};

//! A part that a layout arranges takes at least the size that its layout needs, or its text (an
//! edit, spin or combo box, where the layout would give it less): a least size the form set
//! grows to it, its largest with it. Each fitting starts from the designed sizes, unless
//! someone set others since.
void TakeLeast(QWidget* w)
{
    const QVariantList kept = w->property(SizesProperty).toList();
    if (kept.size() == 4 && w->minimumSize() == kept[2].toSize() && w->maximumSize() == kept[3].toSize()) {
        w->setMinimumSize(0, 0);
        w->setMaximumSize(kept[1].toSize());
        w->setMinimumSize(kept[0].toSize());
    }
    const QSize least = w->minimumSize(), largest = w->maximumSize();
    QSize need = least;
    if (const auto line = LineOf(w)) {
        if (const int across = WholeTextWidth(w, *line); across > std::min(largest.width(), w->sizeHint().width()))
            need.setWidth(across);
    } else if (w->layout()) {
        w->layout()->activate();
        if (!least.isNull())
            need = w->layout()->totalMinimumSize();
        w->resize(w->size().expandedTo(w->layout()->totalMinimumSize()));
    }
    w->setMinimumSize(least.expandedTo(need));
    w->setMaximumSize(largest.expandedTo(w->minimumSize()));
    w->setProperty(SizesProperty, QVariantList{least, largest, w->minimumSize(), w->maximumSize()});
}

//! Lists the parts in the parent and in what it holds, each control at fixed places put back at
//! its design (where it stands divided by the last factors), and a page's least size likewise.
void Restore(QWidget* parent, bool page, const TFactors& last, std::vector<TPart>& parts)
{
    const auto inner = [](QWidget* w) { return Container(w) || !Pages(w).empty(); };
    std::vector<QWidget*> children;
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && !child->isHidden())
            children.push_back(child);
    if (const std::vector<QWidget*> pages = Pages(parent); !pages.empty()) {
        for (QWidget* p : pages)
            Restore(p, true, last, parts);
        return;
    }
    if (parent->layout()) {
        parts.push_back({TPart::Laid, parent, {}});
        for (QWidget* child : children) {
            if (inner(child))
                Restore(child, true, last, parts);
            else if (LineOf(child))
                parts.push_back({TPart::Laid, child, {}});
            // The layout measures it anew: what it holds may have changed since.
            child->updateGeometry();
        }
        return;
    }
    const std::size_t at = parts.size();
    if (page) {
        if (!FixedSize(parent))
            parent->setMinimumSize(last.Unscale(parent->minimumSize()));
        parts.push_back({TPart::Page, parent, {}});
    }
    for (QWidget* child : children) {
        // Measured at its designed size.
        child->setGeometry(last.Unscale(child->geometry()));
        parts.push_back({TPart::Placed, child, child->geometry()});
        if (page)
            parts[at].Design |= child->geometry();
    }
    for (QWidget* child : children)
        if (inner(child))
            Restore(child, false, last, parts);
}

//! What a control at fixed places needs: its text's room, or a container's layout's least size.
QSize Needed(const QWidget* w)
{
    const QSize text = TextRoom(w);
    return text.isValid() || !w->layout() || !Container(w) ? text : w->layout()->totalMinimumSize();
}

TFactors Factors(const std::vector<TPart>& parts)
{
    TFactors f;
    for (const TPart& p : parts)
        if (const QSize need = Needed(p.Widget); p.Kind == TPart::Placed && need.isValid())
            f.X.Raise(need.width(), p.Design.width());
    for (const TPart& p : parts)
        if (const QSize need = Needed(p.Widget); p.Kind == TPart::Placed && need.isValid()) {
            // A wrapped label's lines at its new width.
            const auto* label = qobject_cast<const QLabel*>(p.Widget);
            f.Y.Raise(label && label->wordWrap() ? label->heightForWidth(f(p.Design).width()) : need.height(),
                      p.Design.height());
        }
    return f;
}

//! Places the controls at their designs times the factors; then, inner parts first, each page
//! asks its holder for its designed least size and the room its controls reach, times the
//! factors, and each part that a layout arranges takes its least size.
void Place(const std::vector<TPart>& parts, const TFactors& f)
{
    for (const TPart& p : parts)
        if (p.Kind == TPart::Placed) {
            p.Widget->setGeometry(f(p.Design));
            p.Widget->setProperty(DesignProperty, QVariantList{p.Design, p.Widget->geometry()});
        }
    for (auto p = parts.rbegin(); p != parts.rend(); ++p)
        if (p->Kind == TPart::Laid)
            TakeLeast(p->Widget);
        else if (p->Kind == TPart::Page && !FixedSize(p->Widget))
            p->Widget->setMinimumSize(
                f(p->Widget->minimumSize().expandedTo(QSize(p->Design.right() + 1, p->Design.bottom() + 1))));
}

//! Fits the form; a form in a workspace window: the window takes the form's new size.
void FitForm(QWidget* form)
{
    const QSize before = form->size();
    const QVariantList kept = form->property(FactorsProperty).toList();
    TFactors last;
    if (kept.size() == 4)
        last = {{kept[0].toLongLong(), kept[1].toLongLong()}, {kept[2].toLongLong(), kept[3].toLongLong()}};
    // A form at fixed places: its client area as designed, its least size too.
    const QSize size = last.Unscale(form->size()), least = last.Unscale(form->minimumSize());
    std::vector<TPart> parts;
    Restore(form, false, last, parts);
    const TFactors f = Factors(parts);
    Place(parts, f);
    form->setProperty(FactorsProperty, QVariantList{f.X.Num, f.X.Den, f.Y.Num, f.Y.Den});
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

//! Fits the form again after a change of its font or style, and after a value set in one of its
//! edit, spin or combo boxes that the box no longer shows whole (not while the user types in it).
class TRefit : public QObject {
public:
    explicit TRefit(QWidget* form) : QObject(form), form_(form)
    {
        setObjectName("FitTextsAgain");
        form->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            Again();
        return false;
    }
    //! Watches the boxes the form holds now; a spin or combo box's line edit stands for its box.
    void Watch()
    {
        constexpr const char* Watched = "morvaneFitTextsWatched";
        for (QWidget* w : form_->findChildren<QWidget*>()) {
            auto* edit = qobject_cast<QLineEdit*>(w);
            auto* combo = qobject_cast<QComboBox*>(w);
            if ((!edit && !combo) || w->property(Watched).toBool())
                continue;
            w->setProperty(Watched, true);
            QWidget* box = edit && (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
                               ? w->parentWidget()
                               : w;
            const auto valueSet = [this, box] {
                if (!box->hasFocus() && !box->isHidden() && TextRoom(box).width() > box->width())
                    Again();
            };
            if (edit)
                connect(edit, &QLineEdit::textChanged, this, valueSet);
            else
                connect(combo, &QComboBox::currentTextChanged, this, valueSet);
        }
    }

private:
    void Again()
    {
        if (!std::exchange(pending_, true))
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
    if (const QVariantList kept = control->property(DesignProperty).toList(); kept.size() == 2)
        return kept[1].toRect() == control->geometry() ? kept[0].toRect() : QRect();
    const QVariantList client = control->property(ClientProperty).toList();
    return client.size() == 2 && client[1].toSize() == control->size() ? QRect(QPoint(0, 0), client[0].toSize()) : QRect();
}

QSize TextRoom(const QWidget* w)
{
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
        if (label->text().isEmpty())
            return {};
        // A wrapped label keeps its width and needs the height of its lines.
        return label->wordWrap() ? QSize(label->width(), label->heightForWidth(label->width())) : label->sizeHint();
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(w)) {
        // The title with eight pixels each side.
        const QFontMetrics fm = box->fontMetrics();
        return box->title().isEmpty() ? QSize() : QSize(fm.horizontalAdvance(QString(box->title()).remove('&')) + 2 * 8, fm.height());
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(w)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        return {w->sizeHint().width(), w->fontMetrics().height()};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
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
        // The room around its line that its style gives at its size, with the font's whole line
        // within, and across its text as it shows it (a line edit scrolls a longer text
        // sideways); no less than its width.
        return {std::max(w->width(), WholeTextWidth(w, *line)),
                w->height() - line->Field.height() + w->fontMetrics().height()};
    }
    return {};
}

void FitTexts(QWidget* form)
{
    if (!form)
        return;
    form->ensurePolished();
    FitForm(form);
    auto* refit = form->findChild<TRefit*>("FitTextsAgain", Qt::FindDirectChildrenOnly);
    (refit ? refit : new TRefit(form))->Watch();
}

}  // namespace platform
