/*
 * Tests the bitmap import at three levels: the free functions, the TFImpBMP dialog driven
 * directly, and the main window's open command, which runs the dialog modally and adds the
 * imported surface as a new file. The free functions order a dragged selection's corners, turn a
 * drawn line and a distance into a scale, and cut a surface out of a picture. Picture builds the
 * source images in memory, and Values copies a channel's samples so they can be compared after its
 * lock is released. WhenTheDialogRuns must be called before the command that shows the dialog,
 * because its action waits for the modal loop to run.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/AppFixture.h"
#include "app/ImportBitmap.h"
#include "components/ZtEdit.h"
#include "data/ObjectFile.h"
#include "platform/gui/Bitmap.h"
#include "platform/gui/Colors.h"
#include "platform/gui/ScreenFit.h"
#include "support/BmpFiles.h"
#include "support/DialogEntries.h"

using appfixture::MainWindowTest;
using platform::FloatToStr;

namespace {

// A picture whose pixel (x, y) has red x + y, green 7 and blue 9.
std::unique_ptr<platform::TBitmap> Picture(int width, int height)
{
    auto bmp = std::make_unique<platform::TBitmap>();
    bmp->SetPixelFormat(platform::pf24bit);
    bmp->SetSize(width, height);
    // Red wraps modulo 256, so the tests write expected values with the same formula, as (90 + 70)
    // % 256 = 160 further down.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bmp->Canvas()->SetPixels(x, y, platform::RGB((x + y) % 256, 7, 9));
    return bmp;
}

// The samples are copied between Lock and Unlock, so the vector is still valid after the unlock;
// pixel (x, y) sits at index y * Width + x, as in 99 * 2 + 5 for pixel (5, 2).
std::vector<std::int32_t> Values(TSPMData& ch)
{
    ch.Lock();
    std::vector<std::int32_t> v(ch.GetData(), ch.GetData() + ch.SampleCount());
    ch.Unlock();
    return v;
}

// Presses a button of the import dialog once it runs modally.
void WhenTheDialogRuns(std::function<void(TFImpBMP&)> act)
{
    // A zero-delay timer fires only once an event loop turns, which here is the dialog's own modal
    // loop; if the active modal widget is not a TFImpBMP, the action is skipped.
    QTimer::singleShot(0, [act] {
        if (auto* d = qobject_cast<TFImpBMP*>(QApplication::activeModalWidget()))
            act(*d);
    });
}

}  // namespace

TEST(ImportBitmap, SelectionAndCalibrationRules)
{
    // Corners given in any order come back with the smaller coordinates first: (10,10) and (5,20)
    // give left 5, top 10, right 10, bottom 20.
    EXPECT_EQ(NormalizedSelection({10, 10}, {5, 20}), (TRect32{5, 10, 10, 20}));
    double scale = 0;
    // The line from (0,0) to (120,160) is 200 pixels long, a 3-4-5 triangle, and 1000 units over
    // 200 pixels gives 5 per pixel.
    ASSERT_TRUE(CalibrationScale({0, 0}, {120, 160}, 1000, scale));  // a line 200 pixels long
    EXPECT_EQ(scale, 5.0);
    // The scale is set to 3 first, so the checks after a zero-length line and a negative distance
    // prove that a refused calibration leaves it untouched.
    scale = 3;
    EXPECT_FALSE(CalibrationScale({4, 4}, {4, 4}, 1000, scale));
    EXPECT_FALSE(CalibrationScale({0, 0}, {1, 0}, -5, scale));
    EXPECT_EQ(scale, 3.0);
    struct Row { double v; const char* text; };
    // Whole numbers print without a decimal point, large and tiny magnitudes use E with no plus
    // sign or leading zeros, and 1/3 stops at 15 significant digits.
    for (const Row& r : {Row{5, "5"}, Row{0.1, "0.1"}, Row{2.5, "2.5"}, Row{1e20, "1E20"},
                         Row{-3.25e-7, "-3.25E-7"}, Row{1.0 / 3, "0.333333333333333"}})
        EXPECT_EQ(FloatToStr(r.v), r.text);
}

TEST(ImportBitmap, TheSurfaceIsMeasuredBetweenTheCornerPixels)
{
    auto picture = Picture(100, 80);
    // The rectangle covers pixels 0..99 and 0..79 inclusive, yet the surface is 99 × 79: its size
    // counts the steps between the corner pixels. XStep takes 2 and ZScale takes 0.5.
    auto whole = BitmapSurface(*picture, {0, 0, 99, 79}, 2, 3, 0.5, "/x/a.bmp");
    ASSERT_TRUE(whole);
    TSPMData& ch = *whole->Channels[0];
    EXPECT_EQ(ch.Header.Width, 99);
    EXPECT_EQ(ch.Header.Height, 79);
    EXPECT_EQ(ch.Header.XStep, 2.0f);
    EXPECT_EQ(ch.Header.ZScale, 0.5f);
    EXPECT_EQ(whole->Header.Width, 99);
    EXPECT_EQ(whole->ChannelList.at(0).Name, "Topography");
    EXPECT_EQ(whole->ChannelList.at(0).Locate.FormatIndex, ImportedBitmapFormat);
    EXPECT_EQ(ch.SourceFile, "/x/a.bmp");
    EXPECT_EQ(Values(ch)[99 * 2 + 5], 7);  // red of pixel (5, 2)
    EXPECT_TRUE(ch.HasPalette);

    // The selection from (5,10) to (10,20) yields a 5 × 10 surface whose first sample is its
    // top-left pixel, red 5 + 10 = 15.
    auto part = BitmapSurface(*picture, NormalizedSelection({10, 10}, {5, 20}), 1, 1, 1, "a.bmp");
    ASSERT_TRUE(part);
    EXPECT_EQ(part->Channels[0]->Header.Width, 5);
    EXPECT_EQ(part->Channels[0]->Header.Height, 10);
    EXPECT_EQ(Values(*part->Channels[0])[0], 15);  // pixel (5, 10)

    // Each of these selections yields a null result rather than an empty surface.
    EXPECT_FALSE(BitmapSurface(*picture, {5, 5, 5, 30}, 1, 1, 1, "a.bmp"));    // no width
    EXPECT_FALSE(BitmapSurface(*picture, {5, 5, 30, 5}, 1, 1, 1, "a.bmp"));    // no height
    EXPECT_FALSE(BitmapSurface(*picture, {50, 50, 300, 60}, 1, 1, 1, "a.bmp"));  // outside
}

TEST(ImportBitmap, TheDialogSelectsCalibratesAndRefusesBadValues)
{
    platform::MessageRecorder messages;
    TFImpBMP dialog;
    EXPECT_EQ(dialog.windowTitle(), "Import bitmap file");
    // Import stays disabled until a bitmap is set; setting one selects the whole picture, corners
    // 0..39 and 0..29.
    EXPECT_FALSE(dialog.BBImport->isEnabled());
    auto picture = Picture(40, 30);
    dialog.SetBitmap(picture.get());
    EXPECT_TRUE(dialog.BBImport->isEnabled());
    EXPECT_EQ(dialog.GetSelection(), (TRect32{0, 0, 39, 29}));
    dialog.ZtImageBitmapMouseDown(0, 10, 10);
    dialog.ZtImageBitmapMouseMove(5, 20);
    dialog.ZtImageBitmapMouseUp(0);
    dialog.ZtImageBitmapMouseMove(30, 30);  // not dragging any more
    EXPECT_EQ(dialog.GetSelection(), (TRect32{5, 10, 10, 20}));

    // In calibrating mode a drag draws the calibration line rather than the selection. A 200-pixel
    // line giving 5 implies a starting distance of 1000; X and Y take the same scale, and Z keeps
    // 1.
    dialog.sbCalibrate->click();
    dialog.ZtImageBitmapMouseDown(0, 0, 0);
    dialog.ZtImageBitmapMouseMove(0, 200);
    EXPECT_EQ(dialog.ScaleX, 5.0);
    EXPECT_EQ(dialog.ScaleY, 5.0);
    EXPECT_EQ(dialog.ScaleZ, 1.0);
    EXPECT_EQ(dialog.zteScaleX->Text(), "5");
    EXPECT_EQ(dialog.GetSelection(), (TRect32{5, 10, 10, 20}));  // calibrating leaves the selection
    // Entering a new distance recomputes the scale over the same line: 2000 / 200 = 10.
    dialog.zteDistance->SetText("2000");
    dialog.zteDistanceEnterValue();
    EXPECT_EQ(dialog.ScaleX, 10.0);

    // Text that is not a number raises exactly one message and puts the last good value back, both
    // in the box and in the field.
    dialog.zteScaleZ->SetText("abc");
    dialog.zteScaleZEnterValue();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Value error!"});
    EXPECT_EQ(dialog.zteScaleZ->Text(), "1");
    EXPECT_EQ(dialog.ScaleZ, 1.0);
}

// Enter in any box enters its value and selects the text; it never reaches the dialog's
// default button, so the dialog stays open.
TEST(ImportBitmap, EnterInEachBoxStoresItsValueAndKeepsTheDialogOpen)
{
    platform::MessageRecorder messages;
    TFImpBMP dialog;
    auto picture = Picture(40, 30);
    dialog.SetBitmap(picture.get());
    dialog.show();
    ASSERT_TRUE(dialog.BBImport->isDefault()); // what Enter would press if it got through
    const struct {
        TZtEdit* Box;
        const char* Typed;
        std::function<double()> Field;
        double Value;
    } cases[] = {
        {dialog.zteScaleX, "2.5", [&] { return dialog.ScaleX; }, 2.5},
        {dialog.zteScaleY, "0.25", [&] { return dialog.ScaleY; }, 0.25},
        {dialog.zteScaleZ, "3e2", [&] { return dialog.ScaleZ; }, 300},
        {dialog.zteDistance, "2000", [&] { return double(dialog.Distance); }, 2000},
    };
    // Each box has its whole text selected before typing, so the typed text replaces the old
    // value; after Return the field must hold the parsed value and the dialog must stay visible
    // with result 0.
    for (const auto& c : cases) {
        c.Box->selectAll();
        QTest::keyClicks(c.Box, c.Typed);
        QTest::keyClick(c.Box, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible()) << c.Typed;
        EXPECT_EQ(dialog.result(), 0) << c.Typed;
        EXPECT_EQ(c.Field(), c.Value);
        EXPECT_EQ(c.Box->selectedText(), c.Box->Text());
    }
    EXPECT_TRUE(messages.Texts().empty());
}

// The pointer may leave the picture while the selection is dragged: the corners stay on
// its pixels.
TEST(ImportBitmap, DraggingPastThePicturesEdgeKeepsTheSelectionInside)
{
    TFImpBMP dialog;
    auto picture = Picture(40, 30);
    dialog.SetBitmap(picture.get());
    // Each drag is held to pixels 0..39 and 0..29: from (10,10) to (500,-30) gives right 39 and
    // top 0, and a drag begun outside at (45,-1) and ending at (-7,31) covers the whole picture.
    const struct {
        platform::TPoint Down;
        platform::TPoint Move;
        TRect32 Selection;
    } drags[] = {
        {{10, 10}, {500, -30}, {10, 0, 39, 10}},
        {{-5, 50}, {20, 5}, {0, 5, 20, 29}},
        {{39, 29}, {40, 30}, {39, 29, 39, 29}},
        {{45, -1}, {-7, 31}, {0, 0, 39, 29}},
    };
    for (const auto& d : drags) {
        dialog.ZtImageBitmapMouseDown(0, d.Down.x, d.Down.y);
        dialog.ZtImageBitmapMouseMove(d.Move.x, d.Move.y);
        dialog.ZtImageBitmapMouseUp(0);
        EXPECT_EQ(dialog.GetSelection(), d.Selection) << d.Move.x << "," << d.Move.y;
    }
}

TEST_F(MainWindowTest, ASelectionDraggedPastTheEdgeImportsUpToTheEdge)
{
    auto picture = Picture(100, 80);
    ASSERT_TRUE(picture->SaveToFile(dir.File("a.bmp")));
    dialogs.Choose(dir.File("a.bmp"), testsupport::OpenEntryFor(".bmp"));
    // The drag from (90,70) past the 100 × 80 edge stops at the corner (99,79), giving a 9 × 9
    // surface whose first sample is pixel (90,70).
    WhenTheDialogRuns([](TFImpBMP& d) {
        d.ZtImageBitmapMouseDown(0, 90, 70);
        d.ZtImageBitmapMouseMove(300, 250);
        d.BBImport->click();
    });
    main->OpenClick();
    EXPECT_TRUE(messages.Texts().empty());
    ASSERT_NE(main->CurrentFile, nullptr);
    TObjectSPM* step = main->CurrentStep();
    step->SurfaceData->Acquire();
    EXPECT_EQ(step->SurfaceData->Channels[0]->Header.Width, 9);
    EXPECT_EQ(step->SurfaceData->Channels[0]->Header.Height, 9);
    EXPECT_EQ(Values(*step->SurfaceData->Channels[0])[0], (90 + 70) % 256); // pixel (90, 70)
    step->SurfaceData->Release();
}

TEST_F(MainWindowTest, ImportsABitmapAsANewFile)
{
    auto picture = Picture(100, 80);
    ASSERT_TRUE(picture->SaveToFile(dir.File("a.bmp")));
    dialogs.Choose(dir.File("a.bmp"), testsupport::OpenEntryFor(".bmp"));
    WhenTheDialogRuns([](TFImpBMP& d) { d.BBImport->click(); });
    main->OpenClick();
    ASSERT_NE(main->CurrentFile, nullptr);
    EXPECT_EQ(main->cbObjectFile->itemText(0), "a.bmp");
    EXPECT_EQ(main->cbObjectStep->itemText(0), "1. Load");
    TObjectSPM* step = main->CurrentStep();
    EXPECT_EQ(step->FileName, dir.File("a.bmp"));
    step->SurfaceData->Acquire();
    EXPECT_EQ(step->SurfaceData->Channels[0]->Header.Width, 99);
    EXPECT_EQ(step->SurfaceData->Channels[0]->Header.Height, 79);
    step->SurfaceData->Release();
    // The profile segment spans the 99 × 79 surface by its last sample indices, 98 and 78.
    EXPECT_EQ(step->ProfileSegment, (TRect32{0, 0, 98, 78}));
    EXPECT_TRUE(main->Save->isEnabled());
    EXPECT_TRUE(messages.Texts().empty());
}

TEST_F(MainWindowTest, ACancelledOrFailedImportAddsNothing)
{
    auto picture = Picture(20, 20);
    ASSERT_TRUE(picture->SaveToFile(dir.File("b.bmp")));
    // Five bytes that begin with the BM signature but are far too short to hold a bitmap; opened
    // through the all-files entry, they end in a plain error message.
    testsupport::WriteBytes(dir.File("bad.bmp"), {'B', 'M', 1, 2, 3});
    dialogs.Choose(dir.File("b.bmp"), testsupport::OpenEntryFor(".bmp"));
    // Cancel adds no file and raises no message; a selection of no width adds no file either but
    // raises exactly one message, whose text is not checked.
    WhenTheDialogRuns([](TFImpBMP& d) { d.BBCancel->click(); });
    main->OpenClick();
    EXPECT_EQ(main->cbObjectFile->count(), 0);
    dialogs.Choose(dir.File("b.bmp"), testsupport::OpenEntryFor(".bmp"));
    WhenTheDialogRuns([](TFImpBMP& d) {
        d.ZtImageBitmapMouseDown(0, 3, 3);
        d.ZtImageBitmapMouseMove(3, 9);  // a selection of no width
        d.BBImport->click();
    });
    main->OpenClick();
    EXPECT_EQ(main->cbObjectFile->count(), 0);
    ASSERT_EQ(messages.Count(), 1u);
    messages.Clear();
    dialogs.Choose(dir.File("bad.bmp"), AllSupportedFilesIndex());
    main->OpenClick();
    EXPECT_EQ(messages.Texts(), std::vector<std::string>{"Error!"});
    EXPECT_EQ(main->cbObjectFile->count(), 0);
}

TEST_F(MainWindowTest, TheDialogOfAHugeDeclaredBitmapOpensInsideTheScreen)
{
    platform::TScreenFit fit; // as the program keeps it
    // A file of a few bytes that declares 3000 × 2500 pixels (an RLE stream that ends at once).
    const bmpfiles::Spec huge{.Width = 3000, .Height = 2500, .Bits = 8, .Compression = 1,
                              .Palette = {0xFF0000}, .Pixels = {0, 1}, .ColoursUsed = 1};
    testsupport::WriteBytes(dir.File("huge.bmp"), bmpfiles::Build(huge));
    dialogs.Choose(dir.File("huge.bmp"), testsupport::OpenEntryFor(".bmp"));
    QRect area, frame, import, cancel;
    int scrollX = 0, scrollY = 0;
    WhenTheDialogRuns([&](TFImpBMP& d) {
        area = d.screen()->availableGeometry();
        frame = d.frameGeometry();
        import = QRect(d.BBImport->mapToGlobal(QPoint(0, 0)), d.BBImport->size());
        cancel = QRect(d.BBCancel->mapToGlobal(QPoint(0, 0)), d.BBCancel->size());
        scrollX = d.ScrollBitmap->horizontalScrollBar()->maximum();
        scrollY = d.ScrollBitmap->verticalScrollBar()->maximum();
        // The geometry is read while the dialog still runs, before Import ends it.
        QTest::mouseClick(d.BBImport, Qt::LeftButton);
    });
    main->OpenClick();
    // An empty area would make every containment check below meaningless, so it is asserted first.
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(area.contains(frame));
    EXPECT_TRUE(area.contains(import));
    EXPECT_TRUE(area.contains(cancel));
    // The picture scrolls to its far corner.
    EXPECT_GT(scrollX, 3000 - area.width());
    EXPECT_GT(scrollY, 2500 - area.height());
    ASSERT_NE(main->CurrentFile, nullptr);
    TObjectSPM* step = main->CurrentStep();
    step->SurfaceData->Acquire();
    // The declared 3000 × 2500 pixels give a 2999 × 2499 surface, one fewer each way, even though
    // the file holds almost no pixel data.
    EXPECT_EQ(step->SurfaceData->Channels[0]->Header.Width, 2999);
    EXPECT_EQ(step->SurfaceData->Channels[0]->Header.Height, 2499);
    step->SurfaceData->Release();
}
