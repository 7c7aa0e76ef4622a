// The OpenGL panel with a real context: its events, fonts, text, saving and swapping.

#include <gtest/gtest.h>

#include <QFile>
#include <QOpenGLContext>
#include <QPrinter>
#include <string>

#include <GL/gl.h>

#include "components/OpenGLPanel.h"
#include "components/ZtOpenGL.h"
#include "gl/GLSupport.h"
#include "platform/core/Messages.h"
#include "platform/gui/Bitmap.h"
#include "support/ScaledPictures.h"
#include "support/TestSupport.h"

namespace {

//! A panel of 160 × 120 that clears to `clear` and then runs `draw` in a pixel projection
//! (x right, y down).
struct PaintedPanel {
    // Sizes the panel before it is shown, so the first paint already sees 160 × 120; the
    // orthographic box maps one unit to one pixel with y growing downwards, so glRecti(0, 0, 40,
    // 20) fills the top-left 40 × 20 pixels.
    PaintedPanel()
    {
        panel.resize(160, 120);
        // The handler captures this, so a PaintedPanel must stay where it was built and is never
        // copied or moved.
        panel.OnPaint = [this](TOpenGLPanel*) {
            ++paints;
            contextInPaint = QOpenGLContext::currentContext() == panel.Context();
            // The clear colour is read at every paint, so setting `clear` takes effect at the next
            // paint; qRgb(200, 30, 60), for example, clears to about 0.78, 0.12, 0.24.
            glClearColor(qRed(clear) / 255.0f, qGreen(clear) / 255.0f, qBlue(clear) / 255.0f, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            glMatrixMode(GL_PROJECTION);
            glLoadIdentity();
            glOrtho(0, 160, 120, 0, -100, 100);
            glMatrixMode(GL_MODELVIEW);
            glLoadIdentity();
            // With no `draw`, the picture is the clear colour alone.
            if (draw)
                draw();
        };
    }
    // Declared before the panel, so it is built first and destroyed last, and records every
    // message box the panel raises during its whole life.
    platform::MessageRecorder messages;
    TOpenGLPanel panel;
    QRgb clear = qRgb(255, 255, 255);
    std::function<void()> draw;
    int paints = 0;
    // Set at each paint; it ends up telling whether the last paint ran with the panel's own
    // context current.
    bool contextInPaint = false;
};

}  // namespace

TEST(OpenGLPanelGL, InitRunsOnceWithBothFontsAndEventsRunWithTheContext)
{
    SKIP_WITHOUT_OPENGL();
    PaintedPanel p;
    int inits = 0, resizes = 0;
    std::string order;
    bool fontsAtInit = false, contextAtResize = false;
    // Set before the panel is shown, while the 2-D font is switched on only in OnPreInit, so a
    // font built at init proves that settings made there are still read.
    p.panel.Font3D_Enabled = true;
    // The owner's last word before the context: what it sets there holds.
    p.panel.OnPreInit = [&](TOpenGLPanel* sender) {
        order += "p";
        sender->Font2D_Enabled = true;
    };
    p.panel.OnInit = [&](TOpenGLPanel* sender) {
        order += "i";
        ++inits;
        fontsAtInit = sender->Font3D() && sender->Font2D() &&
                      QOpenGLContext::currentContext() == sender->Context();
    };
    p.panel.OnResize = [&](TOpenGLPanel* sender) {
        ++resizes;
        contextAtResize = QOpenGLContext::currentContext() == sender->Context();
    };
    ASSERT_TRUE(gltest::ShowAndWait(p.panel));
    // The resize after the context exists must reach OnResize and must not run OnInit again; the
    // explicit Paint must not run it either.
    p.panel.resize(200, 150);
    QApplication::processEvents();
    p.panel.Paint();
    EXPECT_EQ(inits, 1);
    // Exactly "pi": pre-init once, then init once, with nothing repeated by the resize or the
    // paint.
    EXPECT_EQ(order, "pi");
    EXPECT_TRUE(fontsAtInit);
    EXPECT_GE(resizes, 1);
    EXPECT_TRUE(contextAtResize);
    EXPECT_GE(p.paints, 1);
    EXPECT_TRUE(p.contextInPaint);
    EXPECT_TRUE(p.panel.DoubleBuffered());
    EXPECT_GE(p.panel.Descriptor().cDepthBits, 24);  // 32 asked; 24 or more is taken
    EXPECT_TRUE(p.messages.Texts().empty());
    // The fonts' metrics are the face's: digits advance, and a text is as wide as its parts.
    double one[3] = {}, two[3] = {};
    // The three values are the text's width, height and depth in font units.
    p.panel.Get3DTextSize("1", one);
    p.panel.Get3DTextSize("11", two);
    EXPECT_GT(one[0], 0.1);
    EXPECT_LT(one[0], 1.0);
    EXPECT_NEAR(one[2], 0.1, 1e-6);
    // The metrics table starts at character 32, so '1' is at index '1' − 32; a second "1" adds
    // exactly its advance.
    EXPECT_NEAR(two[0], one[0] + p.panel.Font3D()->Metrics['1' - 32].gmfCellIncX, 1e-6);
}

// Both fonts are switched on, yet with no OnInit handler the context is made and no font is built.
TEST(OpenGLPanelGL, WithoutOnInitNoFontIsBuilt)
{
    SKIP_WITHOUT_OPENGL();
    PaintedPanel p;
    p.panel.Font3D_Enabled = p.panel.Font2D_Enabled = true;
    ASSERT_TRUE(gltest::ShowAndWait(p.panel));
    EXPECT_TRUE(p.panel.HasContext());
    EXPECT_EQ(p.panel.Font3D(), nullptr);
    EXPECT_EQ(p.panel.Font2D(), nullptr);
}

TEST(OpenGLPanelGL, TextChangesPixelsOnlyWhenItsCharactersAreInTheFont)
{
    SKIP_WITHOUT_OPENGL();
    const struct {
        int glyphs;
        bool drawn;
    } cases[] = {{150, true}, {96, false}};  // "µ" is 0xB5: within 32 + 150 − 1 only
    for (const auto& c : cases) {
        PaintedPanel p;
        p.panel.Font2D_Enabled = p.panel.Font3D_Enabled = true;
        // With 96 glyphs the expected counts are zero, so a text holding any character outside the
        // font draws nothing at all, the digit and the space included.
        p.panel.Font2D_NumGylph = p.panel.Font3D_NumGylph = c.glyphs;
        p.panel.Font2D_Type = TGLFont{"DejaVu Sans", -12, false, false, RUSSIAN_CHARSET};
        // An empty OnInit is enough to have the fonts built; see the test above.
        p.panel.OnInit = [](TOpenGLPanel*) {};
        p.draw = [&p] {
            glColor3f(0, 0, 0);
            glRasterPos2i(10, 30);
            p.panel.Draw2DText("1 \xB5m");
            // 3-D text 40 pixels high, facing the viewer.
            glTranslatef(10, 100, 0);
            // The negative y scale undoes the downward y of the projection, so the glyphs stand
            // upright with their baseline at y 100.
            glScalef(40, -40, 1);
            p.panel.Draw3DText("2 \xB5m");
        };
        ASSERT_TRUE(gltest::ShowAndWait(p.panel));
        const QImage picture = gltest::Capture(p.panel);
        // The 2-D text sits on raster row 30, inside the top 40 rows; the 3-D text rises 40 pixels
        // from row 100, inside rows 50 to 119.
        const int text2D = gltest::CountOtherThan(picture.copy(0, 0, 160, 40), qRgb(255, 255, 255));
        const int text3D = gltest::CountOtherThan(picture.copy(0, 50, 160, 70), qRgb(255, 255, 255));
        if (c.drawn) {
            EXPECT_GT(text2D, 10) << c.glyphs;
            EXPECT_GT(text3D, 100) << c.glyphs;
        } else {
            EXPECT_EQ(text2D, 0) << c.glyphs;
            EXPECT_EQ(text3D, 0) << c.glyphs;
        }
    }
}

TEST(OpenGLPanelGL, SavedPictureHasThePanelsSizeAndPicture)
{
    SKIP_WITHOUT_OPENGL();
    testsupport::ScratchDir dir;
    PaintedPanel p;
    p.clear = qRgb(200, 30, 60);
    p.draw = [] {
        glColor3f(0, 0, 1);
        glRecti(0, 0, 40, 20);  // the top-left corner
    };
    ASSERT_TRUE(gltest::ShowAndWait(p.panel));
    ASSERT_TRUE(p.panel.SaveOpenGLPanelToFile(dir.File("panel.bmp")));
    platform::TBitmap saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.File("panel.bmp")));
    EXPECT_EQ(saved.Width(), 160);
    EXPECT_EQ(saved.Height(), 120);
    const QImage image = saved.Image().convertToFormat(QImage::Format_RGB32);
    // Only the colour bits are compared; the alpha byte is masked off.
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, qRgb(0, 0, 255) & 0xFFFFFFu);
    EXPECT_EQ(image.pixel(100, 100) & 0xFFFFFF, qRgb(200, 30, 60) & 0xFFFFFFu);
    // A file that cannot be written is answered with false.
    EXPECT_FALSE(p.panel.SaveOpenGLPanelToFile(dir.File("no/such/folder.bmp")));
}

