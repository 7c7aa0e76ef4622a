#include "support/TextFit.h"

#include "platform/gui/DrawnTexts.h"
#include "platform/gui/FitTexts.h"

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QFrame>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace testsupport {
namespace {

QString Name(const QWidget& w)
{
    return w.objectName().isEmpty() ? QString(w.metaObject()->className()) : w.objectName();
}

QString Describe(const QWidget& w)
{
    const QRect r = w.geometry();
    return QString("%1 (%2,%3 %4×%5)").arg(Name(w)).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString Size(QSize s)
{
    return QString("%1×%2").arg(s.width()).arg(s.height());
}

//! Controls drawn by Qt itself as one piece, whose own children are not checked.
bool Whole(const QWidget& w)
{
    return qobject_cast<const QAbstractScrollArea*>(&w) || qobject_cast<const QComboBox*>(&w) ||
           qobject_cast<const QAbstractSpinBox*>(&w) || qobject_cast<const QMenuBar*>(&w) ||
           qobject_cast<const QStatusBar*>(&w) || qobject_cast<const QToolBar*>(&w) ||
           qobject_cast<const QTabBar*>(&w);
}

//! A frame drawn as a line or border only (a bevel), which may lie under other controls.
bool Decoration(const QWidget& w)
{
    const auto* frame = qobject_cast<const QFrame*>(&w);
    return frame && w.metaObject() == &QFrame::staticMetaObject &&
           w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

//! Where an edit, spin or combo box draws its line of text, what it shows there (not a
//! placeholder) and the pixels across that the text takes beyond its advance.
struct TLine {
    QRect Field;
    QString Text;
    int Around;
};

// A line edit (a spin box's and an editable combo box's own too) draws its text two pixels in
// from each side of its contents, with its one-pixel cursor after it, and scrolls it where it
// is wider; a combo box that is not editable draws its text a pixel in from each side of its
// edit field.
std::optional<TLine> LineOf(const QWidget& w)
{
    const auto editLine = [](const QLineEdit& edit) {
        QStyleOptionFrame option;
        option.initFrom(&edit);
        option.rect = edit.contentsRect();
        option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
        option.state |= QStyle::State_Sunken;
        const QRect field = edit.style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit)
                                .marginsRemoved(edit.textMargins());
        return TLine{field, edit.displayText(), 2 * 2 + 1};
    };
    if (const auto* edit = qobject_cast<const QLineEdit*>(&w))
        return editLine(*edit);
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(&w)) {
        // Qt places the spin box's own line edit, frameless, on its edit field.
        if (const auto* inner = spin->findChild<const QLineEdit*>()) {
            TLine line = editLine(*inner);
            line.Field = inner->geometry().marginsRemoved(inner->textMargins());
            return line;
        }
        return std::nullopt;
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(&w)) {
        if (combo->isEditable() && combo->lineEdit()) {
            TLine line = editLine(*combo->lineEdit());
            line.Field = combo->lineEdit()->geometry().marginsRemoved(combo->lineEdit()->textMargins());
            return line;
        }
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = false;
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        return TLine{field, combo->currentText(), 2 * 1};
    }
    return std::nullopt;
}

//! What Qt says the control's text needs where the control does not give it: a size against
//! the control's own, or a note for texts Qt places inside the control itself.
std::optional<QString> TextFault(const QWidget& w)
{
    if (const auto* label = qobject_cast<const QLabel*>(&w)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap()) {
            const int need = label->heightForWidth(label->width());
            if (need > label->height())
                return QString("its wrapped lines need %1 pixels of height").arg(need);
            return {};
        }
        const QSize need = label->sizeHint();
        if (need.width() > w.width() || need.height() > w.height())
            return QString("its text needs %1").arg(Size(need));
        return {};
    }
    if (const auto* box = qobject_cast<const QGroupBox*>(&w)) {
        if (box->title().isEmpty())
            return {};
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.lineWidth = 1;
        option.midLineWidth = 0;
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable())
            option.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (box->isFlat())
            option.features |= QStyleOptionFrame::Flat;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        const QSize least = box->minimumSizeHint();
        if (!box->rect().contains(label) || least.width() > box->width())
            return QString("its title lies at %1,%2 %3 and the box needs %4")
                .arg(label.x())
                .arg(label.y())
                .arg(Size(label.size()), Size(least));
        return {};
    }
    if (const auto* button = qobject_cast<const QPushButton*>(&w)) {
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (button->isFlat())
            option.features |= QStyleOptionButton::Flat;
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        QSize need = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
        if (!button->icon().isNull())
            need.rwidth() += button->iconSize().width() + 4;
        if (need.width() > room.width() || need.height() > room.height())
            return QString("its text needs %1 of its contents' %2").arg(Size(need), Size(room.size()));
        return {};
    }
    if (qobject_cast<const QCheckBox*>(&w) || qobject_cast<const QRadioButton*>(&w)) {
        const auto& button = static_cast<const QAbstractButton&>(w);
        if (button.text().isEmpty())
            return {};
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        const QRect room = button.style()->subElementRect(
            qobject_cast<const QRadioButton*>(&w) ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
            &option, &button);
        QSize need = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
        if (!button.icon().isNull())
            need.rwidth() += button.iconSize().width() + 4;
        if (need.width() > room.width() || need.height() > w.height())
            return QString("its text needs %1 beside its indicator, in %2").arg(Size(need), Size(room.size()));
        return {};
    }
    // An edit, spin or combo box paints its line of text clipped to the field its style gives
    // it: the font's whole line must lie within, and the text it shows across (a line edit
    // scrolls a longer text sideways, so that its start is no longer seen).
    if (const auto line = LineOf(w)) {
        const int height = w.fontMetrics().height();
        if (height > line->Field.height())
            return QString("its line of text needs %1 pixels of height, in a field of %2")
                .arg(height)
                .arg(line->Field.height());
        const int across = int(std::ceil(QFontMetricsF(w.font()).horizontalAdvance(line->Text))) + line->Around;
        if (across > line->Field.width())
            return QString("its text \"%1\" needs %2 pixels across, in a field of %3")
                .arg(line->Text)
                .arg(across)
                .arg(line->Field.width());
        return {};
    }
    if (const auto* tool = qobject_cast<const QToolButton*>(&w)) {
        if (tool->text().isEmpty() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return {};
        const QSize need(w.sizeHint().width(), w.fontMetrics().height());
        if (need.width() > w.width() || need.height() > w.height())
            return QString("its text needs %1").arg(Size(need));
    }
    return {};
}

//! Where a drawn text's letters lie in its widget, measured with its font.
QRectF InkOf(const platform::TDrawnText& t)
{
    const QFontMetricsF fm(t.Font);
    const QRectF ink = fm.boundingRect(t.Text).translated(0, fm.ascent());
    QTransform turn;
    turn.translate(t.Corner.x(), t.Corner.y());
    turn.rotate(-t.Angle);
    return turn.mapRect(ink);
}

//! Drawn texts outside their picture, and chart labels cut short.
void PictureFaults(const QWidget& w, const QString& where, std::vector<std::string>& faults)
{
    const QRect area = platform::DrawnTextsArea(&w);
    if (area.isValid()) {
        const QRectF room = QRectF(area & w.rect());
        for (const platform::TDrawnText& t : platform::DrawnTexts(&w)) {
            const QRectF ink = InkOf(t);
            // A pixel's worth of a glyph's rounding is no cut.
            if (!room.adjusted(-1, -1, 1, 1).contains(ink))
                faults.push_back(QString("%1: the text \"%2\" drawn at %3,%4 (%5,%6 %7×%8) runs outside the picture of %9")
                                     .arg(where, t.Text)
                                     .arg(t.Corner.x())
                                     .arg(t.Corner.y())
                                     .arg(ink.x(), 0, 'f', 0)
                                     .arg(ink.y(), 0, 'f', 0)
                                     .arg(ink.width(), 0, 'f', 0)
                                     .arg(ink.height(), 0, 'f', 0)
                                     .arg(Describe(w))
                                     .toStdString());
        }
    }
    const auto* view = qobject_cast<const QGraphicsView*>(&w);
    if (!view || !view->scene())
        return;
    const QRect shown = view->viewport()->rect();
    for (const QGraphicsItem* item : view->scene()->items()) {
        if (!item->isVisible())
            continue;
        QString text;
        if (const auto* rich = dynamic_cast<const QGraphicsTextItem*>(item))
            text = rich->toPlainText();
        else if (const auto* simple = dynamic_cast<const QGraphicsSimpleTextItem*>(item))
            text = simple->text();
        else
            continue;
        if (text.trimmed().isEmpty())
            continue;
        if (text.endsWith("...") || text.endsWith(QChar(0x2026)))
            faults.push_back(QString("%1: the chart %2 shows \"%3\", cut short").arg(where, Describe(w), text).toStdString());
        const QRect at = view->mapFromScene(item->sceneBoundingRect()).boundingRect();
        if (!shown.adjusted(-1, -1, 1, 1).contains(at))
            faults.push_back(QString("%1: the chart %2 shows \"%3\" outside its view").arg(where, Describe(w), text).toStdString());
    }
}

//! Each of two spans has its middle inside the other.
bool Share(int first1, int last1, int first2, int last2)
{
    const int mid1 = first1 + (last1 - first1) / 2, mid2 = first2 + (last2 - first2) / 2;
    return mid1 >= first2 && mid1 <= last2 && mid2 >= first1 && mid2 <= last1;
}

bool ShareRow(const QRect& a, const QRect& b)
{
    return Share(a.top(), a.bottom(), b.top(), b.bottom());
}

bool ShareColumn(const QRect& a, const QRect& b)
{
    return Share(a.left(), a.right(), b.left(), b.right());
}

//! One axis of a rectangle: its first edge and the edge after its last pixel, across or down.
struct TSpan {
    int First, End;
    int Twice() const { return First + End; }  // twice its middle
};

TSpan Across(const QRect& r) { return {r.left(), r.left() + r.width()}; }
TSpan Down(const QRect& r) { return {r.top(), r.top() + r.height()}; }

int Order(int a, int b) { return (a > b) - (a < b); }

//! How far off the middles of two spans now lie that lay `designed` half pixels apart (at
//! most one: centred) as placed, beyond what the rounding of each edge to whole pixels at the
//! spans' new scale allows; 0 where they still stand centred.
int CentringSlip(TSpan designedA, TSpan designedB, TSpan a, TSpan b)
{
    const int designed = std::abs(designedA.Twice() - designedB.Twice());
    const double scale = std::max(double(a.End - a.First) / std::max(1, designedA.End - designedA.First),
                                  double(b.End - b.First) / std::max(1, designedB.End - designedB.First));
    const int now = std::abs(a.Twice() - b.Twice());
    return designed <= 1 && now > 2 + designed * scale ? now : 0;
}

//! Where two siblings stood to each other as the form placed them and no longer do: each edge
//! of one against each edge of the other, across and down, keeps its side (left of, on, right
//! of; above, on, below), two that stood centred on each other stay so, two that were apart do
//! not overlap, and two that shared a row or a column (their middles within each other) still do.
void PlacementFaults(const QWidget& a, const QWidget& b, const QString& where, std::vector<std::string>& faults)
{
    const QRect da = platform::DesignedGeometry(&a), db = platform::DesignedGeometry(&b);
    if (!da.isValid() || !db.isValid())
        return;
    const QRect na = a.geometry(), nb = b.geometry();
    auto fault = [&](const QString& what) {
        faults.push_back(QString("%1: %2 and %3: %4").arg(where, Describe(a), Describe(b), what).toStdString());
    };
    const struct {
        TSpan (*Span)(const QRect&);
        const char* Edges[2];
        const char* Sides[3];
        const char* Centred;
    } axes[] = {{Across, {"left", "right"}, {"left of", "on", "right of"}, "across"},
                {Down, {"top", "bottom"}, {"above", "on", "below"}, "down"}};
    for (const auto& axis : axes) {
        const TSpan sa = axis.Span(da), sb = axis.Span(db), ta = axis.Span(na), tb = axis.Span(nb);
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j) {
                const int designed = Order(i ? sa.End : sa.First, j ? sb.End : sb.First);
                const int now = Order(i ? ta.End : ta.First, j ? tb.End : tb.First);
                if (designed != now)
                    fault(QString("the first's %1 edge stood %2 the second's %3 edge as placed, but now lies %4 it")
                              .arg(axis.Edges[i], axis.Sides[designed + 1], axis.Edges[j], axis.Sides[now + 1]));
            }
        if (const int slip = CentringSlip(sa, sb, ta, tb))
            fault(QString("they stood centred on each other %1 as placed, but their middles now lie %2 half pixels apart")
                      .arg(axis.Centred)
                      .arg(slip));
    }
    if (!da.intersects(db) && na.intersects(nb))
        fault("they stood apart as placed, but now overlap");
    if (ShareRow(da, db) && (na.bottom() < nb.top() || nb.bottom() < na.top()))
        fault("they shared a row as placed, but no longer");
    if (ShareColumn(da, db) && (na.right() < nb.left() || nb.right() < na.left()))
        fault("they shared a column as placed, but no longer");
}

