// Room for the texts of a form: a framed panel laid out by a layout, at a width the form fixed;
// a tab control's page of controls at fixed places; a change of font back to the design's.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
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

// A form fitted at a large font and then given back a font at which its design holds returns
// to its designed size and places; the controls that shared a row or a column still do at the
// large font.
TEST(FitTexts, AFontChangeBackFitsFromTheDesignedPlacesAgain)
{
    QFont small = QApplication::font();
    small.setPixelSize(9);
    QFont large = small;
    large.setPixelSize(24);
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

// A tab control's page of controls at fixed places that grows at a large font takes that room
// in the tab control and in the form around it, so that the page shown holds all its
// controls; back at a font at which its design holds, the page asks for no room of its own.
TEST(FitTexts, ATabPageThatGrowsTakesItsRoomInTheTabControl)
{
    QFont small = QApplication::font();
    small.setPixelSize(9);
    QFont large = small;
    large.setPixelSize(24);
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
