/*
 * Reads a folder's files from the database as a forward stream, and sums them up so that the
 * folder's files can appear as one node. A constructor stores a statement, and the rows are
 * fetched by Open on the first GetNextFile or by Reset, which runs the statement again from the
 * start. Lists, clipboard text and path files are built by calling Reset and then draining
 * GetNextFile, so they share one record set and move its position. fSizeRecord.Files is -1 while
 * the count is unknown; totals or opened rows replace it. Without a live connection no file is
 * handed out.
 */
#ifndef HARROWMERE_SERVICE

#include "FileCollectionHM.h"

#include "ClipboardText.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FileDictionary.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "RecordSetFieldRow.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

namespace {

// The Windows attribute bit for compressed files.
constexpr TAttributes CompressedAttribute = 2048;
// Stored in place of real attributes when the files of the collection do not agree in theirs.
constexpr TAttributes MixedAttributes = 0x80000000u;

} // namespace

TFileCollectionHM::TFileCollectionHM(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                                     TDateTime pLastChangeDate, bool pCalculateTotalSizeOnCreate,
                                     bool pIncludeSubFolders, const TSearchOptionCollectionHM* pSearchOptions)
{
    fLastChangeTime = TKovFileTime::FromDateTime(pLastChangeDate);
    // Setup has to run before the totals, which need the connection, the parent folder and the
    // subfolder setting. The date set above is only a starting value: totals that find files
    // replace it with the one from the database.
    Setup(pConnection, pFolder, pIncludeSubFolders);
    if (pCalculateTotalSizeOnCreate)
        CalculateTotals(pLastChangeDate, pSearchOptions);
    if (pFolder)
        fStatement = TFolderQueryTexts(NodeQueryScope(*pFolder))
                         .GetFilesQuery(pLastChangeDate, pIncludeSubFolders, pSearchOptions);
}

TFileCollectionHM::TFileCollectionHM(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                                     const QString& pStatement, const QVariantList& pParameters,
                                     bool pIncludeSubFolders)
    : fStatement(pStatement), fParameters(pParameters)
{
    Setup(pConnection, pFolder, pIncludeSubFolders);
}

std::unique_ptr<TFileCollectionHM> TFileCollectionHM::CreateTopFiles(const TDBConnectionPtr& pConnection,
                                                                     TFolderDataHM* pFolder, int pFileCount,
                                                                     TDateTime pLastWriteTime,
                                                                     bool pIncludeSubFolders)
{
    // The folder is dereferenced at once here, so it must not be null; the same holds for
    // CreateCheckedFiles.
    const QString sql =
        TFolderQueryTexts(NodeQueryScope(*pFolder))
            .GetTopFilesQuery(pFileCount, pLastWriteTime, pIncludeSubFolders, TreeNodeHost().SearchFilter());
    auto files =
        std::make_unique<TFileCollectionHM>(pConnection, pFolder, sql, QVariantList(), pIncludeSubFolders);
    // Opening here makes a failing statement surface to the caller as EBaseDBException. Left to
    // the first GetNextFile, the same failure would look like an empty list.
    files->Open();
    return files;
}

std::unique_ptr<TFileCollectionHM> TFileCollectionHM::CreateCheckedFiles(const TDBConnectionPtr& pConnection,
                                                                         TFolderDataHM* pRootFolder,
                                                                         quint32 pCheckFlag)
{
    const QString sql = TFolderQueryTexts(NodeQueryScope(*pRootFolder)).GetCheckedFilesQuery(pCheckFlag);
    return std::make_unique<TFileCollectionHM>(pConnection, pRootFolder, sql, QVariantList(), true);
}

TFileCollectionHM::~TFileCollectionHM()
{
    if (fRecordSet) {
        // An exception leaving a destructor would end the program, so a failure to close the rows
        // is swallowed.
        try {
            fRecordSet->Close();
        } catch (...) {
        }
    }
}

