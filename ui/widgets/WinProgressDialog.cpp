#include "WinProgressDialog.h"

#include "MainThread.h"
#include "ProgressClock.h"
#include "ProgressTexts.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace {

// How often a step of the work handles the window's events.
constexpr qint64 HandleEventsEveryMs = 40;

QString dialogNumber(qint64 value)
{
    return ProgressTexts::Count(value);
}

QString themeIcon(TCommonAVI animation)
{
    switch (animation) {
    case aviFindFolder:
    case aviFindFile:
    case aviFindComputer:
        return QStringLiteral("system-search");
    case aviCopyFiles:
    case aviCopyFile:
        return QStringLiteral("edit-copy");
    case aviRecycleFile:
    case aviEmptyRecycle:
        return QStringLiteral("user-trash");
    case aviDeleteFile:
        return QStringLiteral("edit-delete");
    case aviNone:
        break;
    }
    return QString();
}

QString text(const char* pSource)
{
    return QCoreApplication::translate("TWinProgressDialog", pSource);
}

// Minutes and seconds, with hours above one hour.
QString duration(qint64 ms)
{
    return ProgressTexts::Duration(ms, ms >= 3600 * 1000);
}

} // namespace

TWinProgressDialog::TWinProgressDialog(QObject* pOwner) : QObject(pOwner)
{
    auto* widget = qobject_cast<QWidget*>(pOwner);
    if (!widget)
        throw EInvalidContainer(QStringLiteral("Error: Component must be owned by TForm or descendent of TForm %1")
                                    .arg(pOwner ? QString::fromLatin1(pOwner->metaObject()->className()) : QStringLiteral("nil")));
    fParent = widget;
    Init();
}

TWinProgressDialog::TWinProgressDialog(QObject* pOwner, TProgressDialogOptions pFlags) : TWinProgressDialog(pOwner)
{
    fFlags = pFlags;
}

TWinProgressDialog::TWinProgressDialog(QWidget* pParent, bool pAutoCalcFooter, TCommonAVI pAnimation)
{
    fParent = pParent;
    Init();
    SetAutoCalcFooter(pAutoCalcFooter);
    fAnimation = pAnimation;
}

TWinProgressDialog::~TWinProgressDialog()
{
    if (fDialog) {
        fShowCount = 1;
        Close();
    }
}

void TWinProgressDialog::Init()
{
    fFooter = QStringLiteral(" ");
    fItemUnit = text("Items");
    fStatusCaption = text("Processing %max% %unit%");
}

void TWinProgressDialog::SetFlag(quint32 pFlag, bool pValue)
{
    fFlags = pValue ? (fFlags | pFlag) : (fFlags & ~pFlag);
}

