/*
 * A dialog that applies +, -, x or / to channel 0 of a step, with either a number or a channel
 * read from a second SPM file as the other operand, and puts the result in a new step of the
 * active file. The first operand starts as the current step's channel 0; picking another first
 * file makes the next Operation open that file first. Operation runs every check that can refuse
 * the operation, loads the second channel, then adds the step and has ApplyNumber or ApplyFile
 * rewrite the new step's channel 0. SecondData and secondChannel_ hold the loaded second channel
 * only from LoadSecondChannel to ApplyFile, and are cleared when Operation returns after loading
 * without adding a step.
 */
#include "tools/Arithmetics.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "components/ZtEdit.h"
#include "data/Fileformat.h"
#include "data/ObjectFile.h"
#include "data/ObjectSPM.h"
#include "data/Surfacedata.h"
#include "platform/core/Files.h"
#include "platform/core/Messages.h"
#include "platform/core/Text.h"
#include "platform/gui/ModalDialogs.h"
#include "platform/gui/Numbers.h"
#include "processing/Arithmetic.h"
#include "tools/SelectOneMatrix.h"
#include "views/ViewHost.h"
#include "platform/gui/FitTexts.h"

using processing::TArithmeticOperation;
using processing::TArithmeticRefusal;

namespace {

// Indexed by the button tag, in the order Operation casts to TArithmeticOperation; the sign also
// goes into the new step's name.
const char* const OperatorTexts[4] = {"+", "-", "x", "/"};

// The part after the last '/': "/x/b.spm" gives "b.spm", and a path with no '/' comes back whole.
std::string FileNameOnly(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

QLabel* SunkenText(QWidget* owner, const char* name)
{
    auto* text = new QLabel(owner);
    text->setObjectName(name);
    text->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return text;
}

//! The refusal's message box; true when the operation may go on.
bool Allowed(TArithmeticRefusal refusal)
{
    switch (refusal) {
    case TArithmeticRefusal::DivisionByZero:
        platform::ShowMessage("Division by zero", "Error", platform::MessageIcon::Error);
        return false;
    case TArithmeticRefusal::ZeroScale:
        platform::ShowMessage("The Z scale of the channel is 0", "Error", platform::MessageIcon::Error);
        return false;
    case TArithmeticRefusal::None:
        break;
    }
    return true;
}

//! Channel 0 of the step, or null after "Data of … is not loaded".
TSPMData* FirstOf(TObjectSPM* step)
{
    // A missing step or surface data returns null without a message.
    if (!step || !step->SurfaceData)
        return nullptr;
    if (step->SurfaceData->Present.Contains(0))
        if (TSPMData* channel = step->SurfaceData->Channel(0))
            return channel;
    // Reached when channel 0 is not present or gives no channel.
    step->ShowChannelView(0);  // says that the channel is not loaded
    return nullptr;
}

}  // namespace

TArithmeticForm::TArithmeticForm(QWidget* owner) : QDialog(owner)
{
    setObjectName("ArithmeticForm");
    setWindowTitle("Arithmetic");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(" First ", this);
    GroupBox1->setObjectName("GroupBox1");
    GroupBox1->setGeometry(8, 4, 304, 48);
    Label1 = new QLabel("File:", GroupBox1);
    Label1->setObjectName("Label1");
    // Each caption takes the room up to the control beside it, its text at the top.
    Label1->setGeometry(8, 22, 32, 26);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    stFirstFile = SunkenText(GroupBox1, "stFirstFile");
    stFirstFile->setGeometry(40, 20, 220, 18);
    btChangeFirstFile = new QPushButton(">>", GroupBox1);
    btChangeFirstFile->setObjectName("btChangeFirstFile");
    btChangeFirstFile->setGeometry(266, 18, 30, 22);

    GroupBox2 = new QGroupBox(" Second ", this);
    GroupBox2->setObjectName("GroupBox2");
    GroupBox2->setGeometry(8, 58, 304, 76);
    rbNumber = new QRadioButton("Number:", GroupBox2);
    rbNumber->setObjectName("rbNumber");
    rbNumber->setGeometry(8, 20, 72, 20);
    rbNumber->setChecked(true);
    Label2 = new QLabel("Number", GroupBox2);
    Label2->setObjectName("Label2");
    Label2->setGeometry(84, 22, 52, 25);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    edNumber = new TZtEdit(GroupBox2);
    edNumber->setObjectName("edNumber");
    edNumber->SetTypeValue(tvDecimal);
    edNumber->SetSigned(false);
    edNumber->SetText("1");
    edNumber->setGeometry(136, 20, 124, 20);
    rbFile = new QRadioButton("File:", GroupBox2);
    rbFile->setObjectName("rbFile");
    rbFile->setGeometry(8, 46, 56, 20);
    stSecondFile = SunkenText(GroupBox2, "stSecondFile");
    stSecondFile->setGeometry(64, 47, 196, 18);
    btChangeSecondFile = new QPushButton(">>", GroupBox2);
    btChangeSecondFile->setObjectName("btChangeSecondFile");
    btChangeSecondFile->setGeometry(266, 45, 30, 22);

    QPushButton** operations[4] = {&btAdd, &btSub, &btMultiply, &btDevide};
    const char* names[4] = {"btAdd", "btSub", "btMultiply", "btDevide"};
    // Each button's tag is its index, read back in the click handler, so the four buttons differ
    // only by tag; they stand 44 pixels apart from x = 8.
    for (int t = 0; t < 4; ++t) {
        auto* b = new QPushButton(OperatorTexts[t], this);
        b->setObjectName(names[t]);
        b->setProperty("Tag", t);
        b->setAutoDefault(false);
        b->setGeometry(8 + 44 * t, 142, 40, 24);
        connect(b, &QPushButton::clicked, this, [this, b] { Operation(b->property("Tag").toInt()); });
        *operations[t] = b;
    }
    btCancel = new QPushButton("&Cancel", this);
    btCancel->setObjectName("btCancel");
    btCancel->setAutoDefault(false);
    btCancel->setGeometry(232, 142, 80, 24);
    setFixedSize(320, 174);

    OpenDialog.Filter = "SPM files (*.spm)|*.spm";
    OpenDialog.FileMustExist = true;

    connect(btCancel, &QPushButton::clicked, this, &TArithmeticForm::btCancelClick);
    connect(btChangeFirstFile, &QPushButton::clicked, this, &TArithmeticForm::btChangeFirstFileClick);
    connect(btChangeSecondFile, &QPushButton::clicked, this, &TArithmeticForm::btChangeSecondFileClick);
    connect(rbFile, &QRadioButton::clicked, this, &TArithmeticForm::rbFileClick);
    // The number box reports an entered value through OnEnterValue, not through a Qt signal.
    edNumber->OnEnterValue = [this](QObject*) { edNumberEnterValue(); };

    // With no host, no current step or no surface data, FirstChannel stays as it was and the first
    // file box stays empty.
    if (IViewHost* host = ViewHost())
        if (TObjectSPM* step = host->CurrentStep(); step && step->SurfaceData)
            FirstChannel = step->SurfaceData->Channel(0);
    if (FirstChannel)
        stFirstFile->setText(QString::fromStdString(FirstChannel->SourceFile));
    // Runs after every caption is set, so the fitting sees the final texts.
    platform::FitTexts(this);
}

TArithmeticForm::~TArithmeticForm() = default;

void TArithmeticForm::edNumberEnterValue()
{
    // Entering a number also selects the number as the second operand.
    rbNumber->setChecked(true);
    // An entry that is no integer throws; the box shows the message and the number stays.
    Number = static_cast<float>(edNumber->GetValueInt());
}

void TArithmeticForm::btCancelClick() { reject(); }

void TArithmeticForm::btChangeSecondFileClick()
{
    OpenDialog.Title = "";
    OpenDialog.FileName = stSecondFile->text().toStdString();
    // A cancelled dialog leaves the box and the operand choice unchanged.
    if (!platform::FileDialogs().Run(OpenDialog))
        return;
    stSecondFile->setText(QString::fromStdString(OpenDialog.FileName));
    // Choosing a file also selects the file as the second operand.
    rbFile->setChecked(true);
}

void TArithmeticForm::rbFileClick()
{
    // Clicking File with no file named opens the file dialog at once.
    if (stSecondFile->text().isEmpty())
        btChangeSecondFileClick();
}

void TArithmeticForm::btChangeFirstFileClick()
{
    OpenDialog.Title = "";
    OpenDialog.FileName = stFirstFile->text().toStdString();
    if (!platform::FileDialogs().Run(OpenDialog))
        return;
    stFirstFile->setText(QString::fromStdString(OpenDialog.FileName));
    // The chosen file is opened only by the next Operation, through OpenFirstFile.
    FirstIsCurrentStep = false;
}

bool TArithmeticForm::OpenFirstFile()
{
    // The same name with ".ppm" is taken when such a file exists.
    std::string path = stFirstFile->text().toStdString();
    // Only a dot after the last slash starts an extension: "/d/a.spm" gives "/d/a.ppm", while
    // "/d.v/a" gives "/d.v/a.ppm".
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    const std::string ppm =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) + ".ppm";
    if (platform::FileExists(ppm))
        path = ppm;
    IViewHost* host = ViewHost();
    if (!host)
        return false;
    // Success is judged by the host's file list growing by the opened file.
    const std::size_t before = host->Files().size();
    host->OpenSPMFile(path);
    if (host->Files().size() == before)
        return false;  // its messages have been shown
    // The next Operation uses the current step as the first operand and does not open the file
    // again.
    FirstIsCurrentStep = true;
    return true;
}

