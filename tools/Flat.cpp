/*
 * Runs the Flattening menu's methods on a channel's height matrix. Flatten locks the channel and
 * then takes one of two paths. For a line method it applies the per-line fit directly. For a
 * whole-channel model it fits the surface, opens TFlatteningForm bound by reference to the fitted
 * factors, and subtracts the resulting quadric only when the user presses OK. The dialog edits the
 * caller's factors in place: every text that parses is written straight into the factor named by
 * the box's Tag. The three-factor form backs its hidden D, E and F boxes with private storage.
 */
#include "tools/Flat.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <algorithm>

#include "data/Spmdata.h"
#include "platform/core/Messages.h"
#include "platform/gui/ModalDialogs.h"
#include "platform/gui/Numbers.h"
#include "processing/Flattening.h"
#include "platform/gui/FitTexts.h"

using processing::TSurfaceModel;

namespace {

//! A factor in the boxes: fixed notation with two decimals after rounding to three
//! significant digits.
QString FactorText(long double value)
{
    return QString::fromStdString(platform::FloatToStrF(double(value), platform::ffFixed, 3, 2));
}

//! Fits a whole-channel model, lets the dialog confirm or change the factors and subtracts
//! the background on OK.
bool FlattenWithDialog(std::int32_t* values, int width, int height, const TFlatteningMethod& method)
{
    // The fit runs on the untouched matrix and the dialog only changes f, so a cancelled dialog
    // leaves the values as they were.
    processing::TFactors f = processing::FitSurface(method.Model, values, width, height);
    bool ok = false;
    // Factors selects the constructor: six binds A to F, and any other count binds only A to C.
    if (method.Factors == 6) {
        TFlatteningForm form(nullptr, f.A, f.B, f.C, f.D, f.E, f.F, method.ModelText);
        ok = platform::ExecModal(form) == QDialog::Accepted;
    } else {
        TFlatteningForm form(nullptr, f.A, f.B, f.C, method.ModelText);
        ok = platform::ExecModal(form) == QDialog::Accepted;
    }
    // The quadric is built from f after the dialog closes, so any factors the user changed are the
    // ones subtracted.
    if (ok)
        processing::SubtractQuadric(processing::QuadricOf(method.Model, f), values, width, height);
    return ok;
}

// Line rows carry a Lines function, an empty Model and zero factors. Model rows leave Lines null,
// which is how Flatten tells the two kinds apart.
const TFlatteningMethod Methods[] = {
    {"FlatteningXItem", "Line on &X-direction", "Flattening line on X direction for ",
     processing::FlattenLinesX, {}, nullptr, 0},
    {"FlatteningYItem", "Line on &Y-direction", "Flattening line on Y direction for ",
     processing::FlattenLinesY, {}, nullptr, 0},
    {"FlatteningPlaneItem", "&Plane", "Flattening plane for ", nullptr, TSurfaceModel::Plane,
     "Z = Ax + By + C", 3},
    {"FlatteningParabolaX", "Para&bola on X", "Flattening parabola on X for ", nullptr,
     TSurfaceModel::ParabolaX, "Z = Axx + Bx + C", 3},
    {"FlatteningParabolaYItem", "Parab&ola on Y", "Flattening parabola on Y for ", nullptr,
     TSurfaceModel::ParabolaY, "Z = Ayy + By + C", 3},
    {"FlatteningParaboloidItem", "Paraboloi&d", "Flattening paraboloid for ", nullptr,
     TSurfaceModel::Paraboloid, "Z = Axx+Byy+Cx+Dy+Exy+F", 6},
};

}  // namespace

std::span<const TFlatteningMethod> FlatteningMethods() { return Methods; }

bool Flatten(TSPMData& channel, const TFlatteningMethod& method)
{
    // The lock is held across the whole run, including the modal dialog, and is released on every
    // path before returning.
    channel.Lock();
    std::int32_t* values = channel.GetData();
    const int width = channel.Header.Width, height = channel.Header.Height;
    bool flattened = false;
    // A null matrix skips both branches, so Flatten returns false.
    if (values && method.Lines) {
        method.Lines(values, width, height, 0u);
        flattened = true;
    } else if (values) {
        flattened = FlattenWithDialog(values, width, height, method);
    }
    channel.Unlock();
    return flattened;
}

// ---------------------------------------------------------------------------------
// The dialog

TFlatteningForm::TFlatteningForm(QWidget* owner, long double& A, long double& B, long double& C,
                                 const std::string& method)
    : QDialog(owner)
{
    // The three-factor form points the last three slots at unused_, so Build can treat all six
    // boxes alike. Edits to those hidden boxes never reach the caller.
    factors_[0] = &A;
    factors_[1] = &B;
    factors_[2] = &C;
    for (int i = 0; i < 3; ++i)
        factors_[3 + i] = &unused_[i];
    Build(method, 3);
    platform::FitTexts(this);
}

TFlatteningForm::TFlatteningForm(QWidget* owner, long double& A, long double& B, long double& C,
                                 long double& D, long double& E, long double& F,
                                 const std::string& method)
    : QDialog(owner)
{
    long double* all[6] = {&A, &B, &C, &D, &E, &F};
    for (int i = 0; i < 6; ++i)
        factors_[i] = all[i];
    Build(method, 6);
    platform::FitTexts(this);
}

