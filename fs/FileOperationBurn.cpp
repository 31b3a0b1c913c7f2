/*
 * Burns a run's sources to a disc and turns what the burner reports into the run's counters, log
 * lines, error dictionary and skipped items. The burner is set up first, then the disc is scanned,
 * the space checked, and only then are the paths added and the burn started. Item events fill a
 * shared, locked record while the calling thread polls progress and watches for a cancel. Once the
 * burn has ended, that record decides which sources stay in the list.
 */
#include "FileOperation.h"

#include "Dialog.h"
#include "DirectoryHelpers.h"
#include "DiscBurner.h"
#include "FileHelpers.h"
#include "Path.h"
#include "Streams.h"
#include "SysErrors.h"
#include "SystemUtils.h"

#include <QCoreApplication>
#include <QMutex>

namespace {

// What the burner's item events said: the items written whole and the last
// item's failure. Filled on the burner's thread, read after it ended.
struct TBurnedItems {
    QMutex Lock;
    QStringList Written;
    // Keyed by the name the item event carried; the closing loop looks sources up here without
    // their trailing delimiter.
    QHash<QString, quint32> Failed;
    // A later success does not reset it: item codes 0, 5, 0 leave 5, which becomes the run's
    // result when the burner has no error of its own.
    quint32 LastItemError = 0;
};

int okButton()
{
    return int(TKovDialogButtons{dbOk}.ToMask());
}

// Adds up the bytes to burn, walking into folders. A negative size counts as 0, so sizes of 100,
// -1 and 50 give 150 rather than 149.
qint64 sourcesSize(const TKovPathList& sources)
{
    qint64 total = 0;
    for (const QString& source : sources.Strings()) {
        if (IOIsDirectory(source)) {
            for (const QString& file : IOGetFileList(source, true, true, false))
                total += qMax<qint64>(0, IOGetFileSize(file));
        } else {
            total += qMax<qint64>(0, IOGetFileSize(source));
        }
    }
    return total;
}

// The burner's item event: logs the item, counts it, and reports a failure
// unless the run hides its errors.
void ReportBurnedItem(TFileOperationRun& run, TBurnedItems& items, const QString& fileName, quint32 errorCode)
{
    {
        // The lock covers only the record and is released before the log and the dialog, so an
        // open error message does not keep others from reading the items.
        QMutexLocker lock(&items.Lock);
        if (errorCode == 0)
            items.Written << fileName;
        else
            items.Failed.insert(fileName, items.LastItemError = errorCode);
    }
    if (errorCode == 0) {
        run.Counters.IncAffectedFiles();
    } else {
        run.Counters.IncFailedFiles();
        run.Counters.SetLastErrorCode(errorCode);
    }
    const TFileOperationFlags flags = run.Options.Flags;
    if (run.Log)
        run.Log->LogBuringFile(fileName, errorCode);
    if (errorCode != 0 && !flags.Has(fofNoErrors) && !flags.Has(fofSilent))
        TDialog::Show(QStringLiteral("Error while burning file \"%1\" to disk").arg(fileName) +
                          QStringLiteral("\r\n") + SysErrorMessage(errorCode),
                      TKovDialogType::dtError, {dbClose}, drClose);
}

} // namespace