void TArithmeticForm::Operation(int tag)
{
    IViewHost* host = ViewHost();
    // A tag outside 0 to 3 names no operation.
    if (tag < 0 || tag > 3 || !host)
        return;
    const auto operation = static_cast<TArithmeticOperation>(tag);
    // When the first operand was changed to a file, the file is opened before anything else and
    // its step is then read as the host's current step.
    if (!FirstIsCurrentStep && !OpenFirstFile())
        return;
    TObjectFile* file = host->ActiveFile();
    TSPMData* first = FirstOf(host->CurrentStep());
    if (!file || !first)
        return;
    const bool withFile = rbFile->isChecked();

    // Everything that can refuse the operation comes before its step.
    const float scale = first->Header.ZScale;
    // A file operand is checked only against the first channel's Z scale; a number is checked
    // together with the operation, which is how division by zero is refused.
    if (!Allowed(withFile ? processing::CheckChannelOperation(scale)
                          : processing::CheckNumberOperation(operation, Number, scale)))
        return;
    // FirstChannel must be the source channel here, because LoadSecondChannel compares the second
    // file's size with it and returns null without it.
    FirstChannel = first;
    // LoadSecondChannel has already shown any message; the reset drops whatever it left.
    if (withFile && !LoadSecondChannel(stSecondFile->text().toStdString())) {
        SecondData.reset();
        return;
    }

    // The step's title, such as "Arithmetic operation (-b.spm)" for subtracting the file
    // "/x/b.spm"; a number operand is formatted by FloatToStrF instead.
    const std::string operand =
        withFile ? platform::Utf8ToCp1251(FileNameOnly(stSecondFile->text().toStdString()))
                 : platform::FloatToStrF(Number, platform::ffFixed, 3, 2);
    TObjectSPM* added =
        file->AddStep(std::string("Arithmetic operation (") + OperatorTexts[tag] + operand + ")");
    // No step was added, so the loaded second channel is dropped unused.
    if (!added) {
        SecondData.reset();
        secondChannel_ = nullptr;
        return;
    }
    // From here FirstChannel is the new step's channel 0, the matrix that ApplyNumber or ApplyFile
    // rewrites in place.
    FirstChannel = added->SurfaceData->Channel(0);
    if (withFile)
        ApplyFile(tag);
    else
        ApplyNumber(tag);
    // The values have changed, so the range, statistics and palette are rebuilt before the view is
    // shown.
    FirstChannel->ComputeRangeAndStatistics();
    FirstChannel->DefaultPalette();
    added->ShowChannelView(NoChannel);
    added->SurfaceData->Release();
    accept();
}

