// The tests' text-fit checker (tests/support/TextFit.h) finds what a user would see cut: texts
// that Qt measures as larger than their controls (edit boxes lower than their line or narrower than their text), controls that left the row or column they
// were placed in, drawn texts outside their picture, chart labels cut short, and windows
// larger than the screen. Each case is also shown whole, where the checker must stay quiet.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QVariant>
#include <functional>
#include <memory>

#include "platform/charts/Chart.h"
#include "platform/gui/DrawnTexts.h"
#include "support/ApplicationFont.h"
#include "support/TextFit.h"

namespace {

std::vector<std::string> FaultsShown(QWidget& window)
{
    window.show();
    QApplication::processEvents();
    return testsupport::TextFitFaults(window);
}

bool Names(const std::vector<std::string>& faults, const std::string& piece)
{
    for (const std::string& f : faults)
        if (f.find(piece) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(TextFit, FindsTextsThatQtMeasuresLargerThanTheirControls)
{
    const struct {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        bool scrolls = false;  // an edit, spin or combo box, which also needs its line's height
    } controls[] = {
        {"label", [](QWidget* p) { return new QLabel("A label whose text is long", p); }},
        {"wrapped", [](QWidget* p) {
             auto* l = new QLabel("A wrapped label whose lines need more height than it has", p);
             l->setWordWrap(true);
             return l;
         }},
        {"button", [](QWidget* p) { return new QPushButton("&Cancel the whole thing", p); }},
        {"check", [](QWidget* p) { return new QCheckBox("Eliminate tilt", p); }},
        {"radio", [](QWidget* p) { return new QRadioButton("Two markers", p); }},
        {"box", [](QWidget* p) { return new QGroupBox(" Scanning area of the surface ", p); }},
        // Edit boxes: cut where lower than their line of text, or narrower than the text they
        // show (their text scrolls sideways and its start is no longer seen).
        {"edit", [](QWidget* p) { return new QLineEdit("-1234.5678", p); }, true},
        {"spin", [](QWidget* p) {
             auto* s = new QSpinBox(p);
             s->setRange(0, 100);
             s->setValue(100);
             return s;
         },
         true},
        {"combo", [](QWidget* p) {
             auto* c = new QComboBox(p);
             c->addItems({"Cubic", "Linear"});
             return c;
         },
         true},
        {"editable", [](QWidget* p) {
             auto* c = new QComboBox(p);
             c->setEditable(true);
             c->addItems({"0.00125", "1"});
             return c;
         },
         true},
    };
    for (const auto& c : controls) {
        SCOPED_TRACE(c.name);
        QWidget form;
        form.resize(600, 200);
        QWidget* control = c.make(&form);
        control->setObjectName(c.name);
        // As large as Qt says it needs (a wrapped label: its lines at its width): whole.
        const QSize whole = control->sizeHint().expandedTo(control->minimumSizeHint());
        control->setGeometry(10, 10, whole.width(), whole.height());
        if (auto* l = qobject_cast<QLabel*>(control); l && l->wordWrap())
            control->setGeometry(10, 10, 120, l->heightForWidth(120));
        const auto wholeFaults = FaultsShown(form);
        EXPECT_TRUE(wholeFaults.empty()) << testsupport::Lines(wholeFaults);
        // Narrower (and for the wrapped label, lower) than that: cut. An edit box lower than
        // its line is cut too.
        control->setGeometry(10, 10, whole.width() / 3, qobject_cast<QLabel*>(control) ? 14 : whole.height());
        EXPECT_TRUE(Names(FaultsShown(form), c.name));
        if (c.scrolls) {
            control->setGeometry(10, 10, whole.width(), control->fontMetrics().height());
            EXPECT_TRUE(Names(FaultsShown(form), c.name));
        }
    }
    // A placeholder is not the box's text: a narrow empty box is whole.
    QWidget form;
    form.resize(200, 100);
    auto* empty = new QLineEdit(&form);
    empty->setPlaceholderText("A placeholder longer than the box");
    empty->setGeometry(10, 10, 30, empty->sizeHint().height());
    const auto placeholder = FaultsShown(form);
    EXPECT_TRUE(placeholder.empty()) << testsupport::Lines(placeholder);
}

// Where the fitting left each control, with the place the form gave it.
void Fitted(QWidget* w, QRect design, QRect now)
{
    w->setGeometry(now);
    w->setProperty("morvaneDesignedGeometry", QVariantList{design, now});
}

// A fitting that put a label off the row of its box (and a box off the column it shared) is
// a fault; where each stands as placed, none.
TEST(TextFit, FindsControlsThatLeftTheRowOrColumnTheyWerePlacedIn)
{
    QWidget form;
    form.resize(200, 100);
    // A font whose texts fit the places below.
    form.setFont(testsupport::ScopedApplicationFont::Design());
    auto* label = new QLabel("x =", &form);
    label->setObjectName("Label5");
    auto* box = new QLineEdit(&form);
    box->setObjectName("x2Edit");
    auto* below = new QLineEdit(&form);
    below->setObjectName("y2Edit");
    Fitted(label, {64, 21, 24, 14}, {64, 21, 24, 14});
    Fitted(box, {90, 19, 46, 20}, {90, 19, 46, 20});
    Fitted(below, {90, 42, 46, 20}, {90, 42, 46, 20});
    const auto asPlaced = FaultsShown(form);
    EXPECT_TRUE(asPlaced.empty()) << testsupport::Lines(asPlaced);

    Fitted(label, {64, 21, 24, 14}, {64, 70, 24, 14});
    Fitted(below, {90, 42, 46, 20}, {140, 42, 46, 20});
    const auto broken = FaultsShown(form);
    EXPECT_TRUE(Names(broken, "Label5 (64,70 24×14) and x2Edit (90,19 46×20): they shared a row as placed, but no longer"))
        << testsupport::Lines(broken);
    EXPECT_TRUE(Names(broken, "x2Edit (90,19 46×20) and y2Edit (140,42 46×20): they shared a column as placed, but no longer"))
        << testsupport::Lines(broken);
}

// What a control's place tells of the others as the form placed it holds after the fitting:
// each edge stays left of, on or right of (above, on or below) each edge of the others, a
// control centred on the form or on another stays so, and two that were apart do not
// overlap, a line drawn as a bevel too. Each case is also shown grown by one factor, where
// the checker stays quiet.
TEST(TextFit, FindsControlsThatLostTheirPlaceTowardsTheOthers)
{
    const struct {
        const char* name;
        QSize form;     // as designed; the form is shown 1.5 times as large
        struct {
            const char* Name;
            QRect Design, Now;
            bool Bevel = false;
        } controls[2];
        const char* fault;
    } cases[] = {
        // A caption at x = 8 heading a column at x = 20 that moved right of it.
        {"CaptionRightOfTheColumnItHeads", {200, 100},
         {{"caption", {8, 8, 60, 14}, {39, 12, 90, 21}}, {"width", {20, 30, 40, 14}, {30, 45, 60, 21}}},
         "caption (39,12 90×21) and width (30,45 60×21): the first's left edge stood left of the second's left edge "
         "as placed, but now lies right of it"},
        // An OK button centred under a text that drifted to the right.
        {"ButtonNoLongerCentred", {160, 80},
         {{"text", {8, 12, 100, 14}, {12, 18, 150, 21}}, {"ok", {52, 44, 56, 24}, {119, 66, 84, 36}}},
         "ok (119,66 84×36) stood centred in QWidget"},
        // A caption centred over its box that slid off its middle.
        {"CaptionNoLongerCentredOverItsBox", {160, 60},
         {{"caption", {40, 8, 80, 14}, {70, 12, 120, 21}}, {"box", {20, 30, 120, 20}, {30, 45, 180, 30}}},
         "caption (70,12 120×21) and box (30,45 180×30): they stood centred on each other across as placed"},
        // A bevel line over the buttons that a button now reaches into.
        {"ApartNowOverlapping", {145, 99},
         {{"Bevel1", {2, 65, 141, 4}, {3, 98, 211, 6}, true}, {"btOK", {4, 71, 66, 24}, {6, 100, 99, 36}}},
         "Bevel1 (3,98 211×6) and btOK (6,100 99×36): they stood apart as placed, but now overlap"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool broken : {false, true}) {
            QWidget form;
            form.setFont(testsupport::ScopedApplicationFont::Design());
            const QSize shown = c.form * 3 / 2;
            form.resize(shown);
            form.setProperty("morvaneDesignedClient", QVariantList{c.form, shown});
            for (const auto& control : c.controls) {
                QWidget* w = control.Bevel ? static_cast<QWidget*>(new QFrame(&form))
                                           : static_cast<QWidget*>(new QLabel("A", &form));
                w->setObjectName(control.Name);
                const QRect& d = control.Design;
                const QRect grown(d.x() * 3 / 2, d.y() * 3 / 2, (d.x() + d.width()) * 3 / 2 - d.x() * 3 / 2,
                                  (d.y() + d.height()) * 3 / 2 - d.y() * 3 / 2);
                Fitted(w, d, broken ? control.Now : grown);
            }
            const auto faults = FaultsShown(form);
            if (broken)
                EXPECT_TRUE(Names(faults, c.fault)) << testsupport::Lines(faults);
            else
                EXPECT_TRUE(faults.empty()) << testsupport::Lines(faults);
        }
    }
}

// A scroll area's page is checked as a part of its own: a text cut on it is found, wherever
// the area has scrolled to.
TEST(TextFit, FindsTextsCutOnAScrollAreasPage)
{
    QWidget form;
    form.resize(200, 100);
    auto* area = new QScrollArea(&form);
    area->setGeometry(0, 0, 200, 100);
    auto* page = new QWidget;
    page->resize(400, 300);
    auto* label = new QLabel("A label whose text is long", page);
    label->setObjectName("farLabel");
    label->setGeometry(200, 250, 30, 14);
    area->setWidget(page);
    form.show();
    QApplication::processEvents();
    const auto cut = FaultsShown(form);
    EXPECT_TRUE(Names(cut, "farLabel")) << testsupport::Lines(cut);
    label->resize(label->sizeHint());
    const auto whole = FaultsShown(form);
    EXPECT_TRUE(whole.empty()) << testsupport::Lines(whole);
}

// Each text a picture recorded is measured with its font where it was drawn, turned as drawn.
TEST(TextFit, FindsDrawnTextsOutsideTheirPicture)
{
    QWidget form;
    form.resize(300, 200);
    auto* picture = new QWidget(&form);
    picture->setObjectName("ImageAngle");
    picture->setGeometry(0, 0, 200, 120);
    QFont font = form.font();
    font.setPixelSize(12);
    const struct {
        const char* text;
        QPoint corner;
        double angle;
        bool whole;
    } cases[] = {
        {"Orientation", {4, 4}, 0, true},
        {"Orientation", {150, 4}, 0, false},      // runs past the right edge
        {"180\u00B0", {-4, 50}, 0, false},        // its "1" before the left edge
        {"270\u00B0", {90, 112}, 0, false},       // below the bottom
        {"Frequency", {4, 110}, 90, true},       // turned, rising from near the bottom
        {"Frequency", {4, 30}, 90, false},       // turned, rising past the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.text << " at " << c.corner.x() << "," << c.corner.y());
        platform::BeginDrawnTexts(picture);
        platform::AddDrawnText(picture, {QString::fromUtf8(c.text), font, c.corner, c.angle});
        EXPECT_EQ(Names(FaultsShown(form), "runs outside the picture of ImageAngle"), !c.whole);
    }
    // A new drawing forgets the texts of the last.
    platform::BeginDrawnTexts(picture);
    EXPECT_TRUE(FaultsShown(form).empty());
    EXPECT_TRUE(platform::DrawnTexts(picture).empty());
}

TEST(TextFit, FindsChartLabelsCutShort)
{
    QWidget form;
    form.resize(400, 300);
    auto* chart = new charts::TChart(&form);
    chart->setObjectName("ChartCorrX");
    chart->setGeometry(0, 0, 400, 300);
    chart->LeftAxis().SetTitle("r");
    const auto whole = FaultsShown(form);
    EXPECT_TRUE(whole.empty()) << testsupport::Lines(whole);
    chart->LeftAxis().SetTitle("coefficient correlation of the profiles along the rows");
    chart->Refresh();
    const auto cut = FaultsShown(form);
    EXPECT_TRUE(Names(cut, "ChartCorrX")) << testsupport::Lines(cut);
    EXPECT_TRUE(Names(cut, "cut short")) << testsupport::Lines(cut);
}

TEST(TextFit, FindsAWindowLargerThanTheScreen)
{
    QWidget window;
    window.setObjectName("FImpBMP");
    const QSize room = window.screen()->availableGeometry().size();
    window.resize(room / 2);
    EXPECT_TRUE(FaultsShown(window).empty());
    window.resize(room + QSize(0, 40));
    EXPECT_TRUE(Names(FaultsShown(window), "larger than the screen's available"));
}