//! A control that stood centred in its parent as placed and no longer does.
void CentredInParentFaults(const QWidget& child, const QWidget& parent, const QString& where,
                           std::vector<std::string>& faults)
{
    const QRect design = platform::DesignedGeometry(&child), parentDesign = platform::DesignedGeometry(&parent);
    if (!design.isValid() || !parentDesign.isValid())
        return;
    const QRect inner(QPoint(0, 0), parentDesign.size());
    const struct {
        TSpan (*Span)(const QRect&);
        const char* Name;
    } axes[] = {{Across, "across"}, {Down, "down"}};
    for (const auto& axis : axes)
        if (const int slip = CentringSlip(axis.Span(design), axis.Span(inner), axis.Span(child.geometry()),
                                          axis.Span(parent.rect())))
            faults.push_back(QString("%1: %2 stood centred in %3 %4 as placed, but its middle now lies %5 half pixels off")
                                 .arg(where, Describe(child), Describe(parent), axis.Name)
                                 .arg(slip)
                                 .toStdString());
}

void Walk(const QWidget& parent, const QWidget& window, const StackedPair& stacked,
          std::vector<std::string>& faults)
{
    const QString where = Name(window);
    std::vector<const QWidget*> shown;
    for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(&window) || child->size().isEmpty())
            continue;
        shown.push_back(child);
        if (const auto fault = TextFault(*child))
            faults.push_back(QString("%1: %2: %3").arg(where, Describe(*child), *fault).toStdString());
        PictureFaults(*child, where, faults);
        if (!Whole(*child))
            Walk(*child, window, stacked, faults);
        else if (const auto* area = qobject_cast<const QScrollArea*>(child); area && area->widget())
            Walk(*area->widget(), window, stacked, faults);
    }
    if (qobject_cast<const QMdiArea*>(&parent))
        return;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QWidget& a = *shown[i];
        CentredInParentFaults(a, parent, where, faults);
        if (!parent.rect().contains(a.geometry()) && !Whole(parent))
            faults.push_back(QString("%1: %2 runs outside %3")
                                 .arg(where, Describe(a), Describe(parent))
                                 .toStdString());
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QWidget& b = *shown[j];
            PlacementFaults(a, b, where, faults);
            if (Decoration(a) || Decoration(b) || !a.geometry().intersects(b.geometry()))
                continue;
            if (stacked && stacked(a, b))
                continue;
            faults.push_back(
                QString("%1: %2 overlaps %3").arg(where, Describe(a), Describe(b)).toStdString());
        }
    }
}