void TArithmeticForm::ApplyNumber(int tag)
{
    if (!FirstChannel)
        return;
    // The matrix is rewritten only while the channel is locked and GetData gives a matrix, with
    // the channel's sample count and Z scale passed along.
    FirstChannel->Lock();
    if (std::int32_t* values = FirstChannel->GetData())
        processing::ApplyNumber(values, FirstChannel->SampleCount(),
                                static_cast<TArithmeticOperation>(tag), Number,
                                FirstChannel->Header.ZScale);
    FirstChannel->Unlock();
}

void TArithmeticForm::ApplyFile(int tag)
{
    if (!FirstChannel)
        return;
    // Uses the channel Operation already loaded, else loads it now; both matrices stay locked
    // through the call and are unlocked in reverse order.
    TSPMData* second = secondChannel_ ? secondChannel_ : LoadSecondChannel(stSecondFile->text().toStdString());
    if (second) {
        FirstChannel->Lock();
        second->Lock();
        std::int32_t* a = FirstChannel->GetData();
        const std::int32_t* b = second->GetData();
        if (a && b)
            processing::ApplyChannel(a, FirstChannel->Header.Width, FirstChannel->Header.Height,
                                     FirstChannel->Header.ZScale, b, second->Header.Width,
                                     second->Header.Height, second->Header.ZScale,
                                     static_cast<TArithmeticOperation>(tag));
        second->Unlock();
        FirstChannel->Unlock();
    }
    // The second channel serves one operation only; the next one loads it again.
    secondChannel_ = nullptr;
    SecondData.reset();
}