void TFlatteningForm::Build(const std::string& method, int factors)
{
    setObjectName("FlatteningForm");
    setWindowTitle("Flatten out");
    // A dialog border without border icons: it ends only with OK, Cancel or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // A caption takes the room up to the next control beside or below it, its text at the top.
    auto label = [this](const char* name, const char* text, QRect room) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setObjectName(name);
        l->setGeometry(room);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    const int width = 170;
    Label1 = label("Label1", "Flatten method:", QRect(8, 4, width - 16, 16));
    lbFlatMethod = new QLabel(QString::fromUtf8(method.c_str()), this);
    lbFlatMethod->setObjectName("lbFlatMethod");
    lbFlatMethod->setGeometry(8, 20, width - 16, 16);
    QPalette red = lbFlatMethod->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lbFlatMethod->setPalette(red);
    Label2 = label("Label2", "Factors:", QRect(8, 38, width - 16, 18));

    // One row a factor, the buttons below the last shown row (the hidden rows D, E and F of
    // the three-factor dialog take no room). The tab order still runs A, B, C, the buttons,
    // then D, E and F.
    const int shownRows = factors == 6 ? 6 : 3;
    int rowY[6];
    for (int i = 0; i < 6; ++i)
        rowY[i] = 56 + 21 * std::min(i, shownRows - 1);
    const char* letters[6] = {"A:", "B:", "C:", "D:", "E:", "F:"};
    QLabel** labels[6] = {&Label3, &Label4, &Label5, &Label6, &Label7, &Label8};
    QLineEdit** boxes[6] = {&edFactorA, &edFactorB, &edFactorC, &edFactorD, &edFactorE, &edFactorF};
    const char* boxNames[6] = {"edFactorA", "edFactorB", "edFactorC", "edFactorD", "edFactorE", "edFactorF"};
    for (int i = 0; i < 6; ++i) {
        *labels[i] = label(("Label" + std::to_string(3 + i)).c_str(), letters[i], QRect(12, rowY[i] + 3, 20, 18));
        // Each box starts from the rounded FactorText of its factor. The Tag property holds the
        // factor's index, which edFactorChange uses to find where to write.
        auto* box = new QLineEdit(FactorText(*factors_[i]), this);
        box->setObjectName(boxNames[i]);
        box->setProperty("Tag", i);
        box->setGeometry(32, rowY[i], width - 40, 20);
        // The filter sends Escape and Enter pressed in the box to the dialog's own key handling
        // before the box sees them.
        box->installEventFilter(this);
        // The connection is made after the initial text is set. edFactorChange also ignores every
        // change while the dialog is not yet visible.
        connect(box, &QLineEdit::textChanged, this, [this, box] { edFactorChange(box); });
        *boxes[i] = box;
        const bool shown = i < 3 || factors == 6;
        box->setVisible(shown);
        (*labels[i])->setVisible(shown);
    }

    btOK = new QPushButton("&OK", this);
    btOK->setObjectName("btOK");
    const int buttonsY = rowY[shownRows - 1] + 22;
    btOK->setGeometry(8, buttonsY, 75, 22);
    btCancel = new QPushButton("&Cancel", this);
    btCancel->setObjectName("btCancel");
    btCancel->setGeometry(87, buttonsY, 75, 22);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    setTabOrder(edFactorA, edFactorB);
    setTabOrder(edFactorB, edFactorC);
    setTabOrder(edFactorC, btOK);
    setTabOrder(btOK, btCancel);
    setTabOrder(btCancel, edFactorD);
    setTabOrder(edFactorD, edFactorE);
    setTabOrder(edFactorE, edFactorF);
    // The fixed height is 208 for six factors and 143 for three.
    setFixedSize(width, factors == 6 ? 208 : 208 - 65);
}

void TFlatteningForm::edFactorChange(QLineEdit* box)
{
    // The texts set while the dialog is built (and a box being restored) change nothing, so
    // that an untouched factor keeps its full precision.
    if (!isVisible() || restoring_ || !box)
        return;
    // The Tag set in Build selects the slot, so an edit writes straight into the caller's long
    // double, or into unused_ for a hidden row.
    long double& factor = *factors_[box->property("Tag").toInt()];
    try {
        // Every text change is parsed, so the message appears as soon as the text stops being a
        // number.
        factor = platform::StrToFloat(box->text().toStdString());
    } catch (const platform::EConvertError&) {
        platform::ShowMessage("Value must be float!", "Error", platform::MessageIcon::Error);
        // restoring_ stops the textChanged raised by this setText from being parsed again. The box
        // gets back the last accepted factor, written by FloatToStr.
        restoring_ = true;
        box->setText(QString::fromStdString(platform::FloatToStr(double(factor))));
        restoring_ = false;
    }
}

bool TFlatteningForm::edFactorAKeyDown(QLineEdit* box, int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // focusNextChild follows the tab order set in Build, so Enter in C moves to OK in either form.
    focusNextChild();
    return true;
}

void TFlatteningForm::FormKeyDown(int key)
{
    if (key == Qt::Key_Escape)
        reject();
}

bool TFlatteningForm::eventFilter(QObject* watched, QEvent* event)
{
    // Key presses in a factor box are taken here first: Escape cancels the dialog and Enter moves
    // the focus. Other keys and events fall through to QDialog.
    if (event->type() == QEvent::KeyPress)
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                FormKeyDown(key->key());
                return true;
            }
            if (edFactorAKeyDown(box, key->key()))
                return true;
        }
    return QDialog::eventFilter(watched, event);
}

void TFlatteningForm::keyPressEvent(QKeyEvent* event)
{
    // Escape pressed outside the boxes cancels the dialog in the same way.
    if (event->key() == Qt::Key_Escape)
        FormKeyDown(event->key());
    else
        QDialog::keyPressEvent(event);
}
