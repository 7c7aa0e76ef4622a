/*
 * Builds a small fixed-size tool window of plot settings for a TForm1. It uses absolute pixel
 * positions inside one group box. Each colour box, spin click and check box applies its change at
 * once to the owner's chart Graphic, series Series1 and Series2, or label LDim, with no separate
 * apply step. The current line width lives only in the text of the linewidth label: SetLineWidth
 * keeps that label and Series1 in step within the range 1 to 10. OK closes the window with mrOk.
 */
#include "Unit2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "platform/charts/Chart.h"
#include "plugins/quindle/ColorBox.h"
#include "plugins/quindle/DimentionForm.h"
#include "plugins/quindle/SpinButton.h"
#include "platform/gui/FitTexts.h"

namespace quindle {

namespace {

// A caption above a control of the group, or left of one `width` pixels after it.
void Caption(QWidget* group, const char* text, int top, int width = 138)
{
    // Parented to the group, so Qt deletes the label along with it.
    auto* label = new QLabel(text, group);
    label->setGeometry(8, top, width, 16);
}

TColorBox* ColorBoxAt(QWidget* group, const char* name, const char* selected, int top)
{
    auto* box = new TColorBox(group);
    box->setObjectName(name);
    // The initial colour is chosen before any signal is connected, so no handler runs for it.
    box->SelectName(selected);
    box->setGeometry(8, top, 138, 22);
    return box;
}

QCheckBox* CheckBoxAt(QWidget* group, const char* name, const char* text, bool checked, int top)
{
    auto* box = new QCheckBox(text, group);
    box->setObjectName(name);
    box->setChecked(checked);
    box->setGeometry(8, top, 138, 20);
    return box;
}

}  // namespace

// Parented to the owner so Qt deletes this dialog with the form, which keeps form_ valid for every
// handler.
TGraphicOptions::TGraphicOptions(TForm1& owner) : QDialog(&owner), form_(owner)
{
    setObjectName("GraphicOptions");
    setWindowTitle("Plot options");
    // A tool window kept on top, with only a title and a close button.
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The group box spans 4 plus 154 plus 4 pixels across and 328 plus 4 down, matching this size.
    setFixedSize(162, 332);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(4, 0, 154, 328);
    Caption(GroupBox1, "Plot window color", 14);
    graphiccolor = ColorBoxAt(GroupBox1, "graphiccolor", "White", 30);
    Caption(GroupBox1, "Plot background", 56);
    graphicbackcolor = ColorBoxAt(GroupBox1, "graphicbackcolor", "White", 72);
    Caption(GroupBox1, "Line color", 98);
    linecolor = ColorBoxAt(GroupBox1, "linecolor", "Red", 114);
    Caption(GroupBox1, "Label text color", 140);
    ColorBox2 = ColorBoxAt(GroupBox1, "ColorBox2", "Black", 156);

    // The caption is narrowed to 72 pixels so it ends before the width panel at x 80.
    Caption(GroupBox1, "Line width", 186, 72);
    // This label's text is the stored line width that both spin handlers read back.
    linewidth = new QLabel("1", GroupBox1);
    linewidth->setObjectName("linewidth");
    linewidth->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    linewidth->setAlignment(Qt::AlignCenter);
    linewidth->setGeometry(80, 184, 34, 22);
    Spin = new TSpinButton(GroupBox1);
    Spin->setObjectName("Spin");
    Spin->setGeometry(116, 182, 18, 26);

    CheckBox1 = CheckBoxAt(GroupBox1, "CheckBox1", "Show points marks", false, 216);
    CheckBox2 = CheckBoxAt(GroupBox1, "CheckBox2", "Show vertical grid", true, 238);
    CheckBox3 = CheckBoxAt(GroupBox1, "CheckBox3", "Show horizontal grid", true, 260);

    BitBtn1 = new QPushButton("OK", GroupBox1);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(39, 292, 75, 25);
    // As the default button, Enter presses OK.
    BitBtn1->setDefault(true);

    // Connected after the initial settings, which change nothing on the chart.
    connect(graphiccolor, &QComboBox::currentIndexChanged, this, &TGraphicOptions::graphiccolorChange);
    connect(graphicbackcolor, &QComboBox::currentIndexChanged, this, &TGraphicOptions::graphicbackcolorChange);
    connect(linecolor, &QComboBox::currentIndexChanged, this, &TGraphicOptions::linecolorChange);
    connect(ColorBox2, &QComboBox::currentIndexChanged, this, &TGraphicOptions::ColorBox2Change);
    connect(Spin, &TSpinButton::UpClick, this, &TGraphicOptions::SpinUpClick);
    connect(Spin, &TSpinButton::DownClick, this, &TGraphicOptions::SpinDownClick);
    connect(CheckBox1, &QCheckBox::clicked, this, &TGraphicOptions::CheckBox1Click);
    connect(CheckBox2, &QCheckBox::clicked, this, &TGraphicOptions::CheckBox2Click);
    connect(CheckBox3, &QCheckBox::clicked, this, &TGraphicOptions::CheckBox3Click);
    // Closes with mrOk.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(mrOk); });
    // Run after every widget exists, so all of their texts are covered.
    platform::FitTexts(this);
}

void TGraphicOptions::graphiccolorChange()
{
    form_.Graphic->SetColor(graphiccolor->Selected());
}

void TGraphicOptions::graphicbackcolorChange()
{
    const QColor color = graphicbackcolor->Selected();
    // The background colour also goes to LDim's Window role, so the label takes the same colour.
    form_.Graphic->SetBackColor(color);
    QPalette palette = form_.LDim->palette();
    palette.setColor(QPalette::Window, color);
    form_.LDim->setPalette(palette);
}

void TGraphicOptions::linecolorChange()
{
    form_.Series1->SetColor(linecolor->Selected());
}

void TGraphicOptions::ColorBox2Change()
{
    QPalette palette = form_.LDim->palette();
    // The label text colour changes only LDim, not the chart.
    palette.setColor(QPalette::WindowText, ColorBox2->Selected());
    form_.LDim->setPalette(palette);
}

void TGraphicOptions::SetLineWidth(int width)
{
    linewidth->setText(QString::number(width));
    // The label and the series are set together, so the text always matches the drawn width.
    form_.Series1->SetLineWidth(width);
}

void TGraphicOptions::SpinUpClick()
{
    // The width is read back from the label's text.
    const int width = linewidth->text().toInt();
    // Grows only from 9 or less, so 9 becomes 10 and 10 stays 10.
    if (width <= 9)
        SetLineWidth(width + 1);
}

void TGraphicOptions::SpinDownClick()
{
    const int width = linewidth->text().toInt();
    // Shrinks only from 2 or more, so 2 becomes 1 and 1 stays 1.
    if (width >= 2)
        SetLineWidth(width - 1);
}

void TGraphicOptions::CheckBox1Click()
{
    // One box turns marks on or off for both series.
    form_.Series1->SetMarksVisible(CheckBox1->isChecked());
    form_.Series2->SetMarksVisible(CheckBox1->isChecked());
}

void TGraphicOptions::CheckBox2Click()
{
    // The vertical-grid box switches the left axis grid.
    form_.Graphic->LeftAxis().SetGridVisible(CheckBox2->isChecked());
}

void TGraphicOptions::CheckBox3Click()
{
    // The horizontal-grid box switches the bottom axis grid.
    form_.Graphic->BottomAxis().SetGridVisible(CheckBox3->isChecked());
}

}  // namespace quindle