TSPMData* TArithmeticForm::LoadSecondChannel(const std::string& path)
{
    // The cache is cleared first, so every failing return below leaves no second channel.
    secondChannel_ = nullptr;
    SecondData.reset();
    if (!FirstChannel)
        return nullptr;
    const int kind = ReadSPMKind(path);
    // A kind outside the range of FileFormats returns null without a message.
    if (kind < 0 || kind >= FileFormatCount)
        return nullptr;
    TFileFormat* format = FileFormats[kind].get();
    TChannelNameTable names{};
    TFileHeader header{};
    ChannelSet available;
    // The status first: a refused file has filled no header to compare.
    const std::int32_t status = CallGetInfo(format, path, &available, &names, &header);
    if (status != fmtOk) {
        ShowFormatError(format, status);
        return nullptr;
    }
    // The second matrix must have exactly the first channel's width and height.
    if (header.Width != FirstChannel->Header.Width || header.Height != FirstChannel->Header.Height) {
        platform::ShowError("Error matrix size!");
        return nullptr;
    }
    int channel = 0;
    // When the file states its channels the user picks one, and cancelling or choosing none
    // returns null; otherwise channel 0 is taken.
    if (!available.Contains(UnstatedChannel)) {
        TSelectOneMatrixForm chooser(this, names, available);
        if (platform::ExecModal(chooser) != QDialog::Accepted)
            return nullptr;
        channel = chooser.SelectedChannel();
        if (channel < 0)
            return nullptr;
    }
    SecondData = std::make_unique<TSurfaceData>(path);
    // The size is preset from the first channel, which the size check has made equal to the
    // file's.
    SecondData->Header.Width = FirstChannel->Header.Width;
    SecondData->Header.Height = FirstChannel->Header.Height;
    ChannelSet wanted{channel};
    const std::int32_t loaded = LoadWithFormat(format, path, SecondData.get(), &wanted);
    // A load that reports success but lacks the wanted channel is reported as a format error.
    if (loaded != fmtOk || !wanted.Contains(channel) || !SecondData->Channel(channel)) {
        ShowFormatError(format, loaded != fmtOk ? loaded : fmtErrorFormat);
        SecondData.reset();
        return nullptr;
    }
    // Marks the loaded channel as present in SecondData before it is handed out.
    SecondData->Present.Include(channel);
    secondChannel_ = SecondData->Channel(channel);
    return secondChannel_;
}