quint32 TFileOperation::BurnFilesToDisc(TFileOperationRun& run)
{
    const TFileOperationFlags flags = run.Options.Flags;
    // The download-link message does not go through AskUser, so its suppression flags have to be
    // tested here.
    const bool quiet = flags.Has(fofSilent) || flags.Has(fofNoErrors);
    std::unique_ptr<TKovDiscBurner> burner;
    try {
        // Silent runs never wait for a disc: nobody could insert one.
        burner = std::make_unique<TKovDiscBurner>(flags.Has(fofSilent));
    } catch (const EKovDiscBurnerIMAPIException& e) {
        if (!quiet)
            EKovDiscBurnerIMAPIException::ShowErrorWithDownloadLink(e.Message());
        return WinError::INVALID_FUNCTION;
    }

    // The destination is a recorder's address followed by the folder on its disc.
    QString folderOnDisc;
    // If no recorder is recognised, none is selected and the folder is the destination without its
    // drive.
    const QString recorder = TDiscRecorder::RecorderOfPath(run.Destination, &folderOnDisc);
    if (!recorder.isEmpty())
        burner->SelectRecorder(recorder);
    else
        folderOnDisc = TPath::ExtractFullPathWithoutDrive(run.Destination);
    burner->SetRootPath(folderOnDisc);
    burner->SetAppendToWrittenDisc(run.Options.AppendToWrittenDisc);

    try {
        burner->ScanDisc();
    } catch (const EKovDiscBurnerIMAPIException& e) {
        if (!quiet)
            EKovDiscBurnerIMAPIException::ShowErrorWithDownloadLink(e.Message());
        return quint32(e.ErrorCode());
    } catch (const Exception& e) {
        AskUser(run, e.Message() + QStringLiteral("\r\n") + e.ClassName(), okButton(), TKovDialogType::dtError);
        return WinError::INVALID_FUNCTION;
    }
    // A cancel during the scan is also noted in the counters, because the log's closing summary
    // takes its wording from them.
    if (burner->Canceled()) {
        run.Counters.CancelOperation();
        return WinError::CANCELLED;
    }

    // A TotalSize of 0 means the caller gave none, so the sources are measured here. A total
    // exactly equal to the available space still passes the check below.
    const qint64 total = run.TotalSize > 0 ? qint64(run.TotalSize) : sourcesSize(*run.Sources);
    burner->SetRequiredSpace(total);
    // A disc that is grown has only its free part left.
    if ((burner->AppendToWrittenDisc() ? burner->GetFreeSpace() : burner->DiscSize()) < total) {
        AskUser(run,
                QStringLiteral("The selected files and directories are too large. Cannot burn files or directories "
                               "which are larger than the inserted media."),
                okButton(), TKovDialogType::dtError);
        return WinError::END_OF_MEDIA;
    }

    burner->SetPreserveDirectoryLevel(run.PreserveLevel);
    burner->SetDiscName(QCoreApplication::applicationName());
    auto items = std::make_shared<TBurnedItems>();
    // The handler co-owns the items but only borrows the run, so the run must outlive the last
    // item event.
    burner->OnBurningItem = [&run, items](TKovDiscBurner*, const QString& fileName, quint32 errorCode) {
        ReportBurnedItem(run, *items, fileName, errorCode);
    };
    burner->AddPaths(run.Sources->Strings());
    if (run.Progress)
        run.Progress->Show();
    burner->Burn();

    quint32 result = 0;
    if (burner->Canceled()) {
        run.Counters.CancelOperation();
        result = WinError::CANCELLED;
    } else {
        quint32 shown = 0;
        // Testing the thread as well ends the loop when it stops without reporting completion.
        while (!burner->BurningDone() && burner->ThreadRunning()) {
            if (run.Progress && run.Progress->IsCancelled()) {
                burner->Cancel();
                break;
            }
            TSystem::Delay(500, true);
            // The burner reports an absolute value while StepIt takes a difference: readings of 10
            // and then 25 give steps of 10 and 15.
            const quint32 now = burner->GetCurrentProgress();
            if (run.Progress)
                run.Progress->StepIt(int(now) - int(shown), burner->StatusMessage(), QString());
            shown = qMax(shown, now);
        }
        // The outcome is read only after the thread has ended. A cancel outranks the burner's own
        // error, which outranks the last item failure.
        burner->WaitForThread();
        if (burner->Canceled()) {
            run.Counters.CancelOperation();
            result = WinError::CANCELLED;
        } else if (burner->ErrorCode() != 0) {
            result = quint32(burner->ErrorCode());
        } else {
            QMutexLocker lock(&items->Lock);
            result = items->LastItemError;
        }
    }

    // Only what is on the disc stays a source (the after-burn move to the
    // Trash takes the sources); everything else is a skipped item.
    QMutexLocker lock(&items->Lock);
    // Iterates over a copy, since the loop removes entries from the run's list.
    const QStringList sources = run.Sources->Strings();
    for (const QString& source : sources) {
        const QString item = WithoutTrailingDelimiter(source);
        if (items->Written.contains(item))
            continue;
        run.Sources->SkippedItems().Add(source);
        run.Sources->Remove(source);
        // An item's own failure code wins over the run's result. In a canceled run an unreported
        // source gets CANCELLED; if the result is 0, it is skipped without a dictionary entry.
        const quint32 code = items->Failed.value(item, result);
        if (run.Errors && code != 0)
            run.Errors->insert(source, code);
    }
    if (run.Progress)
        run.Progress->Close();
    return result;
}