//! The window and its workspace frame, each within the available area of its screen. A part
//! checked on its own inside a window (a panel that scrolls) may be larger.
void ScreenFaults(const QWidget& window, std::vector<std::string>& faults)
{
    if (!window.isWindow() && !qobject_cast<const QMdiSubWindow*>(window.parentWidget()))
        return;
    std::vector<const QWidget*> frames{&window};
    if (const auto* frame = qobject_cast<const QMdiSubWindow*>(window.parentWidget()))
        frames.push_back(frame);
    for (const QWidget* w : frames) {
        const QScreen* screen = w->screen();
        if (!screen)
            continue;
        const QSize room = screen->availableGeometry().size();
        const QSize size = w->isWindow() ? w->frameGeometry().size() : w->size();
        if (size.width() > room.width() || size.height() > room.height())
            faults.push_back(QString("%1: %2 is %3, larger than the screen's available %4")
                                 .arg(Name(window), Name(*w), Size(size), Size(room))
                                 .toStdString());
    }
}

}  // namespace

std::vector<std::string> TextFitFaults(const QWidget& window, const StackedPair& stacked)
{
    std::vector<std::string> faults;
    PictureFaults(window, Name(window), faults);
    Walk(window, window, stacked, faults);
    ScreenFaults(window, faults);
    return faults;
}

bool IsPair(const QWidget& a, const QWidget& b, const char* first, const char* second)
{
    return (a.objectName() == first && b.objectName() == second) ||
           (a.objectName() == second && b.objectName() == first);
}


}  // namespace testsupport