bool TWinProgressDialog::Execute(QWidget* pParent)
{
    fPosition = 0;
    fStartMs = ProgressClock::NowMs();
    fStartPosition = 0;
    fPaceStarted = false;
    auto* dialog = new QProgressDialog(pParent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(QStringLiteral("WinProgressDialog"));
    dialog->setAutoReset(false);
    dialog->setAutoClose(false);
    dialog->setMinimumDuration(0);
    dialog->setMinimumWidth(420);
    dialog->setCancelButtonText(text("Cancel"));
    fLabel = new QLabel(dialog);
    fLabel->setTextFormat(Qt::PlainText);
    fLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dialog->setLabel(fLabel);
    dialog->setWindowTitle(fCaption);
    const QString icon = themeIcon(fAnimation);
    if (!icon.isEmpty())
        dialog->setWindowIcon(QIcon::fromTheme(icon));
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint;
    if (!(fFlags & ProgressDialogFlags::NoMinimize))
        flags |= Qt::WindowMinimizeButtonHint;
    dialog->setWindowFlags(flags);
    // Up while the caller works on: the rest of the program is blocked, the
    // caller is not.
    dialog->setWindowModality((fFlags & ProgressDialogFlags::Modal) ? Qt::ApplicationModal : Qt::NonModal);
    // Cancel keeps the window up with the cancel message until the caller
    // closes it (Qt's own handling would hide it at once).
    fCancelled = false;
    QObject::disconnect(dialog, &QProgressDialog::canceled, dialog, &QProgressDialog::cancel);
    connect(dialog, &QProgressDialog::canceled, this, [this] {
        fCancelled = true;
        if (fDialog)
            if (auto* button = fDialog->findChild<QPushButton*>())
                button->setEnabled(false);
        Refresh();
    });
    fDialog = dialog;
    Refresh();
    dialog->adjustSize();
    if (fParent || pParent) {
        // Over the middle of the window it works for, where the eye is (a
        // maximised window's corner is the screen's).
        const QWidget* anchor = pParent ? pParent : fParent.data();
        const QRect window = anchor->window()->frameGeometry();
        dialog->move(window.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    } else {
        dialog->move(20, 20);
    }
    dialog->show();
    if (OnCancel) {
        fCancelTimer = new QTimer(this);
        connect(fCancelTimer, &QTimer::timeout, this, [this] {
            if (IsCancelled()) {
                fCancelTimer->stop();
                if (OnCancel)
                    OnCancel(this);
            }
        });
        fCancelTimer->start(100);
    }
    return dialog->isVisible();
}

void TWinProgressDialog::Show()
{
    ++fShowCount;
    if (!fDialog)
        Execute(fParent);
}

void TWinProgressDialog::Close()
{
    if (--fShowCount > 0)
        return;
    fShowCount = 0;
    if (fCancelTimer) {
        fCancelTimer->stop();
        fCancelTimer->deleteLater();
        fCancelTimer = nullptr;
    }
    if (fDialog) {
        fDialog->hide();
        fDialog->deleteLater();
        fDialog = nullptr;
        fLabel = nullptr;
    }
}

bool TWinProgressDialog::IsCancelled() const
{
    return fDialog && fCancelled;
}

QString TWinProgressDialog::FooterText() const
{
    if (!AutoCalcFooter())
        return fFooter;
    // The linear estimate: the time per item since the clock started times
    // the items left. Work that was done before (the window came up late
    // on work well under way) took time the clock has not seen: counted as
    // done in no time, it made the estimate "00:00" at a quarter of the way.
    const qint64 elapsed = ProgressClock::NowMs() - fStartMs;
    const qint64 seen = qint64(fPosition) - fStartPosition;
    if (seen <= 0 || fMax <= 0)
        return QString();
    const qint64 left = elapsed * qMax(0, fMax - fPosition) / seen;
    // Whole seconds, rounded up: work still to do never reads "00:00".
    return text("%1 remaining").arg(duration((left + 999) / 1000 * 1000));
}

QString TWinProgressDialog::ShownLine(int pIndex) const
{
    return pIndex >= 0 && pIndex < 3 ? fShown[pIndex] : QString();
}

void TWinProgressDialog::Refresh()
{
    fRefreshQueued = false;
    fShown[2] = FooterText();
    if (!fDialog)
        return;
    fDialog->setWindowTitle(fCaption);
    if (Marquee())
        fDialog->setRange(0, 0);
    else {
        fDialog->setRange(0, qMax(0, fMax));
        fDialog->setValue(qBound(0, fPosition, qMax(0, fMax)));
    }
    if (fLabel) {
        // Long texts (paths) are shortened in the middle, as a path would be.
        const QFontMetrics fm(fLabel->font());
        const int width = qMax(300, fDialog->width() - 40);
        QStringList lines;
        for (const QString& l : fShown)
            lines << fm.elidedText(l, Qt::ElideMiddle, width);
        fLabel->setText(lines.join(u'\n'));
    }
    if (fCancelled && !fCancelMessage.isEmpty() && fLabel)
        fLabel->setText(fCancelMessage);
}

void TWinProgressDialog::RefreshLater()
{
    if (MainThread::IsMainThread()) {
        Refresh();
        return;
    }
    if (fRefreshQueued)
        return;
    fRefreshQueued = true;
    QMetaObject::invokeMethod(this, [this] { Refresh(); }, Qt::QueuedConnection);
}

void TWinProgressDialog::SetCaption(const QString& pCaption)
{
    fCaption = pCaption;
    RefreshLater();
}

void TWinProgressDialog::SetTextLine1(const QString& pValue)
{
    fLine1 = pValue;
    const qint64 now = ProgressClock::NowMs();
    if (fLine1LastUpdate == 0 || now - fLine1LastUpdate > fTextLineDelay) {
        fShown[0] = pValue;
        fLine1LastUpdate = now;
        RefreshLater();
    }
}

void TWinProgressDialog::SetTextLine2(const QString& pValue)
{
    fLine2 = pValue;
    const qint64 now = ProgressClock::NowMs();
    if (fLine2LastUpdate == 0 || now - fLine2LastUpdate > fTextLineDelay) {
        fShown[1] = pValue;
        fLine2LastUpdate = now;
        RefreshLater();
    }
}

void TWinProgressDialog::SetTextFooter(const QString& pValue)
{
    fFooter = pValue;
    RefreshLater();
}

void TWinProgressDialog::SetCancelMessage(const QString& pValue)
{
    fCancelMessage = pValue;
    RefreshLater();
}

void TWinProgressDialog::SetMax(int pValue)
{
    fMax = pValue;
    RefreshLater();
}

void TWinProgressDialog::SetPosition(int pValue)
{
    // The pace counts from the last time the position was seen where the
    // clock started it: the first position set while the window is up, set
    // again unmoved (work that has not begun takes no share of the time).
    if (!fPaceStarted || (pValue == fPosition && fPosition == fStartPosition)) {
        fStartMs = ProgressClock::NowMs();
        fStartPosition = pValue;
        fPaceStarted = true;
    }
    fPosition = pValue;
    RefreshLater();
}

void TWinProgressDialog::StepIt()
{
    StepIt(1, QString(), QString(), false);
}

void TWinProgressDialog::StepBy(int pDelta)
{
    StepIt(pDelta, QString(), QString(), false);
}

void TWinProgressDialog::StepIt(int pDelta, const QString& pLine1, const QString& pLine2)
{
    StepIt(pDelta, pLine1, pLine2, !AutoCalcFooter());
}

void TWinProgressDialog::StepIt(int pDelta, const QString& pLine1, const QString& pLine2, bool pResetFootor)
{
    SetPosition(fPosition + pDelta);
    UpdateTextLines(pLine1, pLine2, pResetFootor);
    const qint64 now = ProgressClock::NowMs();
    if (now - fTimer > 500) {
        QString status = fStatusCaption;
        status.replace(QStringLiteral("%max%"), dialogNumber(fMax))
            .replace(QStringLiteral("%unit%"), fItemUnit)
            .replace(QStringLiteral("%pos%"), dialogNumber(fPosition));
        SetTextLine1(status);
        SetTextLine2(text("%1 left: ").arg(fItemUnit) + dialogNumber(qint64(fMax) - fPosition));
        fTimer = now;
    }
    // The texts change twice a second; the window's events (a timer, a
    // repaint, Cancel) are handled between steps every few hundredths of a
    // second, so that a long walk on the main thread leaves it answering.
    static qint64 eventsHandled = 0;
    if (MainThread::IsMainThread() && now - eventsHandled >= HandleEventsEveryMs) {
        eventsHandled = now;
        QCoreApplication::processEvents();
    }
}

void TWinProgressDialog::UpdateTextLines(const QString& pLine1, const QString& pLine2, bool pResetFootor)
{
    if (!pLine1.isEmpty())
        SetTextLine1(pLine1);
    if (!pLine2.isEmpty())
        SetTextLine2(pLine2);
    if (pResetFootor)
        SetTextFooter(QString());
}

void TWinProgressDialog::ZipProgress(QObject*, int pProgress, bool& pAbort)
{
    SetPosition(pProgress);
    if (!AutoCalcFooter())
        SetTextFooter(QString());
    pAbort = IsCancelled();
}
