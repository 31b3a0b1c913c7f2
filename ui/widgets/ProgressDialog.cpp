/*
 * Shows the progress of long work in a window that appears only if the work lasts. Show builds the
 * window hidden around the panel and starts the clock; each StepBy then moves the panel and, once
 * the delay has passed, lets ShowIfWorthwhile decide whether the window comes up. Close hides it,
 * gives the cursor back and blocks further showing until the next Show. Counting and estimating
 * are left to the panel, while cancelling is just a flag that the working code has to poll.
 */
#include "ProgressDialog.h"

#include "ControlHelpers.h"
#include "Exceptions.h"
#include "ProgressClock.h"
#include "ProgressForm.h"
#include "ProgressPanel.h"

#include <QApplication>
#include <QPushButton>
#include <QVBoxLayout>

TProgressDialog::TProgressDialog(QObject* pOwner)
    : TProgressDialog(pOwner, QStringLiteral("Progress"), QString(), QString(), 1000)
{
}

TProgressDialog::TProgressDialog(QObject* pOwner, const QString& pCaptionForm, const QString& pCaptionLeft,
                                 const QString& pCaptionDone, quint32 pDelay)
    : QObject(pOwner), fProgressPanel(new TProgressPanel)
{
    fWidth = 360;
    fBorderWidth = 2;
    // A starting height only: Show raises it to what the layout asks for.
    fHeight = ScaleByScreenDpi(nullptr, 145);
    fCaptionForm = pCaptionForm;
    fProgressPanel->setTitle(QStringLiteral("Progress"));
    if (!pCaptionLeft.isEmpty())
        fProgressPanel->SetCaptionLeft(pCaptionLeft);
    if (!pCaptionDone.isEmpty())
        fProgressPanel->SetCaptionDone(pCaptionDone);
    fCancelCaption = QStringLiteral("Cancel");
    fDelay = pDelay;
}

TProgressDialog::~TProgressDialog()
{
    Close();
    // Once Show has put the panel into the window's layout the window is its parent and deletes
    // it. Before that the panel has no parent and must be deleted here.
    if (fForm)
        delete fForm.data();
    else
        delete fProgressPanel;
}

int TProgressDialog::GetMax() const { return fProgressPanel->GetMax(); }

void TProgressDialog::SetMax(int pValue)
{
    // The exception is caught by reference and rethrown with a bare throw, so the caller gets the
    // same object and type with the rejected value added to its message.
    try {
        fProgressPanel->SetMax(pValue);
    } catch (Exception& e) {
        e.SetMessage(e.Message() + QStringLiteral("(%1)").arg(pValue));
        throw;
    }
}

int TProgressDialog::Position() const { return fProgressPanel->Position(); }
void TProgressDialog::SetPosition(int pValue) { fProgressPanel->SetPosition(pValue); }

void TProgressDialog::SetCaption(const QString& pCaption)
{
    fCaptionForm = pCaption;
    if (fForm)
        fForm->setWindowTitle(pCaption);
}

int TProgressDialog::WindowHeight() const { return fForm ? fForm->height() : fHeight; }
int TProgressDialog::WindowWidth() const { return fForm ? fForm->width() : fWidth; }

void TProgressDialog::SetBorderWidth(int pValue)
{
    fBorderWidth = pValue;
    fHeight = WindowHeight() + 2 * pValue;
    if (fForm) {
        fForm->layout()->setContentsMargins(pValue, pValue, pValue, pValue);
        fForm->resize(fForm->width(), fHeight);
    }
}

bool TProgressDialog::WindowShowing() const
{
    return fForm && fForm->isVisible();
}

