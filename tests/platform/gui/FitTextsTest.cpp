// Room for the texts of a form: a framed panel laid out by a layout, at a width the form fixed;
// a tab control's page of controls at fixed places; captions, buttons and edit boxes at fixed
// places; a change of font back to the design's; values set in boxes after the fitting.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "platform/gui/FitTexts.h"
#include "support/ApplicationFont.h"
#include "support/TextFit.h"

namespace {

// The application's family at a pixel size: at 9 the forms below hold their texts as placed,
// at 24 they do not.
QFont FontAt(int pixels)
{
    QFont font = QApplication::font();
    font.setPixelSize(pixels);
    return font;
}

}  // namespace

// A panel with a frame, whose width the form fixed too narrow for its button's text, is
// widened to its layout's least size with its frame around it, and keeps the new width
// fixed: the form's layout neither squeezes it back nor stretches it.
TEST(FitTexts, AFramedPanelOfFixedWidthTakesItsLayoutsLeastSizeWithItsFrame)
{
    QWidget form;
    form.resize(500, 300);
    auto* panel = new QFrame(&form);
    panel->setFrameShape(QFrame::StyledPanel);
    auto* button = new QPushButton("A button whose text is rather long", panel);
    auto* column = new QVBoxLayout(panel);
    column->addWidget(button);
    panel->setFixedWidth(40);
    auto* row = new QHBoxLayout(&form);
    row->addStretch(1);
    row->addWidget(panel);
    platform::FitTexts(&form);
    form.show();
    QApplication::processEvents();
    ASSERT_GT(panel->frameWidth(), 0);
    const QSize text = platform::TextRoom(button);
    EXPECT_GE(button->width(), text.width());
    EXPECT_EQ(panel->width(), panel->minimumSizeHint().width());
    EXPECT_EQ(panel->minimumWidth(), panel->maximumWidth());
    form.resize(900, 300);
    QApplication::processEvents();
    EXPECT_EQ(panel->width(), panel->minimumWidth());
}

