/*
 * Tests the plot options window and the colour box it uses. Each options test builds a parentless
 * TForm1 and opens a TGraphicOptions over it, then drives the window's colour boxes, check boxes
 * and spin button and reads the effect back from the form's chart, series and LDim label. StateOf
 * and ExpectInitial snapshot the window's controls so that tests can check the defaults a newly
 * opened window shows. The last test checks TColorBox's name list and its name-to-colour lookup on
 * their own.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "platform/charts/Chart.h"
#include "plugins/quindle/ColorBox.h"
#include "plugins/quindle/DimentionForm.h"
#include "plugins/quindle/SpinButton.h"
#include "plugins/quindle/Unit2.h"

using namespace quindle;

namespace {

// One field per control of the options window, so a whole window state can be compared at once.
struct Initial {
    QString Chart, Back, Line, Text, Width;
    bool Marks, VerticalGrid, HorizontalGrid;
};

Initial StateOf(const TGraphicOptions& o)
{
    // The braced values follow Initial's field order: the three colour boxes, ColorBox2 for the
    // label text, the line width text and the three check boxes.
    return {o.graphiccolor->currentText(), o.graphicbackcolor->currentText(), o.linecolor->currentText(),
            o.ColorBox2->currentText(),    o.linewidth->text(),                o.CheckBox1->isChecked(),
            o.CheckBox2->isChecked(),      o.CheckBox3->isChecked()};
}

void ExpectInitial(const TGraphicOptions& o)
{
    // These defaults hold for every newly opened window, whatever settings the chart already has.
    const Initial s = StateOf(o);
    EXPECT_EQ(s.Chart, "White");
    EXPECT_EQ(s.Back, "White");
    EXPECT_EQ(s.Line, "Red");
    EXPECT_EQ(s.Text, "Black");
    EXPECT_EQ(s.Width, "1");
    EXPECT_FALSE(s.Marks);
    EXPECT_TRUE(s.VerticalGrid);
    EXPECT_TRUE(s.HorizontalGrid);
}

}  // namespace

TEST(GraphicOptions, LooksAsThePlotOptionsWindow)
{
    TForm1 form(static_cast<QWidget*>(nullptr));
    TGraphicOptions options(form);
    EXPECT_EQ(options.windowTitle(), "Plot options");
    // Its designed size, larger where its texts need more room.
    EXPECT_GE(options.width(), 162);
    EXPECT_GE(options.height(), 332);
    EXPECT_TRUE(options.windowFlags() & Qt::WindowStaysOnTopHint);
    // Masking with WindowType_Mask keeps only the window type, without the stays-on-top hint
    // checked above.
    EXPECT_EQ((options.windowFlags() & Qt::WindowType_Mask), Qt::Tool);
    EXPECT_EQ(options.CheckBox1->text(), "Show points marks");
    EXPECT_EQ(options.CheckBox2->text(), "Show vertical grid");
    EXPECT_EQ(options.CheckBox3->text(), "Show horizontal grid");
    for (QWidget* w : std::initializer_list<QWidget*>{options.graphiccolor, options.linewidth, options.Spin,
                                                      options.CheckBox3, options.BitBtn1})
        EXPECT_EQ(w->parentWidget(), options.GroupBox1);
    QStringList captions;
    for (QLabel* l : options.GroupBox1->findChildren<QLabel*>())
        captions << l->text();
    for (const char* c : {"Plot window color", "Plot background", "Line color", "Label text color", "Line width"})
        EXPECT_TRUE(captions.contains(c)) << c;
    ExpectInitial(options);
}

TEST(GraphicOptions, ChangesApplyToTheChartAtOnce)
{
    TForm1 form(static_cast<QWidget*>(nullptr));
    TGraphicOptions options(form);
    // The initial settings changed nothing.
    EXPECT_EQ(form.Series1->LineWidth(), 1);

    // Each selection is applied to the form as soon as it is made, so every check follows its own
    // change.
    options.graphiccolor->SelectName("Navy");
    EXPECT_EQ(form.Graphic->Color(), QColor(0, 0, 128));
    options.graphicbackcolor->SelectName("Cream");
    EXPECT_EQ(form.Graphic->BackColor(), QColor(255, 251, 240));
    EXPECT_EQ(form.LDim->palette().color(QPalette::Window), QColor(255, 251, 240));
    options.linecolor->SelectName("Lime");
    EXPECT_EQ(form.Series1->Color(), QColor(0, 255, 0));
    // Series2 stays blue because the line colour reaches only Series1.
    EXPECT_EQ(form.Series2->Color(), QColor(Qt::blue));
    options.ColorBox2->SelectName("Maroon");
    EXPECT_EQ(form.LDim->palette().color(QPalette::WindowText), QColor(128, 0, 0));

    options.CheckBox1->click();
    EXPECT_TRUE(form.Series1->MarksVisible());
    EXPECT_TRUE(form.Series2->MarksVisible());
    // CheckBox2 starts checked, so this click hides the vertical grid and leaves the bottom axis
    // grid on until CheckBox3 is clicked.
    options.CheckBox2->click();
    EXPECT_FALSE(form.Graphic->LeftAxis().GridVisible());
    EXPECT_TRUE(form.Graphic->BottomAxis().GridVisible());
    options.CheckBox3->click();
    EXPECT_FALSE(form.Graphic->BottomAxis().GridVisible());
}

TEST(GraphicOptions, LineWidthStaysWithinOneToTen)
{
    TForm1 form(static_cast<QWidget*>(nullptr));
    TGraphicOptions options(form);
    // Twelve up clicks from 1 would reach 13, but the width stops at 10. After that, one down
    // click gives 9, and twelve more down clicks stop at 1.
    for (int i = 0; i < 12; ++i)
        options.Spin->UpButton->click();
    EXPECT_EQ(options.linewidth->text(), "10");
    EXPECT_EQ(form.Series1->LineWidth(), 10);
    options.Spin->DownButton->click();
    EXPECT_EQ(options.linewidth->text(), "9");
    EXPECT_EQ(form.Series1->LineWidth(), 9);
    for (int i = 0; i < 12; ++i)
        options.Spin->DownButton->click();
    EXPECT_EQ(options.linewidth->text(), "1");
    EXPECT_EQ(form.Series1->LineWidth(), 1);
}

TEST(GraphicOptions, OpensAgainFromItsInitialSettings)
{
    TForm1 form(static_cast<QWidget*>(nullptr));
    {
        TGraphicOptions first(form);
        first.graphiccolor->SelectName("Black");
        first.linecolor->SelectName("Blue");
        // One up click from 1 makes the width 2. The form keeps this value after the first window
        // is destroyed, as the check after the second window shows.
        first.Spin->UpButton->click();
        first.CheckBox2->click();
    }
    TGraphicOptions second(form);
    ExpectInitial(second);
    EXPECT_EQ(form.Graphic->Color(), QColor(Qt::black));  // the chart keeps its settings
    EXPECT_EQ(form.Series1->LineWidth(), 2);
}

TEST(ColorBox, ListsStandardExtendedAndSystemColoursByName)
{
    TColorBox box;
    // The box holds 50 names. Indices 0 to 15 are the standard colours, the extended ones start at
    // MoneyGreen, and the list ends with the system name MenuBar.
    ASSERT_EQ(box.count(), 50);
    EXPECT_EQ(box.currentText(), "Black");
    EXPECT_EQ(box.itemText(0), "Black");
    EXPECT_EQ(box.itemText(15), "White");
    EXPECT_EQ(box.itemText(16), "MoneyGreen");
    EXPECT_EQ(box.itemText(19), "MedGray");
    EXPECT_EQ(box.itemText(49), "MenuBar");
    EXPECT_EQ(TColorBox::ColorOf("SkyBlue"), QColor(166, 202, 240));
    // A system name is looked up in the application palette. A name with the "cl" prefix gives an
    // invalid colour.
    EXPECT_EQ(TColorBox::ColorOf("Window"), QApplication::palette().color(QPalette::Base));
    EXPECT_FALSE(TColorBox::ColorOf("clWhite").isValid());
    EXPECT_FALSE(box.SelectName("Purple Rain"));
    EXPECT_TRUE(box.SelectName("Teal"));
    EXPECT_EQ(box.Selected(), QColor(0, 128, 128));
}