TEST(OpenGLPanelGL, ManualSwapShowsOnlyWhatTheOwnerSwaps)
{
    SKIP_WITHOUT_OPENGL();
    PaintedPanel p;
    p.panel.GLSwapBuffers = Manual;
    p.clear = qRgb(0, 255, 0);
    ASSERT_TRUE(gltest::ShowAndWait(p.panel));
    EXPECT_GE(p.paints, 1);
    EXPECT_NE(gltest::Capture(p.panel).pixel(80, 60) & 0xFFFFFF, 0x00FF00u);  // painted, never swapped
    p.panel.SwapBuffers();
    QApplication::processEvents();
    EXPECT_EQ(gltest::Capture(p.panel).pixel(80, 60) & 0xFFFFFF, 0x00FF00u);
    p.clear = qRgb(0, 0, 255);
    // This paint draws blue into the back buffer only; the screen keeps the green front buffer
    // until the next SwapBuffers.
    p.panel.Paint();
    EXPECT_EQ(gltest::Capture(p.panel).pixel(80, 60) & 0xFFFFFF, 0x00FF00u);
    p.panel.SwapBuffers();
    QApplication::processEvents();
    EXPECT_EQ(gltest::Capture(p.panel).pixel(80, 60) & 0xFFFFFF, 0x0000FFu);

    // Auto swaps at every paint.
    PaintedPanel a;
    a.clear = qRgb(0, 255, 0);
    ASSERT_TRUE(gltest::ShowAndWait(a.panel));
    EXPECT_EQ(gltest::Capture(a.panel).pixel(80, 60) & 0xFFFFFF, 0x00FF00u);
}

