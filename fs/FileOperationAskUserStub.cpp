// STUB FOR THE BURNER BRANCH ONLY: the lead drops this file at merge. The
// engine's own definitions (the dialog rule and the source list's skipped
// items) replace it; they live with the engine.
#include "FileOperation.h"

#include "Dialog.h"
#include "Streams.h"

int TFileOperation::AskUser(TFileOperationRun& run, const QString& message, int buttons, TKovDialogType kind)
{
    const TFileOperationFlags flags = run.Options.Flags;
    if (kind == TKovDialogType::dtError && run.Log)
        run.Log->WriteWideStringLine(QStringLiteral("Error: ") + message, true);
    if ((kind == TKovDialogType::dtError && (flags.Has(fofNoErrors) || flags.Has(fofSilent))) ||
        (kind == TKovDialogType::dtConfirmation && (flags.Has(fofNoConfirmations) || flags.Has(fofSilent))))
        return drNo;
    return TDialog::Show(message, kind, TKovDialogButtons::FromMask(quint64(buttons)), drOk);
}

TKovPathList& TKovFileOperationPathList::SkippedItems()
{
    if (!fSkippedItems)
        fSkippedItems = std::make_shared<TKovPathList>();
    return *fSkippedItems;
}
