/*
 * Builds the fixed-size About dialog: an icon beside the bold product name and a version row, a
 * wrapped description below, and an OK button that accepts the dialog. The label named
 * "VersionLabel" is created empty; its version text is set elsewhere.
 */
#include "About.h"
#include "platform/gui/FitTexts.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TAboutForm::TAboutForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("AboutForm");
    setWindowTitle("About Morvane");
    // The fixed-size hint works with SetFixedSize below to keep the dialog at its layout's size,
    // and the custom hint limits the title bar to a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ProgramIcon = new QLabel(this);
    ProgramIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    ProductName = new QLabel("Morvane", this);
    QFont big = ProductName->font();
    // Six points above the default size, so the name stands out over the version row.
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    ProductName->setFont(big);
    Version = new QLabel("version ", this);
    VersionLabel = new QLabel(this);
    VersionLabel->setObjectName("VersionLabel");
    Comments = new QLabel(
        "Morvane is a 32-bit Windows-based program for visualization, processing and analysis "
        "of scanning probe microscopy data. \n"
        "It opens SPM0, SPM1 and MSS scans and bitmap pictures, shows them in 2-D and 3-D, "
        "flattens, crops and combines them, and computes roughness, height and angle "
        "distributions.",
        this);
    Comments->setWordWrap(true);
    // Word wrap alone would let the label grow narrow and tall; the minimum width keeps the
    // paragraph readable.
    Comments->setMinimumWidth(360);
    OKButton = new QPushButton("&OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* version = new QHBoxLayout;
    version->addWidget(Version);
    version->addWidget(VersionLabel);
    version->addStretch();
    auto* head = new QVBoxLayout;
    head->addWidget(ProductName);
    head->addLayout(version);
    auto* top = new QHBoxLayout;
    top->addWidget(ProgramIcon);
    top->addLayout(head);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Comments);
    layout->addWidget(OKButton, 0, Qt::AlignHCenter);
    // The dialog takes exactly the size its layout needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Called last, once every widget has its text and font.
    platform::FitTexts(this);
}
