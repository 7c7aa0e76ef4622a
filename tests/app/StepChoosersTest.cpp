// The "File:" and "Step:" choosers as a user reads and uses them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QStringList>
#include <QTest>

#include "app/AppFixture.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"

namespace {

// A paint device that keeps the texts painted on it, in order: what a widget rendered on it
// shows a reader.
class TPaintedTexts final : public QPaintDevice {
public:
    QStringList Texts;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 4000;
        case PdmHeight:
            return 400;
        case PdmWidthMM:
            return 1000;
        case PdmHeightMM:
            return 100;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return 32; // colours and depth
        }
    }

private:
    class TEngine final : public QPaintEngine {
    public:
        explicit TEngine(QStringList& texts) : texts_(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        // Everything but the texts is left undrawn (Qt's defaults of the shapes call each other).
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts_ << item.text(); }
        Type type() const override { return User; }

    private:
        QStringList& texts_;
    };
    mutable TEngine engine_{Texts};
};

QStringList PaintedTexts(QWidget& widget)
{
    TPaintedTexts device;
    widget.render(&device);
    return device.Texts;
}

class StepChoosersTest : public appfixture::MainWindowTest {};

} // namespace

// A step whose name is longer than the chooser has room for shows its beginning cut short
// with "…"; the entry keeps the whole name, and choosing it with the keys makes that step
// current, as choosing the first one again does. A file's long name with its comment is cut
// short in the same way.
TEST_F(StepChoosersTest, TheChoosersCutALongNameShortWithAnEllipsis)
{
    const std::string comment = "forward topography of the calibration grating, second scan";
    dialogs.Choose(appfixture::WriteScan(dir, "scan.spm", 1, comment.c_str()), 1);
    main->OpenClick();
    ASSERT_TRUE(main->CurrentFile);
    const QString fileName = QString::fromStdString("scan.spm - " + comment);
    ASSERT_EQ(main->cbObjectFile->currentText(), fileName);
    const QStringList fileShown = PaintedTexts(*main->cbObjectFile);
    ASSERT_EQ(fileShown.size(), 1);
    EXPECT_TRUE(fileShown[0].endsWith(QChar(0x2026))) << fileShown[0].toStdString();
    EXPECT_TRUE(fileName.startsWith(fileShown[0].chopped(1))) << fileShown[0].toStdString();

    TObjectFile& file = *main->CurrentFile;
    const std::string name =
        "Flattening by a paraboloid of the forward topography, then the backward one";
    file.CurrentStep->SurfaceData->Acquire();
    TObjectSPM* longer = file.AddStep(name);
    ASSERT_TRUE(longer);
    longer->SurfaceData->Release();
    file.Steps[0].Step->SurfaceData->Release();
    QComboBox* chooser = main->cbObjectStep;
    ASSERT_EQ(appfixture::Items(chooser), (std::vector<std::string>{"1. Load", "2. " + name}));

    // Chosen with the keys, the step is current and its name is shown cut short.
    chooser->setFocus();
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_EQ(main->CurrentStep(), longer);
    EXPECT_EQ(chooser->currentText().toStdString(), "2. " + name);
    const QStringList shown = PaintedTexts(*chooser);
    ASSERT_EQ(shown.size(), 1);
    // The name's beginning, as much of it as the field holds, and "…".
    EXPECT_TRUE(shown[0].endsWith(QChar(0x2026))) << shown[0].toStdString();
    EXPECT_TRUE(QString::fromStdString("2. " + name).startsWith(shown[0].chopped(1)))
        << shown[0].toStdString();
    EXPECT_GT(shown[0].size(), 6) << shown[0].toStdString();
    EXPECT_LT(chooser->fontMetrics().horizontalAdvance(shown[0]), chooser->width());

    // A short name is shown whole; the long one is chosen again.
    QTest::keyClick(chooser, Qt::Key_Up);
    EXPECT_EQ(main->CurrentStep(), file.Steps[0].Step.get());
    EXPECT_EQ(PaintedTexts(*chooser), QStringList{"1. Load"});
    QTest::keyClick(chooser, Qt::Key_Down);
    EXPECT_EQ(main->CurrentStep(), longer);
}