void TProgressDialog::Show()
{
    // Both flags are cleared so that one dialog can serve several runs. The window itself is built
    // on the first call and reused afterwards.
    fDialogClosed = false;
    fCancelled = false;
    if (!fForm) {
        auto* form = new TKOVProgressForm(qobject_cast<QWidget*>(parent()) ? qobject_cast<QWidget*>(parent())->window()
                                                                          : QApplication::activeWindow());
        form->setObjectName(QStringLiteral("ProgressDialog"));
        form->setWindowTitle(fCaptionForm);
        form->setWindowIcon(QApplication::windowIcon());
        auto* layout = new QVBoxLayout(form);
        layout->setContentsMargins(fBorderWidth + 6, fBorderWidth + 6, fBorderWidth + 6, fBorderWidth + 6);
        layout->addWidget(fProgressPanel);
        // An empty caption gives a window without a button, which is why fCancelButton is tested
        // for null elsewhere.
        if (!fCancelCaption.isEmpty()) {
            fCancelButton = new QPushButton(fCancelCaption, form);
            layout->addWidget(fCancelButton, 0, Qt::AlignHCenter);
            // A click does not stop anything by itself or close the window. It sets the flag that
            // IsCancelled answers, and the disabled button shows that the click was taken.
            connect(fCancelButton, &QPushButton::clicked, this, [this] {
                fCancelled = true;
                fCancelButton->setEnabled(false);
            });
        }
        fHeight = qMax(fHeight, form->sizeHint().height());
        form->resize(fWidth, fHeight);
        fForm = form;
    }
    // This also enables the button again after a click in an earlier run.
    if (fCancelButton)
        fCancelButton->setEnabled(!fDisableCancelButton);
    Start();
}

void TProgressDialog::Start()
{
    fProgressPanel->Start();
    fStartTickCount = ProgressClock::NowMs();
}

// The delay is tested here and nowhere else, so a window that is due appears with the next step,
// not between steps. With a delay of 1000 a step after 1000 ms does not show it, one after 1001 ms
// may. A window held back is considered again at each later step.
void TProgressDialog::StepBy(int pDelta)
{
    fProgressPanel->StepBy(pDelta);
    if (fForm && !fForm->isVisible() && ProgressClock::NowMs() - fStartTickCount > qint64(fDelay))
        ShowIfWorthwhile();
}

void TProgressDialog::ShowIfWorthwhile()
{
    if (fPaused || fDialogClosed)
        return;
    // With a maximum of 100 the window may still appear at 50, is held back from 51 to 99, and may
    // appear at 100. The product is taken in 64 bits because twice a large position would not fit
    // an int.
    const int position = fProgressPanel->Position();
    const int max = fProgressPanel->GetMax();
    // Past half already: it will be done before the window is worth seeing.
    if (2 * qint64(position) > max && position < max)
        return;
    // Qt keeps override cursors on a stack. The flag makes sure that one cursor is pushed for a
    // run and that Close takes exactly that one off.
    if (!fCursorSet) {
        QApplication::setOverrideCursor(Qt::BusyCursor);
        fCursorSet = true;
    }
    if (fShowModal)
        fForm->ShowModal();
    else
        fForm->show();
}

// May be called repeatedly, and the destructor calls it too, so that neither the busy cursor nor
// the launcher progress outlives the dialog.
void TProgressDialog::Close()
{
    fDialogClosed = true;
    if (fForm && fForm->isVisible())
        fForm->hide();
    if (fCursorSet) {
        QApplication::restoreOverrideCursor();
        fCursorSet = false;
    }
    fProgressPanel->Close();
}

// Pausing hides the window and keeps ShowIfWorthwhile from showing it. Resuming shows it directly,
// without the delay or half-way test, unless the dialog was closed.
void TProgressDialog::SetPaused(bool pValue)
{
    fPaused = pValue;
    if (!fForm)
        return;
    if (pValue && fForm->isVisible())
        fForm->hide();
    else if (!pValue && !fDialogClosed) {
        // The modality is set before show because Qt does not apply a change to a window already
        // visible.
        fForm->setWindowModality(Qt::NonModal);
        fForm->show();
    }
}

void TProgressDialog::SetDisableCancelButton(bool pValue)
{
    if (pValue == fDisableCancelButton)
        return;
    fDisableCancelButton = pValue;
    if (fCancelButton)
        fCancelButton->setEnabled(!pValue);
}

// The percentage is used as the position as it stands, so it matches the bar when the maximum is
// 100. The panel ignores a value above its maximum.
void TProgressDialog::ZipProgress(QObject*, int pPercent)
{
    fProgressPanel->SetPosition(pPercent);
}
