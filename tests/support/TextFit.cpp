#include "support/TextFit.h"

#include "platform/gui/FitTexts.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>

namespace testsupport {
namespace {

QString Describe(const QWidget& w)
{
    QString name = w.objectName().isEmpty() ? QString(w.metaObject()->className()) : w.objectName();
    const QRect r = w.geometry();
    return QString("%1 (%2,%3 %4×%5)").arg(name).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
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

void Walk(const QWidget& parent, const QWidget& window, const StackedPair& stacked,
          std::vector<std::string>& faults)
{
    const QString where = window.objectName().isEmpty() ? QString(window.metaObject()->className())
                                                        : window.objectName();
    std::vector<const QWidget*> shown;
    for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(&window) || child->size().isEmpty())
            continue;
        shown.push_back(child);
        const QSize need = platform::TextRoom(child);
        if (need.isValid() && (need.width() > child->width() || need.height() > child->height()))
            faults.push_back(QString("%1: the text of %2 needs %3×%4")
                                 .arg(where, Describe(*child))
                                 .arg(need.width())
                                 .arg(need.height())
                                 .toStdString());
        if (!Whole(*child))
            Walk(*child, window, stacked, faults);
    }
    if (qobject_cast<const QMdiArea*>(&parent))
        return;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const QWidget& a = *shown[i];
        if (!parent.rect().contains(a.geometry()) && !Whole(parent))
            faults.push_back(QString("%1: %2 runs outside %3")
                                 .arg(where, Describe(a), Describe(parent))
                                 .toStdString());
        if (Decoration(a))
            continue;
        for (std::size_t j = i + 1; j < shown.size(); ++j) {
            const QWidget& b = *shown[j];
            if (Decoration(b) || !a.geometry().intersects(b.geometry()))
                continue;
            if (stacked && stacked(a, b))
                continue;
            faults.push_back(
                QString("%1: %2 overlaps %3").arg(where, Describe(a), Describe(b)).toStdString());
        }
    }
}

}  // namespace

std::vector<std::string> TextFitFaults(const QWidget& window, const StackedPair& stacked)
{
    std::vector<std::string> faults;
    Walk(window, window, stacked, faults);
    return faults;
}

bool IsPair(const QWidget& a, const QWidget& b, const char* first, const char* second)
{
    return (a.objectName() == first && b.objectName() == second) ||
           (a.objectName() == second && b.objectName() == first);
}


}  // namespace testsupport