// A form fitted at a large font and then given back a font at which its design holds returns
// to its designed size and places; the controls that shared a row or a column still do at the
// large font.
TEST(FitTexts, AFontChangeBackFitsFromTheDesignedPlacesAgain)
{
    const QFont small = FontAt(9);
    const QFont large = FontAt(24);
    QWidget form;
    form.setFont(large);
    form.setFixedSize(120, 80);
    auto* caption = new QLabel("Width:", &form);
    caption->move(4, 10);
    auto* box = new QLineEdit(&form);
    box->setGeometry(50, 8, 60, 20);
    auto* below = new QLabel("Height:", &form);
    below->move(4, 40);
    auto* other = new QLineEdit(&form);
    other->setGeometry(50, 38, 60, 20);
    platform::FitTexts(&form);
    // At the large font the captions' texts push their boxes on, both boxes alike.
    EXPECT_GT(box->x(), 50);
    EXPECT_EQ(other->x(), box->x());
    EXPECT_GE(box->x(), caption->x() + caption->sizeHint().width());
    EXPECT_GT(form.width(), 120);
    EXPECT_TRUE(caption->geometry().top() <= box->geometry().bottom() && box->geometry().top() <= caption->geometry().bottom());

    form.setFont(small);
    const QDeadlineTimer deadline(5000);
    while (form.size() != QSize(120, 80) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(form.size(), QSize(120, 80));
    EXPECT_EQ(form.minimumSize(), QSize(120, 80));
    EXPECT_EQ(box->geometry(), QRect(50, 8, 60, 20));
    EXPECT_EQ(other->geometry(), QRect(50, 38, 60, 20));
    EXPECT_EQ(caption->pos(), QPoint(4, 10));
    EXPECT_EQ(below->pos(), QPoint(4, 40));
}

// Values that the form sets in its boxes after it was fitted (as a window does when it opens
// or its step changes): a box at fixed places, and a box of limited width in a panel that a
// layout sizes, take the room their new text needs once the event loop runs, and the caption
// after the first moves on; a value the user types is left to scroll until the box loses the
// focus.
TEST(FitTexts, AValueSetAfterTheFittingWidensItsBox)
{
    const QFont large = FontAt(24);
    QWidget form;
    form.setFont(large);
    form.resize(400, 120);
    auto* bars = new QLineEdit(&form);
    bars->setObjectName("bars");
    bars->setGeometry(8, 6, 40, 30);
    auto* step = new QLabel("Step", &form);
    step->setObjectName("step");
    step->move(56, 9);
    auto* panel = new QWidget(&form);
    panel->setObjectName("panel");
    panel->setGeometry(8, 50, 380, 60);
    auto* counts = new QLineEdit(panel);
    counts->setObjectName("counts");
    counts->setMaximumWidth(40);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(counts);
    row->addStretch(1);
    platform::FitTexts(&form);
    form.show();
    QApplication::processEvents();
    const int stepAt = step->x();
    EXPECT_EQ(bars->width(), 40);

    bars->setText("100");
    counts->setText("400");
    const QDeadlineTimer deadline(5000);
    while ((bars->width() == 40 || counts->width() <= 40) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    const auto faults = testsupport::TextFitFaults(form);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    EXPECT_GT(bars->width(), 40);
    EXPECT_GT(counts->width(), 40);
    EXPECT_GE(step->x(), bars->geometry().right() + 1);
    EXPECT_GT(step->x(), stepAt);

    // Typed by the user: the box keeps its width while it has the focus.
    const int typedAt = bars->width();
    form.activateWindow();
    bars->setFocus();
    ASSERT_TRUE(bars->hasFocus());
    bars->selectAll();
    QTest::keyClicks(bars, "1000000000");
    QApplication::processEvents();
    EXPECT_EQ(bars->width(), typedAt);
}

// A tab control's page of controls at fixed places that grows at a large font takes that room
// in the tab control and in the form around it, so that the page shown holds all its
// controls; back at a font at which its design holds, the page asks for no room of its own.
TEST(FitTexts, ATabPageThatGrowsTakesItsRoomInTheTabControl)
{
    const QFont small = FontAt(9);
    const QFont large = FontAt(24);
    QWidget form;
    form.setFont(large);
    form.setMinimumSize(150, 120);
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* tabs = new QTabWidget(&form);
    layout->addWidget(tabs);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, "Page");
    auto* first = new QPushButton("New marker", page);
    first->setGeometry(8, 8, 105, 25);
    auto* middle = new QPushButton("Delete marker", page);
    middle->setGeometry(8, 38, 105, 25);
    auto* last = new QPushButton("Cut 5%", page);
    last->setGeometry(8, 68, 105, 25);
    platform::FitTexts(&form);
    form.show();
    QApplication::processEvents();
    EXPECT_GT(last->height(), 25);
    for (QPushButton* button : {first, middle, last})
        EXPECT_TRUE(page->rect().contains(button->geometry()))
            << button->text().toStdString() << " on a page of " << page->width() << "×" << page->height();
    EXPECT_TRUE(form.rect().contains(tabs->geometry()));

    form.setFont(small);
    const QDeadlineTimer deadline(5000);
    while (last->geometry() != QRect(8, 68, 105, 25) && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(first->geometry(), QRect(8, 8, 105, 25));
    EXPECT_EQ(middle->geometry(), QRect(8, 38, 105, 25));
    EXPECT_EQ(last->geometry(), QRect(8, 68, 105, 25));
    EXPECT_EQ(page->minimumSize(), QSize(0, 0));
}

namespace {

// A form at fixed places built for one font, its controls named, and what must hold between
// them once the form is fitted at a font more than twice the design's.
struct TPlacedForm {
    const char* Name;
    //! Places the controls on the form built at a font with the metrics `built` (a form may
    //! size a control by its font); `large` are those of the large font.
    std::function<void(QWidget& form, const QFontMetrics& built, const QFontMetrics& large)> Build;
    //! Pairs [first, second]: the second begins right of the first's whole text, on its row.
    std::vector<std::pair<const char*, const char*>> Beside;
    //! Pairs [first, second]: the second stands below the first's whole text.
    std::vector<std::pair<const char*, const char*>> Below;
    //! Pairs that stand on one left edge.
    std::vector<std::pair<const char*, const char*>> OneEdge;
};

QLabel* Caption(QWidget& form, const char* name, const char* text, int x, int y)
{
    auto* label = new QLabel(text, &form);
    label->setObjectName(name);
    label->move(x, y);
    return label;
}

void Box(QWidget& form, const char* name, QRect at)
{
    auto* box = new QLineEdit(&form);
    box->setObjectName(name);
    box->setGeometry(at);
}

const TPlacedForm PlacedForms[] = {
    // A caption whose text at the large font reaches past the middle of the box beside it.
    {"ACaptionRunningIntoTheBoxBesideIt",
     [](QWidget& form, const QFontMetrics&, const QFontMetrics& large) {
         form.setFixedSize(220, 80);
         Caption(form, "caption", "Number of bars (3-100):", 8, 10);
         Box(form, "box", QRect(8 + large.horizontalAdvance("Number of bars (3-100):") / 2 - 5, 8, 40, 20));
         Caption(form, "below", "Step:", 8, 38);
     },
     {{"caption", "box"}},
     {{"caption", "below"}},
     {{"caption", "below"}}},
    // A caption low on the form that nothing pushes, whose text at the large font runs past
    // the form's bottom edge where it stands.
    {"ACaptionGrowingPastTheFormsEdge",
     [](QWidget& form, const QFontMetrics&, const QFontMetrics&) {
         form.setFixedSize(120, 30);
         Caption(form, "caption", "Height:", 8, 12);
     },
     {},
     {},
     {}},
    // A caption whose text at the large font reaches past the middle of a text under it, which
    // the form made as tall as its font's line.
    {"ACaptionGrowingDownIntoTheTextUnderIt",
     [](QWidget& form, const QFontMetrics& built, const QFontMetrics&) {
         form.setFixedSize(220, 40);
         Caption(form, "caption", "Flatten method:", 8, 4);
         auto* method = new QLabel("by plane", &form);
         method->setObjectName("method");
         method->setGeometry(8, 16, 200, std::max(16, built.height()));
     },
     {},
     {{"caption", "method"}},
     {{"caption", "method"}}},
    // A wide text (as tall as the large font's line) over a column of boxes indented under it,
    // whose captions push them on: the texts and the button on the left edge stay on it.
    {"AWideTextOverAColumnOfBoxesIndentedUnderIt",
     [](QWidget& form, const QFontMetrics& built, const QFontMetrics&) {
         const int width = 8 + built.horizontalAdvance("Flattening by paraboloid") + 4 + 8;
         form.setFixedSize(width, 130);
         Caption(form, "caption", "Flatten method:", 8, 4);
         auto* method = new QLabel("Flattening by paraboloid", &form);
         method->setObjectName("method");
         method->setGeometry(8, 20, width - 16, std::max(16, built.height()));
         Caption(form, "factors", "Factors:", 8, 38);
         Caption(form, "a", "A:", 12, 59);
         Box(form, "boxA", QRect(32, 56, width - 40, 20));
         Caption(form, "b", "B:", 12, 80);
         Box(form, "boxB", QRect(32, 77, width - 40, 20));
         auto* ok = new QPushButton("OK", &form);
         ok->setObjectName("ok");
         ok->setGeometry(8, 101, 75, 22);
     },
     {{"a", "boxA"}, {"b", "boxB"}},
     {{"method", "factors"}, {"factors", "boxA"}},
     {{"caption", "method"}, {"method", "factors"}, {"factors", "ok"}}},
    // Rows of a caption beside a box as tall as the design's line, the lower row close under
    // the upper: at the large font each box takes its line's height and the row under it
    // moves down, its caption with it.
    {"BoxesLowerThanTheirLineAboveEachOther",
     [](QWidget& form, const QFontMetrics&, const QFontMetrics&) {
         form.setFixedSize(160, 60);
         Caption(form, "x", "X:", 8, 9);
         Box(form, "boxX", QRect(40, 6, 60, 20));
         Caption(form, "y", "Y:", 8, 33);
         Box(form, "boxY", QRect(40, 30, 60, 20));
     },
     {{"x", "boxX"}, {"y", "boxY"}},
     {{"x", "y"}},
     {{"boxX", "boxY"}, {"x", "y"}}},
    // A box as wide as its value at the design's font, with a caption and a box after it on
    // its row and a box under it: at the large font it widens to show its whole value (which
    // the checker measures), the caption and box after it move on, and the box under it keeps
    // its left edge.
    {"ABoxAsWideAsItsValue",
     [](QWidget& form, const QFontMetrics&, const QFontMetrics&) {
         form.setFixedSize(240, 60);
         auto* bars = new QLineEdit("100", &form);
         bars->setObjectName("bars");
         bars->setGeometry(8, 6, 40, 20);
         Caption(form, "step", "Step:", 56, 9);
         Box(form, "boxStep", QRect(90, 6, 60, 20));
         Box(form, "below", QRect(8, 32, 60, 20));
     },
     {{"step", "boxStep"}},
     {},
     {{"bars", "below"}}},
    // A caption over a row of sized captions and boxes holding "255", in the column of a
    // picture that a caption of that row shares too: at the large font the caption grows down
    // into the row, whose boxes widen and push that caption, its picture and the caption above
    // on; the caption above does not push the row on across again in turn.
    {"ACaptionGrownDownIntoARowOfBoxesThatWiden",
     [](QWidget& form, const QFontMetrics&, const QFontMetrics&) {
         form.setFixedSize(220, 100);
         auto* picture = new QWidget(&form);
         picture->setObjectName("picture");
         picture->setGeometry(70, 8, 128, 30);
         Caption(form, "zero", "0", 70, 40);
         const auto sized = [&form](const char* name, const char* text, int x) {
             auto* label = new QLabel(text, &form);
             label->setObjectName(name);
             label->setGeometry(x, 62, 10, 16);
         };
         const auto value = [&form](const char* name, int x) {
             auto* box = new QLineEdit("255", &form);
             box->setObjectName(name);
             box->setGeometry(x, 60, 34, 21);
         };
         sized("g", "G", 84);
         value("boxG", 94);
         sized("b", "B", 132);
         value("boxB", 142);
     },
     {{"g", "boxG"}, {"b", "boxB"}},
     {},
     {{"picture", "zero"}}},
};

void FitAtALargeFont(const TPlacedForm& c, const QFont& large)
{
    QWidget grown;
    grown.setFont(large);
    c.Build(grown, QFontMetrics(large), QFontMetrics(large));
    platform::FitTexts(&grown);
    const auto at = [&](const char* name) {
        auto* w = grown.findChild<QWidget*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w ? w->geometry() : QRect();
    };
    const auto needs = [&](const char* name) { return grown.findChild<QWidget*>(name)->sizeHint(); };
    const QList<QWidget*> all = grown.findChildren<QWidget*>();
    for (QWidget* w : all) {
        const std::string name = w->objectName().toStdString();
        EXPECT_TRUE(grown.rect().contains(w->geometry())) << name << " outside the form";
        if (auto* label = qobject_cast<QLabel*>(w)) {
            EXPECT_GE(label->width(), label->sizeHint().width()) << name;
            EXPECT_GE(label->height(), label->sizeHint().height()) << name;
        }
        for (QWidget* other : all)
            if (other != w && w->geometry().intersects(other->geometry()))
                ADD_FAILURE() << name << " overlaps " << other->objectName().toStdString();
    }
    // The tests' checker measures every text and edit box with Qt.
    const auto faults = testsupport::TextFitFaults(grown);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    for (const auto& [first, second] : c.Beside) {
        const QRect a = at(first), b = at(second);
        EXPECT_GE(b.left(), a.left() + needs(first).width()) << first << " / " << second;
        EXPECT_TRUE(a.top() <= b.bottom() && b.top() <= a.bottom()) << first << " / " << second << " left their row";
    }
    for (const auto& [first, second] : c.Below)
        EXPECT_GE(at(second).top(), at(first).top() + needs(first).height()) << first << " / " << second;
    for (const auto& [first, second] : c.OneEdge)
        EXPECT_EQ(at(first).left(), at(second).left()) << first << " / " << second;
}

// At a font its design holds each form stays exactly as placed; at a font more than twice as
// large every text fits (an edit box is as tall as its line), no two controls meet, the form
// holds them all, and the rows, columns and edges of the design hold.
TEST(FitTexts, FormsAtFixedPlacesKeepTheirRowsAndColumnsAtALargeFont)
{
    const QFont small = testsupport::ScopedApplicationFont::Design();
    const QFont large = FontAt(24);
    for (const TPlacedForm& c : PlacedForms) {
        SCOPED_TRACE(c.Name);
        QWidget form;
        form.setFont(small);
        c.Build(form, QFontMetrics(small), QFontMetrics(large));
        const QSize designedSize = form.size();
        // A caption that the form only moved stands at its text's size.
        std::vector<QRect> designed;
        for (QWidget* w : form.findChildren<QWidget*>())
            designed.push_back(qobject_cast<QLabel*>(w) && !w->testAttribute(Qt::WA_Resized)
                                   ? QRect(w->pos(), w->sizeHint())
                                   : w->geometry());
        platform::FitTexts(&form);
        std::size_t k = 0;
        for (QWidget* w : form.findChildren<QWidget*>())
            EXPECT_EQ(w->geometry(), designed[k++]) << w->objectName().toStdString() << " moved at the design's font";
        EXPECT_EQ(form.size(), designedSize);
        FitAtALargeFont(c, large);
    }
}

}  // namespace
