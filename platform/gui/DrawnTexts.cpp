/*
 * Keeps a picture's record of drawn texts as two dynamic properties on its widget: the covered
 * area as a QRect, and the texts as a list of four-element lists. Begin resets both, Add appends
 * by rewriting the list, and the readers convert the entries back to Qt types.
 */
#include "platform/gui/DrawnTexts.h"

#include <QVariant>
#include <QWidget>

namespace platform {
namespace {

// Dynamic properties of the picture's widget: the area and the texts as a list of
// [text, font, corner, angle].
constexpr const char* AreaProperty = "morvaneDrawnTextsArea";
constexpr const char* TextsProperty = "morvaneDrawnTexts";

}  // namespace

void BeginDrawnTexts(QWidget* picture, const QRect& area)
{
    if (!picture)
        return;
    // An invalid area stands for the widget's whole rectangle.
    picture->setProperty(AreaProperty, area.isValid() ? area : picture->rect());
    picture->setProperty(TextsProperty, QVariantList{});
}

void AddDrawnText(QWidget* picture, const TDrawnText& text)
{
    if (!picture)
        return;
    // No area property means no record was begun, so one is begun lazily.
    if (!picture->property(AreaProperty).isValid())
        BeginDrawnTexts(picture);
    // The property holds a copy, so each add rewrites the whole list.
    QVariantList texts = picture->property(TextsProperty).toList();
    texts.push_back(QVariantList{text.Text, text.Font, text.Corner, text.Angle});
    picture->setProperty(TextsProperty, texts);
}

std::vector<TDrawnText> DrawnTexts(const QWidget* picture)
{
    std::vector<TDrawnText> out;
    if (!picture)
        return out;
    for (const QVariant& v : picture->property(TextsProperty).toList()) {
        const QVariantList t = v.toList();
        // Entries without four elements are skipped.
        if (t.size() == 4)
            out.push_back({t[0].toString(), t[1].value<QFont>(), t[2].toPoint(), t[3].toDouble()});
    }
    return out;
}

QRect DrawnTextsArea(const QWidget* picture)
{
    return picture ? picture->property(AreaProperty).toRect() : QRect();
}

}  // namespace platform