void TFileCollectionHM::Setup(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                              bool pIncludeSubFolders)
{
    fName = '[' + QCoreApplication::translate("TFileCollectionHM", "Files") + ']';
    // -1 means not counted yet, which differs from 0, a folder known to have no files.
    fSizeRecord.Files = -1;
    fIncludeSubFolders = pIncludeSubFolders;
    SetParentFolder(pFolder);
    // A connection that is not open is not kept. The collection then still works as a node, but
    // its reading methods return early.
    if (pConnection && pConnection->Connected())
        fConnection = pConnection;
}

TFolderDataHM* TFileCollectionHM::Folder() const
{
    // The cast is valid only for a folder, so a parent of another kind gives null just as a
    // missing parent does.
    return fParentFolder && fParentFolder->IsFolder() ? static_cast<TFolderDataHM*>(fParentFolder) : nullptr;
}

void TFileCollectionHM::CalculateTotals(TDateTime pLastChangeDate,
                                        const TSearchOptionCollectionHM* pSearchOptions)
{
    TFolderDataHM* folder = Folder();
    if (!fConnection || !folder)
        return;
    const TFolderQueryTexts texts(NodeQueryScope(*folder));
    TDBRecordSetPtr rows =
        fConnection->Query(texts.GetFileFormerInformationQueryFILESPart(pLastChangeDate, pSearchOptions,
                                                                        fIncludeSubFolders, TQueryColumns()),
                           {});
    // An aggregate over no rows still returns one row filled with NULL, so a NULL in the first
    // column means no files just as an empty result does.
    if (rows->Eof() || rows->IsNull(0)) {
        ResetSizes();
        fSizeRecord.Files = 0;
        return;
    }
    const TRecordSetFieldRow row(rows.get());
    fSizeRecord.Assign(&row, 0);
    // This helper and the row wrapper above both read through rows, so neither may be used once
    // rows is released further down.
    auto time = [&rows](int i) { return TKovFileTime::FromDateTime(rows->Field(i).toDouble()); };
    fLastAccessTime = time(6);
    fLastChangeTime = time(7);
    fCreationTime = time(8);
    const QString maxOwner = rows->Field(9).toString();
    // The query delivers the highest and the lowest owner name. If they are equal, ignoring case,
    // all files share that owner; otherwise a translated word stands in for the name.
    SetOwner(maxOwner.compare(rows->Field(10).toString(), Qt::CaseInsensitive) == 0
                 ? maxOwner
                 : QCoreApplication::translate("TFileCollectionHM", "Multiple"));
    const auto maxAttributes = static_cast<TAttributes>(rows->Field(11).toLongLong());
    const auto minAttributes = static_cast<TAttributes>(rows->Field(12).toLongLong());
    // Bit 2 records compressed files and bit 1 uncompressed ones. With a maximum of 2080 and a
    // minimum of 32 both tests succeed and add 3, and since the two values differ the attributes
    // become MixedAttributes.
    if (maxAttributes & CompressedAttribute)
        fSizeRecord.Compression |= 2;
    if (!(minAttributes & CompressedAttribute))
        fSizeRecord.Compression |= 1;
    fAttributes = maxAttributes == minAttributes ? maxAttributes : MixedAttributes;
    rows.reset();
    // Date 0 means current data, which has no former versions to add.
    if (pLastChangeDate == 0)
        return;
    rows = fConnection->Query(texts.GetFolderFormerInformationQueryFileVersionPart(
                                  pLastChangeDate, pSearchOptions, TQueryColumns()),
                              {});
    if (!rows->Eof() && !rows->IsNull(0)) {
        const TRecordSetFieldRow versions(rows.get());
        // Former versions add to the sizes but are not files of their own. The count is saved and
        // put back, so 10 files with 25 versions still count as 10.
        const qint32 files = fSizeRecord.Files;
        fSizeRecord.Add(&versions, 0);
        fSizeRecord.Files = files;
    }
}

