/*
 * Turns a scanning root's status and error reports into UPDATE statements on its ROOTS row. The
 * wrapped writer supplies the table name, runs the statements and answers the questions about
 * begin time and table prefix. A failing error report is logged here, while a failing status
 * update reaches the caller.
 */
#include "RootScanDataBase.h"

#include "CustomRootData.h"
#include "DateTime.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "ServiceDataBase.h"

#include <QRegularExpression>

TRootScanDataBase::TRootScanDataBase(std::unique_ptr<TServiceDataBase> pWriter) : fWriter(std::move(pWriter))
{
}

// Defined here because the header just forward-declares TServiceDataBase, and unique_ptr needs the
// full type to delete it.
TRootScanDataBase::~TRootScanDataBase() = default;

void TRootScanDataBase::SetRootStatus(int pRootID, const QString& pStatus, int pFileCount)
{
    const QString status = TServiceDataBase::FitText(pStatus, 255);
    // A count of -1 means unknown and leaves SCANNED_FILES as it was; 0 is written.
    if (pFileCount == -1)
        fWriter->ExecuteRootParamStatement(
            "UPDATE " + fWriter->RootsTableName() + " SET STATUS=? WHERE ROOT_ID=?", {status, pRootID});
    else
        fWriter->ExecuteRootParamStatement("UPDATE " + fWriter->RootsTableName() +
                                               " SET STATUS=?, SCANNED_FILES=? WHERE ROOT_ID=?",
                                           {status, pFileCount, pRootID});
}

void TRootScanDataBase::UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder, const QString& pStatus,
                                                           int pRootID, const QString&)
{
    SetRootStatus(pRootID, pStatus, pRootFolder ? pRootFolder->GetFileCount() : -1);
}

void TRootScanDataBase::SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode,
                                     bool pUpdateLastScanTime, bool pUpdateNextScanTime)
{
    if (!pRoot)
        return;
    // One line of at most the column's length.
    QString message = pMessage;
    message.replace(QRegularExpression(QStringLiteral("[\r\n]+")), QStringLiteral(" "));
    message = TServiceDataBase::FitText(message, 2000);
    // Column text and bound values grow side by side, so each added "?" needs its value appended
    // in the same order; ROOT_ID comes last for the WHERE.
    QString set = QStringLiteral("ERROR=?");
    QVariantList values{message};
    if (pErrorCode >= 0) {
        set += QStringLiteral(", ERROR_CODE=?");
        values << pErrorCode;
    }
    set += QStringLiteral(", SCANNOW=0");
    if (pUpdateLastScanTime) {
        set += QStringLiteral(", LASTSCAN_TIME=?");
        values << double(Now());
    }
    if (pUpdateNextScanTime) {
        set += QStringLiteral(", NEXTSCAN_TIME=?");
        values << double(pRoot->CalculateNextScanTime());
    }
    values << pRoot->RootID();
    // Memory is updated before the row, so the root counts as failed even when the UPDATE below
    // does not get through.
    pRoot->SetLastError(message, pErrorCode >= 0 ? pErrorCode : pRoot->ErrorCode());
    pRoot->SetErrorWritten(true);
    try {
        fWriter->ExecuteRootParamStatement(
            "UPDATE " + fWriter->RootsTableName() + " SET " + set + " WHERE ROOT_ID=?", values);
    } catch (const std::exception& e) {
        TServiceDataBase::LogEvent("Database error: " + ExceptionMessage(e), 2);
    }
}

TDateTime TRootScanDataBase::BeginScanTime() const
{
    return fWriter->BeginScanTime();
}

QString TRootScanDataBase::RootsTablePreFix() const
{
    return fWriter->RootsTablePreFix();
}
