/*
 * Runs a piece of work on a worker thread behind a modal dialog that shows a progress bar and a
 * cancel button. TProgressWorker keeps the progress values, the body's answer and whether the body
 * threw under one mutex, so the body's thread can write them while the dialog reads them. The
 * dialog gets its worker from NewWorker once, at its first show. A timer then polls the worker,
 * copying its progress into the bar and, once it has finished, passing its results to
 * WorkerReturned and telling question_ that the work ended. The cancel button, Escape and the
 * close box all go to question_, which ends the dialog with DoneResult or CancelResult.
 */
#include "platform/gui/ProgressDialog.h"

#include "platform/gui/FitTexts.h"
#include "platform/gui/FocusReturn.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

namespace platform {

namespace {

// How often the dialog looks at its worker's progress and end, in milliseconds.
constexpr int WorkerPollInterval = 15;

} // namespace

// ---------------------------------------------------------------------------------------
// TProgressWorker

TProgressWorker::~TProgressWorker()
{
    // The thread's lambda captures this and writes mutex_ and the result fields, so the thread is
    // joined here before those members are destroyed.
    Terminate();
    WaitFor();
}

void TProgressWorker::Run(TBody body, std::function<void()> ended)
{
    WorkerThread::Start(
        [this, body = std::move(body)] {
            // When body is empty or throws, answer stays 0, so ReturnValue reads 0 in both cases;
            // only a throw sets Failed.
            int answer = 0;
            bool failed = false;
            // An exception must not leave the thread: it would end the program.
            try {
                if (body)
                    answer = body();
            } catch (...) {
                failed = true;
            }
            // Both results are written together under the lock, so a reader on another thread
            // never sees one updated without the other.
            std::lock_guard lock(mutex_);
            returnValue_ = answer;
            failed_ = failed;
        },
        std::move(ended));
}

bool TProgressWorker::Failed() const
{
    std::lock_guard lock(mutex_);
    return failed_;
}

int TProgressWorker::ReturnValue() const
{
    std::lock_guard lock(mutex_);
    return returnValue_;
}

ProgressValues TProgressWorker::Progress() const
{
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so the range and position that come back always belong
    // together.
    return progress_;
}

void TProgressWorker::SetRange(int minimum, int maximum)
{
    std::lock_guard lock(mutex_);
    progress_.SetRange(minimum, maximum);
}

void TProgressWorker::SetPosition(int position)
{
    std::lock_guard lock(mutex_);
    progress_.SetPosition(position);
}

int TProgressWorker::Position() const
{
    std::lock_guard lock(mutex_);
    return progress_.Position;
}

// ---------------------------------------------------------------------------------------
// TProgressDialog

TProgressDialog::TProgressDialog(QWidget* owner, const TProgressLook& look)
    : QDialog(owner), look_(look),
      question_({[this] { return static_cast<WorkerThread*>(worker_.get()); },
                 [this] { return AskAbort(); }, [this] { RunAbortRoutine(); },
                 [this](bool workDone) { done(workDone ? look_.DoneResult : look_.CancelResult); }})
{
    setObjectName("ProgressForm");
    setWindowTitle("Wait, please...");
    // A dialog border with only the system menu's close box.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(look_.Size);

    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName("ProgressBar");
    // This range only lasts until the first poll copies the worker's own range.
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    ProgressBar->setGeometry(look_.Bar);

    btCancel = new QPushButton("&Cancel", this);
    btCancel->setObjectName("btCancel");
    btCancel->setGeometry(look_.Button);
    connect(btCancel, &QPushButton::clicked, this, &TProgressDialog::btCancelClick);

    // The timer runs only while a worker exists: FormShow starts it, and StopWorker and WorkerEnd
    // stop it.
    workerPoll_ = new QTimer(this);
    workerPoll_->setInterval(WorkerPollInterval);
    connect(workerPoll_, &QTimer::timeout, this, &TProgressDialog::PollWorker);
    platform::FitTexts(this);
}

TProgressDialog::~TProgressDialog()
{
    // Normally the worker has ended when exec() returns; a dialog destroyed otherwise
    // still never leaves a worker that could use it.
    StopWorker();
}

void TProgressDialog::StopWorker()
{
    if (!worker_)
        return;
    // The poll stops first, so PollWorker cannot reach the worker while it is being torn down;
    // with worker_ empty, a second call does nothing.
    workerPoll_->stop();
    worker_->Terminate();
    worker_->WaitFor();
    worker_.reset();
}

int TProgressDialog::exec()
{
    ShowProgress();
    const TFocusReturn focus;
    const int result = QDialog::exec();
    // Only WorkerEnd and StopWorker clear worker_, so a worker that is still here means the loop
    // ended before the work did.
    if (worker_) {
        // The loop was left while the work still ran: stop it and report no result.
        StopWorker();
        return look_.CancelResult;
    }
    return result;
}

void TProgressDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the desktop.
    if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QRect frame = frameGeometry();
        if (look_.Centring == TProgressLook::TCentring::FrameCentre)
            move(area.center() - frame.center() + pos());
        else
            move(area.center() - QPoint(frame.width() / 2, frame.height() / 2));
    }
    FormShow();
}

void TProgressDialog::FormShow()
{
    // showEvent can come again on a later show, but a dialog makes its worker only once.
    if (started_)
        return;
    started_ = true;
    worker_ = NewWorker();
    if (!worker_)
        return; // nothing to run: the dialog waits until the user closes it
    workerPoll_->start();
}

std::optional<ProgressValues> TProgressDialog::ShownProgress() const
{
    if (!worker_)
        return std::nullopt;
    return worker_->Progress();
}

void TProgressDialog::ShowProgress()
{
    const std::optional<ProgressValues> values = ShownProgress();
    if (!values)
        return;
    // Only values that changed are passed to the bar on each 15 ms tick.
    if (ProgressBar->minimum() != values->Minimum || ProgressBar->maximum() != values->Maximum)
        ProgressBar->setRange(values->Minimum, values->Maximum);
    if (ProgressBar->value() != values->Position)
        ProgressBar->setValue(values->Position);
    ProgressShown(*values);
}

void TProgressDialog::PollWorker()
{
    if (!worker_)
        return;
    ShowProgress();
    // Progress is copied before the end is checked, so the final position is shown.
    if (worker_->Finished())
        WorkerEnd();
}

void TProgressDialog::WorkerEnd()
{
    if (!worker_ || !worker_->Finished())
        return;
    workerPoll_->stop();
    ShowProgress();
    // The finished thread is joined before WorkerReturned reads its results and reset destroys it.
    worker_->WaitFor();
    WorkerReturned(*worker_);
    worker_.reset();
    // worker_ is cleared before WorkEnded, because if the dialog ended while a worker remained,
    // exec would report CancelResult.
    question_.WorkEnded();
}

void TProgressDialog::btCancelClick()
{
    question_.UserCloses();
}

void TProgressDialog::reject()
{
    // Escape goes through the same question as the cancel button instead of ending the dialog
    // directly.
    btCancelClick();
}

void TProgressDialog::closeEvent(QCloseEvent* event)
{
    // The dialog closes only through the question's end; the close box acts as "&Cancel".
    event->ignore();
    btCancelClick();
}

} // namespace platform
