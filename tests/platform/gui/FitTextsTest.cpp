// The fitting of a form's texts: forms at fixed places grow by one pair of factors, so that
// every edge lands at its design times the factor and every relation of the design holds;
// the design comes back after a change of font, also where the user sized the form since;
// parts laid out by layouts (a framed panel of fixed width, a tab control's page, a scroll
// area's page) take their layouts' room; values set in boxes after the fitting.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>
#include <tuple>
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

// The fonts larger than the design's at which the forms are fitted.
constexpr int LargerPixels[] = {12, 18, 24};

//! Processes events until `done` or five seconds have passed.
void WaitFor(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

//! A caption given the room up to the next control beside or below it.
QLabel* Caption(QWidget& form, const char* name, const char* text, QRect room)
{
    auto* label = new QLabel(text, &form);
    label->setObjectName(name);
    label->setGeometry(room);
    return label;
}

void Box(QWidget& form, const char* name, QRect at, const char* text = "")
{
    auto* box = new QLineEdit(text, &form);
    box->setObjectName(name);
    box->setGeometry(at);
}

// A form at fixed places built for the design's font, its controls named, and what must hold
// between them once it is fitted at a larger font.
struct TPlacedForm {
    const char* Name;
    //! Places the controls; `large` are the metrics of a font 24 pixels high, by which a form
    //! may place a control where that font's text runs into it.
    std::function<void(QWidget& form, const QFontMetrics& large)> Build;
    //! Pairs [first, second]: the second begins right of the first's whole text, on its row.
    std::vector<std::pair<const char*, const char*>> Beside;
    //! Pairs [first, second]: the second stands below the first's whole text.
    std::vector<std::pair<const char*, const char*>> Below;
    //! Pairs [first, second]: the first's left edge lies left of the second's (or on it, with
    //! `true`).
    std::vector<std::tuple<const char*, const char*, bool>> LeftEdges;
    //! Controls centred across the form.
    std::vector<const char*> Centred;
};

const TPlacedForm PlacedForms[] = {
    // A caption whose text at the large font reaches past the middle of the box beside it.
    {"ACaptionRunningIntoTheBoxBesideIt",
     [](QWidget& form, const QFontMetrics& large) {
         form.setFixedSize(220, 80);
         const int boxAt = 8 + large.horizontalAdvance("Number of bars (3-100):") / 2 - 5;
         Caption(form, "caption", "Number of bars (3-100):", QRect(8, 10, boxAt - 8, 28));
         Box(form, "box", QRect(boxAt, 8, 40, 20));
         Caption(form, "below", "Step:", QRect(8, 38, 60, 20));
     },
     {{"caption", "box"}},
     {{"caption", "below"}},
     {{"caption", "below", true}, {"caption", "box", false}},
     {}},
    // A caption low on the form that nothing else holds, whose text at the large font runs
    // past the form's bottom edge where it stands.
    {"ACaptionGrowingPastTheFormsEdge",
     [](QWidget& form, const QFontMetrics&) {
         form.setFixedSize(120, 30);
         Caption(form, "caption", "Height:", QRect(8, 12, 112, 18));
     },
     {},
     {},
     {},
     {}},
    // A caption whose text at the large font reaches past the middle of a text under it.
    {"ACaptionGrowingDownIntoTheTextUnderIt",
     [](QWidget& form, const QFontMetrics&) {
         form.setFixedSize(220, 40);
         Caption(form, "caption", "Flatten method:", QRect(8, 4, 200, 12));
         auto* method = new QLabel("by plane", &form);
         method->setObjectName("method");
         method->setGeometry(8, 16, 200, 16);
     },
     {},
     {{"caption", "method"}},
     {{"caption", "method", true}},
     {}},
    // A caption at x = 8 heading a column of captions indented to x = 20 (a check box among
    // them, as wide as the boxes reach), with boxes right of them: the caption stays left of
    // the column it heads.
    {"ACaptionOverAnIndentedColumn",
     [](QWidget& form, const QFontMetrics&) {
         form.setFixedSize(200, 112);
         Caption(form, "caption", "Scanning area:", QRect(8, 6, 184, 18));
         auto* whole = new QCheckBox("Whole surface", &form);
         whole->setObjectName("whole");
         whole->setGeometry(20, 24, 172, 20);
         Caption(form, "width", "Width:", QRect(20, 51, 60, 23));
         Box(form, "boxWidth", QRect(80, 48, 112, 20));
         Caption(form, "height", "Height:", QRect(20, 77, 60, 20));
         Box(form, "boxHeight", QRect(80, 74, 112, 20));
     },
     {{"width", "boxWidth"}, {"height", "boxHeight"}},
     {{"caption", "whole"}, {"whole", "width"}, {"width", "height"}},
     {{"caption", "whole", false}, {"caption", "width", false}, {"whole", "width", true},
      {"width", "height", true}, {"caption", "boxWidth", false}},
     {}},
    // A small form with an OK button centred under its text.
    {"ACentredButtonUnderAText",
     [](QWidget& form, const QFontMetrics&) {
         form.setFixedSize(160, 80);
         Caption(form, "text", "The file was saved.", QRect(8, 12, 144, 20));
         auto* ok = new QPushButton("OK", &form);
         ok->setObjectName("ok");
         ok->setGeometry(52, 44, 56, 24);
     },
     {},
     {{"text", "ok"}},
     {{"text", "ok", false}},
     {"ok"}},
    // A wide text (sized by the form) over a column of boxes indented under it, whose captions
    // need more room at the large font: the texts and the button on the left edge stay on it.
    {"AWideTextOverAColumnOfBoxesIndentedUnderIt",
     [](QWidget& form, const QFontMetrics&) {
         form.setFixedSize(170, 130);
         Caption(form, "caption", "Flatten method:", QRect(8, 4, 154, 16));
         auto* method = new QLabel("Flattening by paraboloid", &form);
         method->setObjectName("method");
         method->setGeometry(8, 20, 154, 16);
         Caption(form, "factors", "Factors:", QRect(8, 38, 154, 18));
         Caption(form, "a", "A:", QRect(12, 59, 20, 18));
         Box(form, "boxA", QRect(32, 56, 130, 20));
         Caption(form, "b", "B:", QRect(12, 80, 20, 21));
         Box(form, "boxB", QRect(32, 77, 130, 20));
         auto* ok = new QPushButton("OK", &form);
         ok->setObjectName("ok");
         ok->setGeometry(8, 101, 75, 22);
     },
     {{"a", "boxA"}, {"b", "boxB"}},
     {{"method", "factors"}, {"factors", "boxA"}},
     {{"caption", "method", true}, {"method", "factors", true}, {"factors", "ok", true}, {"ok", "a", false}},
     {}},
    // Rows of a caption beside a box as tall as the design's line, the lower row close under
    // the upper: at the large font each box takes its line's height and the row under it
    // moves down, its caption with it.
    {"BoxesLowerThanTheirLineAboveEachOther",
     [](QWidget& form, const QFontMetrics&) {
         form.setFixedSize(160, 60);
         Caption(form, "x", "X:", QRect(8, 9, 32, 21));
         Box(form, "boxX", QRect(40, 6, 60, 20));
         Caption(form, "y", "Y:", QRect(8, 33, 32, 21));
         Box(form, "boxY", QRect(40, 30, 60, 20));
     },
     {{"x", "boxX"}, {"y", "boxY"}},
     {{"x", "y"}},
     {{"boxX", "boxY", true}, {"x", "y", true}},
     {}},
    // A box as wide as its value at the design's font, with a caption and a box after it on
    // its row and a box under it: at the large font it shows its whole value, the caption and
    // box after it stay after it, and the box under it keeps its left edge.
    {"ABoxAsWideAsItsValue",
     [](QWidget& form, const QFontMetrics&) {
         form.setFixedSize(240, 60);
         Box(form, "bars", QRect(8, 6, 40, 20), "100");
         Caption(form, "step", "Step:", QRect(56, 9, 34, 23));
         Box(form, "boxStep", QRect(90, 6, 60, 20));
         Box(form, "below", QRect(8, 32, 60, 20));
     },
     {{"bars", "step"}, {"step", "boxStep"}},
     {},
     {{"bars", "below", true}},
     {}},
};

// Each form above stays exactly as placed at the design's font; at each larger font every
// text fits (the tests' checker measures them with Qt, as the relations of the placement),
// the form holds its controls, each edge stands where one factor across and one down put it,
// and the relations above hold.
TEST(FitTexts, FormsAtFixedPlacesGrowByOneFactorAcrossAndOneDown)
{
    const QFontMetrics large(FontAt(24));
    for (const TPlacedForm& c : PlacedForms) {
        SCOPED_TRACE(c.Name);
        {
            QWidget form;
            form.setFont(testsupport::ScopedApplicationFont::Design());
            c.Build(form, large);
            std::vector<QRect> designed;
            for (QWidget* w : form.findChildren<QWidget*>())
                designed.push_back(w->geometry());
            const QSize size = form.size();
            platform::FitTexts(&form);
            std::size_t k = 0;
            for (QWidget* w : form.findChildren<QWidget*>())
                EXPECT_EQ(w->geometry(), designed[k++]) << w->objectName().toStdString() << " moved at the design's font";
            EXPECT_EQ(form.size(), size);
        }
        for (const int pixels : LargerPixels) {
            SCOPED_TRACE(::testing::Message() << "at " << pixels << " pixels");
            QWidget form;
            form.setFont(FontAt(pixels));
            c.Build(form, large);
            const QSize size = form.size();
            std::vector<std::pair<QWidget*, QRect>> placed;
            for (QWidget* w : form.findChildren<QWidget*>())
                placed.emplace_back(w, w->geometry());
            platform::FitTexts(&form);
            form.show();
            QApplication::processEvents();
            const auto faults = testsupport::TextFitFaults(form);
            EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
            // The factors lie between the form's new size and one pixel more over its design,
            // so that an edge e lands between ⌊e·W'/W⌋ and ⌊e·(W'+1)/W⌋.
            const auto within = [](int designed, int now, int from, int to) {
                return std::int64_t(designed) * to / from <= now && now <= std::int64_t(designed) * (to + 1) / from;
            };
            for (const auto& [w, at] : placed) {
                const std::string name = w->objectName().toStdString();
                const QRect now = w->geometry();
                EXPECT_TRUE(within(at.left(), now.left(), size.width(), form.width()) &&
                            within(at.top(), now.top(), size.height(), form.height()))
                    << name << " at " << now.x() << "," << now.y() << " from " << at.x() << "," << at.y();
                EXPECT_TRUE(within(at.left() + at.width(), now.left() + now.width(), size.width(), form.width()) &&
                            within(at.top() + at.height(), now.top() + now.height(), size.height(), form.height()))
                    << name << " ends at " << now.right() << "," << now.bottom();
            }
            const auto at = [&](const char* name) {
                auto* w = form.findChild<QWidget*>(name);
                EXPECT_NE(w, nullptr) << name;
                return w ? w->geometry() : QRect();
            };
            const auto needs = [&](const char* name) { return form.findChild<QWidget*>(name)->sizeHint(); };
            for (const auto& [first, second] : c.Beside) {
                const QRect a = at(first), b = at(second);
                EXPECT_GE(b.left(), a.left() + std::min(a.width(), needs(first).width())) << first << " / " << second;
                EXPECT_TRUE(a.top() <= b.bottom() && b.top() <= a.bottom()) << first << " / " << second << " left their row";
            }
            for (const auto& [first, second] : c.Below)
                EXPECT_GE(at(second).top(), at(first).top() + std::min(at(first).height(), needs(first).height()))
                    << first << " / " << second;
            for (const auto& [first, second, same] : c.LeftEdges) {
                if (same)
                    EXPECT_EQ(at(first).left(), at(second).left()) << first << " / " << second;
                else
                    EXPECT_LT(at(first).left(), at(second).left()) << first << " / " << second;
            }
            for (const char* name : c.Centred)
                EXPECT_LE(std::abs(at(name).left() + at(name).right() + 1 - form.width()), 1)
                    << name << " at " << at(name).x() << " in a form " << form.width() << " wide";
        }
    }
}

// The factor across is the least at which every text fits: the label whose text is widest
// for its place ends up just as wide as its text (the floor of its edges may give it one
// pixel more), and a box beside it with room to spare is not the one that decides.
TEST(FitTexts, TheFactorIsTheLeastAtWhichTheTightestTextFits)
{
    for (const int pixels : LargerPixels) {
        SCOPED_TRACE(::testing::Message() << "at " << pixels << " pixels");
        QWidget form;
        form.setFont(FontAt(pixels));
        form.setFixedSize(300, 60);
        auto* tight = new QLabel("Distance between points, nm", &form);
        tight->setGeometry(8, 12, 110, 16);
        Box(form, "box", QRect(124, 10, 160, 20));
        platform::FitTexts(&form);
        const int text = tight->sizeHint().width();
        EXPECT_GE(tight->width(), text);
        EXPECT_LE(tight->width(), text + 1);
    }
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
    caption->setGeometry(4, 10, 46, 20);
    auto* box = new QLineEdit(&form);
    box->setGeometry(50, 8, 60, 20);
    auto* below = new QLabel("Height:", &form);
    below->setGeometry(4, 40, 46, 20);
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
    WaitFor([&] { return form.size() == QSize(120, 80); });
    EXPECT_EQ(form.size(), QSize(120, 80));
    EXPECT_EQ(form.minimumSize(), QSize(120, 80));
    EXPECT_EQ(box->geometry(), QRect(50, 8, 60, 20));
    EXPECT_EQ(other->geometry(), QRect(50, 38, 60, 20));
    EXPECT_EQ(caption->geometry(), QRect(4, 10, 46, 20));
    EXPECT_EQ(below->geometry(), QRect(4, 40, 46, 20));
}

// A form that the user (or the form itself) sized anew at a large font is designed at that
// size divided by the factors: fitted again at another font and back, it comes back to the
// size it was given (within the rounding of its edges to whole pixels), and never grows from
// one fitting to the next.
TEST(FitTexts, ASizeGivenAtALargeFontIsDesignedAtItsSizeOverTheFactors)
{
    const auto roundTrip = [](QWidget& form) {
        for (const int pixels : {18, 24}) {
            form.setFont(FontAt(pixels));
            const QSize before = form.size();
            WaitFor([&] { return form.size() != before; });
        }
        return form.size();
    };
    QWidget form;
    form.setFont(FontAt(24));
    form.resize(200, 80);
    Caption(form, "caption", "Width:", QRect(8, 10, 52, 20));
    Box(form, "box", QRect(60, 8, 100, 20));
    platform::FitTexts(&form);
    form.show();
    QApplication::processEvents();
    const QSize fitted = form.size();
    ASSERT_GT(fitted.width(), 200);
    const QSize given = fitted + QSize(50, 30);
    form.resize(given);
    QApplication::processEvents();

    const QSize back = roundTrip(form);
    EXPECT_GE(back.width(), given.width());
    EXPECT_GE(back.height(), given.height());
    EXPECT_LE(back.width(), given.width() + 2);
    EXPECT_LE(back.height(), given.height() + 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(roundTrip(form), back);
    const auto faults = testsupport::TextFitFaults(form);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
}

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

// Values that the form sets in its boxes after it was fitted (as a window does when it opens
// or its step changes): a box at fixed places, and a box of limited width in a panel that a
// layout sizes, take the room their new text needs once the event loop runs, and the caption
// after the first stays after it; a value the user types is left to scroll until the box loses
// the focus.
TEST(FitTexts, AValueSetAfterTheFittingWidensItsBox)
{
    QWidget form;
    form.setFont(FontAt(24));
    form.resize(400, 120);
    auto* bars = new QLineEdit(&form);
    bars->setObjectName("bars");
    bars->setGeometry(8, 6, 40, 30);
    auto* step = new QLabel("Step", &form);
    step->setObjectName("step");
    step->setGeometry(56, 9, 60, 20);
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
    const int barsWidth = bars->width();

    bars->setText("100");
    counts->setText("400");
    WaitFor([&] { return bars->width() > barsWidth && counts->width() > 40; });
    const auto faults = testsupport::TextFitFaults(form);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
    EXPECT_GT(bars->width(), barsWidth);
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
// controls; back at a font at which its design holds, its controls stand where they were
// placed and the page asks for no more than the room they reach.
TEST(FitTexts, ATabPageThatGrowsTakesItsRoomInTheTabControl)
{
    QWidget form;
    form.setFont(FontAt(24));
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

    form.setFont(FontAt(9));
    WaitFor([&] { return last->geometry() == QRect(8, 68, 105, 25); });
    EXPECT_EQ(first->geometry(), QRect(8, 8, 105, 25));
    EXPECT_EQ(middle->geometry(), QRect(8, 38, 105, 25));
    EXPECT_EQ(last->geometry(), QRect(8, 68, 105, 25));
    EXPECT_EQ(page->minimumSize(), QSize(113, 93));
}

// A page of controls at fixed places in a scroll area takes the room its grown controls reach
// as its least size, so that the area scrolls to them rather than cutting them off.
TEST(FitTexts, AScrollAreasPageAtFixedPlacesScrollsToItsGrownControls)
{
    QWidget form;
    form.setFont(FontAt(24));
    form.resize(160, 100);
    auto* layout = new QVBoxLayout(&form);
    auto* area = new QScrollArea(&form);
    area->setWidgetResizable(true);
    layout->addWidget(area);
    auto* page = new QWidget;
    auto* button = new QPushButton("Delete marker", page);
    button->setGeometry(8, 100, 105, 25);
    area->setWidget(page);
    platform::FitTexts(&form);
    form.resize(160, 100);
    form.show();
    QApplication::processEvents();
    EXPECT_GE(page->width(), button->geometry().right() + 1);
    EXPECT_GE(page->height(), button->geometry().bottom() + 1);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    const auto faults = testsupport::TextFitFaults(form);
    EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
}

// Two arrow buttons one above the other, a control of a class of its own.
class TArrows : public QWidget {
    Q_OBJECT
public:
    explicit TArrows(QWidget* parent) : QWidget(parent)
    {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new QPushButton(this));
        column->addWidget(new QPushButton(this));
    }
};

// A control of a class of its own arranges what it holds itself: its parts keep their places
// and its layout's least size decides nothing for the form.
TEST(FitTexts, AControlOfAClassOfItsOwnKeepsWhatItHolds)
{
    QWidget form;
    form.setFont(testsupport::ScopedApplicationFont::Design());
    form.setFixedSize(120, 60);
    auto* arrows = new TArrows(&form);
    arrows->setGeometry(8, 8, 18, 26);
    ASSERT_GT(arrows->layout()->totalMinimumSize().height(), 26);
    platform::FitTexts(&form);
    EXPECT_EQ(arrows->geometry(), QRect(8, 8, 18, 26));
    EXPECT_EQ(form.size(), QSize(120, 60));
}

}  // namespace

#include "FitTextsTest.moc"