void TFileCollectionHM::Open()
{
    if (!fConnection)
        return;
    try {
        fRecordSet = fConnection->Query(fStatement, fParameters);
    } catch (const EOleException& e) {
        fRecordSet.reset();
        fSizeRecord.Files = 0;
        // The statement is appended to the message so that the failing SQL can be seen where the
        // error is shown or logged.
        throw EBaseDBException(ExceptionMessage(e) + "\r\n" + fStatement, -1);
    }
    // A count already set by the totals is kept; only an unknown or zero count is taken from the
    // rows.
    if (!fRecordSet->Eof() && fSizeRecord.Files <= 0)
        fSizeRecord.Files = fRecordSet->RecordCount();
}

void TFileCollectionHM::Reset(int pRetryCount)
{
    for (int attempt = 0;; ++attempt) {
        try {
            // The old rows are released before the statement runs again, so the position of an
            // earlier reader is lost. With pRetryCount 2 the statement runs at most three times
            // before the error is passed on.
            fRecordSet.reset();
            if (!fConnection)
                return;
            fRecordSet = fConnection->Query(fStatement, fParameters);
            return;
        } catch (const EOleException&) {
            fRecordSet.reset();
            fSizeRecord.Files = 0;
            if (attempt >= pRetryCount)
                throw;
            // The random pause of 5 to 49 ms keeps several clients that failed together from
            // retrying in step.
            QThread::msleep(5 + QRandomGenerator::global()->bounded(45));
        }
    }
}

void TFileCollectionHM::Refresh(TDateTime pLastWriteTime, const TSearchOptionCollectionHM* pSearchOptions)
{
    // The rows go first because they belong to the old time and filter. Without a connection or
    // folder the method ends here with the old statement still in place, and the next read would
    // run that one.
    fRecordSet.reset();
    TFolderDataHM* folder = Folder();
    if (!fConnection || !folder)
        return;
    CalculateTotals(pLastWriteTime, pSearchOptions);
    fStatement = TFolderQueryTexts(NodeQueryScope(*folder))
                     .GetFilesQuery(pLastWriteTime, fIncludeSubFolders, pSearchOptions);
    Open();
}

std::unique_ptr<TFileDataHM> TFileCollectionHM::GetNextFile()
{
    if (!fConnection)
        return nullptr;
    if (!fRecordSet) {
        try {
            Open();
        } catch (const EBaseDBException&) {
            // A failed opening ends the walk like an empty result; callers that must see the error
            // call Reset first, which throws.
            return nullptr;
        }
    }
    if (!fRecordSet || fRecordSet->Eof())
        return nullptr;
    const TRecordSetFieldRow row(fRecordSet.get());
    // With subfolders the rows come from different folders, so each file is tied to the root only.
    // Otherwise all of them belong to this folder and get it as their parent.
    std::unique_ptr<TFileDataHM> file = fIncludeSubFolders ? std::make_unique<TFileDataHM>(row, GetRoot())
                                                           : std::make_unique<TFileDataHM>(row, Folder());
    // The file has to be built before the move, since the row wrapper reads the current record.
    fRecordSet->MoveNext();
    return file;
}

TFileDataHM* TFileCollectionHM::GetNextOwnedFile()
{
    std::unique_ptr<TFileDataHM> file = GetNextFile();
    if (!file)
        return nullptr;
    fOwnedFiles.push_back(std::move(file));
    // The pointer stays valid while the vector grows, because only the owning pointers are moved
    // and not the files.
    return fOwnedFiles.back().get();
}

void TFileCollectionHM::AddAllFilesToFileDictionary(TFileDictionary& pFiles)
{
    Reset(2);
    while (std::unique_ptr<TFileDataHM> file = GetNextFile())
        pFiles.Add(pFiles.OwnsFiles() ? file.release() : new TFileDataHM(file.get()));
}

std::vector<std::unique_ptr<TFileDataHM>> TFileCollectionHM::GenerateFileList()
{
    std::vector<std::unique_ptr<TFileDataHM>> files;
    // Starting over makes the list complete even when some files were already read from this
    // collection.
    Reset(2);
    while (std::unique_ptr<TFileDataHM> file = GetNextFile())
        files.push_back(std::move(file));
    return files;
}

