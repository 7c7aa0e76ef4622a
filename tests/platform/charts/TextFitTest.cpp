// The tests' text-fit checker (tests/support/TextFit.h) finds what a user would see cut: texts
// that Qt measures as larger than their controls (edit boxes lower than their line or narrower than their text), controls that left the row or column they
// were placed in, drawn texts outside their picture, chart labels cut short, and windows
// larger than the screen. Each case is also shown whole, where the checker must stay quiet.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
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
    // Where the fitting left each control, with the place the form gave it.
    auto fitted = [](QWidget* w, QRect design, QRect now) {
        w->setGeometry(now);
        w->setProperty("morvaneDesignedGeometry", QVariantList{design, now, true});
    };
    fitted(label, {64, 21, 24, 14}, {64, 21, 24, 14});
    fitted(box, {90, 19, 46, 20}, {90, 19, 46, 20});
    fitted(below, {90, 42, 46, 20}, {90, 42, 46, 20});
    const auto asPlaced = FaultsShown(form);
    EXPECT_TRUE(asPlaced.empty()) << testsupport::Lines(asPlaced);

    fitted(label, {64, 21, 24, 14}, {64, 70, 24, 14});
    fitted(below, {90, 42, 46, 20}, {140, 42, 46, 20});
    const auto broken = FaultsShown(form);
    EXPECT_TRUE(Names(broken, "Label5 (64,70 24×14) and x2Edit (90,19 46×20) shared a row")) << testsupport::Lines(broken);
    EXPECT_TRUE(Names(broken, "x2Edit (90,19 46×20) and y2Edit (140,42 46×20) shared a column"))
        << testsupport::Lines(broken);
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