TEST(OpenGLPanelGL, ExtensionsAndFontListsBelongToTheirContext)
{
    SKIP_WITHOUT_OPENGL();
    PaintedPanel p;
    ASSERT_TRUE(gltest::ShowAndWait(p.panel));
    ASSERT_TRUE(p.panel.MakeOpenGLPanelCurrent());
    EXPECT_TRUE(p.panel.QueryOpenGLExtention("GL_ARB_multitexture"));
    // A prefix of a real extension name is rejected, so names are matched whole.
    EXPECT_FALSE(p.panel.QueryOpenGLExtention("GL_ARB_multi"));
    TGLFont face;
    // Lists for 96 characters starting at character 32, built in the panel's current context.
    std::unique_ptr<OpenGLFont2D> font = p.panel.Create2DFont(&face, 32, 96);
    ASSERT_TRUE(font);
    // Kept after the font goes, to ask later whether the list still exists.
    const GLuint base = font->Base;
    EXPECT_TRUE(glIsList(base));

    // Deleted while another context is current: the lists go in their own context, and the
    // other context stays current.
    TZtOpenGL other;
    // A size is given first so the second widget can make a context of its own.
    other.Resize(8, 8);
    ASSERT_TRUE(other.MakeOpenGLCurrent());
    font.reset();
    EXPECT_EQ(QOpenGLContext::currentContext(), other.Context());
    other.MakeOpenGLNotCurrent();
    ASSERT_TRUE(p.panel.MakeOpenGLPanelCurrent());
    // Asked in the panel's own context, since display lists belong to the context that made them.
    EXPECT_FALSE(glIsList(base));
    p.panel.MakeOpenGLPanelNotCurrent();
}