QString TFileCollectionHM::ClipboardText(IKovProgressControl* pProgress, bool& pCancelled)
{
    pCancelled = false;
    QString text = QCoreApplication::applicationName() +
                   QCoreApplication::translate("TFileCollectionHM", " - File List of ") +
                   (Folder() ? Folder()->GetFullPath() : QString()) + QStringLiteral("\r\n\r\n");
    Reset(2);
    if (pProgress) {
        // The count is asked after Reset because open rows can supply it while it is still
        // unknown; -1 is raised to 0 for the progress maximum.
        pProgress->SetMax(qMax(GetFileCount(), 0));
        pProgress->Show();
    }
    while (std::unique_ptr<TFileDataHM> file = GetNextFile()) {
        text += file->GetFullPath() + u'\t' + QString::number(file->GetRealSize()) + QStringLiteral("\r\n");
        if (pProgress) {
            // Cancelling is checked after the line was added, so the text returned then is a
            // partial list and the flag tells the caller to discard it.
            if (pProgress->IsCancelled()) {
                pCancelled = true;
                break;
            }
            pProgress->StepIt();
        }
    }
    if (pProgress)
        pProgress->Close();
    return text;
}

bool TFileCollectionHM::CopyToClipboard(IKovProgressControl* pProgress)
{
    // A count that is still unknown, -1, stops here just as 0 does, so totals or opened rows have
    // to come first.
    if (GetFileCount() <= 0)
        return false;
    bool cancelled = false;
    const QString text = ClipboardText(pProgress, cancelled);
    return !cancelled && WriteClipboardText(text);
}

quint32 TFileCollectionHM::SaveFilesFullPath(const QString& pFileName, const QString& pDelimiter,
                                             bool pAppend, IKovProgressControl* pProgress)
{
    // The whole text is collected before the file is opened, so cancelling leaves an existing file
    // as it was.
    QString text;
    Reset(2);
    if (pProgress) {
        pProgress->SetMax(qMax(GetFileCount(), 0));
        pProgress->Show();
    }
    while (std::unique_ptr<TFileDataHM> file = GetNextFile()) {
        text += file->GetFullPath() + pDelimiter;
        if (pProgress) {
            if (pProgress->IsCancelled()) {
                pProgress->Close();
                return 1223;
            }
            pProgress->StepIt();
        }
    }
    if (pProgress)
        pProgress->Close();
    QFile out(pFileName);
    // Opening fails with 5 when permission is refused and with 3 for any other reason; a write
    // that takes fewer bytes than given returns 29.
    if (!out.open(pAppend ? QIODevice::Append : QIODevice::WriteOnly | QIODevice::Truncate))
        return out.error() == QFileDevice::PermissionsError ? 5 : 3;
    const QByteArray bytes = text.toUtf8();
    return out.write(bytes) == bytes.size() ? 0 : 29;
}

QString TFileCollectionHM::GetFullPath() const
{
    // The node is shown as a pattern below its folder: C:\Data becomes C:\Data\*.*.
    return IncludePathDelimiter(fParentFolder ? fParentFolder->GetFullPath() : QString()) +
           QStringLiteral("*.*");
}

QString TFileCollectionHM::GetShortPath() const
{
    return IncludePathDelimiter(fParentFolder ? fParentFolder->GetShortPath() : QString()) +
           QStringLiteral("*.*");
}

int TFileCollectionHM::GetPathLength() const
{
    // Only the folder's path counts, without the pattern: 7 for C:\Data, although GetFullPath
    // returns 11 characters.
    return fParentFolder ? int(fParentFolder->GetFullPath().size()) : 0;
}

bool TFileCollectionHM::StillExisting() const
{
    return fParentFolder && fParentFolder->StillExisting();
}

qint32 TFileCollectionHM::GetFileCount() const
{
    // RecordCount is asked only while the rows are open and not at their end; otherwise the stored
    // value is returned, which can be -1.
    if (fSizeRecord.Files == -1 && fRecordSet && !fRecordSet->Eof())
        return fRecordSet->RecordCount();
    return fSizeRecord.Files;
}

#endif
