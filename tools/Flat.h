#pragma once
// Flattening: the table of the Flattening menu's methods, the flattening of a channel by one
// of them, and the modal dialog "Flatten out" that shows the fitted factors of the
// whole-channel models and lets the user change them before the background is subtracted.

#include <QDialog>
#include <cstdint>
#include <span>
#include <string>

#include "processing/Flattening.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TSPMData;

//! A method of the Flattening menu: its menu item (object name and text; the item's Tag is
//! the row), the name of the step it makes (the channel's name follows) and its numerics:
//! a fit of each line, or a whole-channel model whose factors the dialog shows under the
//! model's text before the background is subtracted.
struct TFlatteningMethod {
    const char* Command;
    const char* Text;
    const char* StepName;
    //! The line fit; null for a whole-channel model.
    void (*Lines)(std::int32_t* values, int width, int height, unsigned threads);
    processing::TSurfaceModel Model;
    const char* ModelText;
    int Factors;  //!< the factors the dialog shows: 3 (A to C) or 6 (A to F)
};

//! The methods in menu order: line on X, line on Y, plane, parabola on X, parabola on Y,
//! paraboloid.
std::span<const TFlatteningMethod> FlatteningMethods();

//! Flattens the channel by the method, its matrix locked for the whole run: a whole-channel
//! model asks the dialog first. False when the dialog was cancelled or the matrix cannot
//! be had.
bool Flatten(TSPMData& channel, const TFlatteningMethod& method);

class TFlatteningForm : public QDialog {
    Q_OBJECT
public:
    //! The three-factor dialog bound to the caller's factors A, B and C.
    TFlatteningForm(QWidget* owner, long double& A, long double& B, long double& C,
                    const std::string& method);
    //! The six-factor dialog bound to A to F.
    TFlatteningForm(QWidget* owner, long double& A, long double& B, long double& C,
                    long double& D, long double& E, long double& F, const std::string& method);

    QLabel* Label1;
    QLabel* lbFlatMethod;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Label4;
    QLabel* Label5;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label8;
    QLineEdit* edFactorA;
    QLineEdit* edFactorB;
    QLineEdit* edFactorC;
    QLineEdit* edFactorD;
    QLineEdit* edFactorE;
    QLineEdit* edFactorF;
    QPushButton* btOK;
    QPushButton* btCancel;

    //! A factor box's text changed: while the dialog is visible it is parsed at once into
    //! the factor of the box's Tag; a text that is no number is refused ("Value must be
    //! float!") and the box shows the factor again.
    void edFactorChange(QLineEdit* box);
    //! Enter in a factor box moves the focus on in tab order; true when it took the key.
    bool edFactorAKeyDown(QLineEdit* box, int key);
    //! Esc closes the dialog with Cancel.
    void FormKeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Build(const std::string& method, int factors);
    long double* factors_[6] = {};
    long double unused_[3] = {};
    bool restoring_ = false;
};