TEST(OpenGLPanelGL, PrintsItsPictureToThePrinter)
{
    SKIP_WITHOUT_OPENGL();
    PaintedPanel p;
    p.clear = qRgb(0, 0, 255);
    ASSERT_TRUE(gltest::ShowAndWait(p.panel));
    testsupport::ScratchDir dir;
    const std::string path = dir.File("panel.pdf");
    // Written to a PDF file, so the test needs no printer.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    ASSERT_TRUE(p.panel.PrintOpenGLPanel(&printer));
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_TRUE(bytes.contains("/Image"));  // the panel's picture, not an empty page
    EXPECT_TRUE(p.messages.Texts().empty());
}

// Also run at QT_SCALE_FACTOR=1.5 (gl_tests_AtScale1.5): the framebuffer then holds more
// pixels than the panel has, and the picture still shows all of it at the panel's size.
TEST(OpenGLPanelGL, SavedPictureShowsTheWholeViewAtAnyScale)
{
    SKIP_WITHOUT_OPENGL();
    testsupport::ScratchDir dir;
    PaintedPanel p;
    p.clear = qRgb(200, 30, 60);
    p.draw = [] {
        glColor3f(0, 0, 1);
        glRecti(0, 0, 40, 30);  // the top-left corner
        glColor3f(0, 1, 0);
        glRecti(120, 90, 160, 120);  // the bottom-right corner
    };
    ASSERT_TRUE(gltest::ShowAndWait(p.panel));
    // The scale the process started with, 1 normally and 1.5 in the scaled run.
    EXPECT_DOUBLE_EQ(p.panel.devicePixelRatioF(), testsupport::StartScaleFactor());
    ASSERT_TRUE(p.panel.SaveOpenGLPanelToFile(dir.File("panel.bmp")));
    platform::TBitmap saved;
    ASSERT_TRUE(saved.LoadFromFile(dir.File("panel.bmp")));
    // The saved size is the panel's size in widget units, not the framebuffer's; at 1.5 the
    // framebuffer is 240 × 180 and is brought down to 160 × 120.
    ASSERT_EQ(QSize(saved.Width(), saved.Height()), QSize(160, 120));
    const QImage image = saved.Image().convertToFormat(QImage::Format_RGB32);
    struct Spot {
        QPoint at;
        QRgb colour;
    };
    // The inner corners of both rectangles, at (35, 25) and (125, 95), are checked as well, so a
    // picture cropped or shifted instead of scaled fails.
    for (const Spot& s : {Spot{{5, 5}, qRgb(0, 0, 255)}, Spot{{35, 25}, qRgb(0, 0, 255)},
                          Spot{{80, 60}, qRgb(200, 30, 60)}, Spot{{125, 95}, qRgb(0, 255, 0)},
                          Spot{{155, 115}, qRgb(0, 255, 0)}})
        EXPECT_EQ(image.pixel(s.at) & 0xFFFFFF, s.colour & 0xFFFFFF) << s.at.x() << "," << s.at.y();
    // A mean channel difference under 8 allows for the smoothing of the scaling while still
    // matching what the screen shows.
    EXPECT_LT(testsupport::MeanDifference(image, gltest::Shown(p.panel)), 8);
}
