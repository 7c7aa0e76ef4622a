// Room for the texts of a form: a framed panel laid out by a layout, at a width the form fixed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/gui/FitTexts.h"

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
