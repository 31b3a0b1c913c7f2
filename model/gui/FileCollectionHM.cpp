
/*
 * Represents the files of one folder, on request with those of its subfolders, as a node backed by
 * a database statement. Constructors and factories settle the statement; Open or Reset runs it,
 * and GetNextFile hands out one file at a time until it returns null. The record set and the files
 * read ahead in fAhead form a single cursor shared by all methods, so a second walk on the same
 * object ends the first. ForEachFile wraps such a walk for the bulk operations. Totals come from
 * separate queries in CalculateTotals.
 */
#include "FileCollectionHM.h"

#include "DBFailureWatch.h"
#include "ReportFile.h"
#include "SysErrors.h"

#include "CheckedPathList.h"
#include "ClipboardText.h"
#include "CommonGlobalOptions.h"
#include "CustomRootData.h"
#include "DBExceptions.h"
#include "FileAge.h"
#include "FileDictionary.h"
#include "FileNames.h"
#include "FolderDataHM.h"
#include "NodeQueryTexts.h"
#include "NodeReads.h"
#include "PathList.h"
#include "RecordSetFieldRow.h"
#include "SystemImageList.h"

#include <QCoreApplication>
#include <cerrno>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>

namespace {

constexpr TAttributes CompressedAttribute = 2048;
// Stored in fAttributes instead of real attributes when the highest and lowest values of the files
// differ.
constexpr TAttributes MixedAttributes = 0x80000000u;

} // namespace

TFileCollectionHM::TFileCollectionHM(const TDBConnectionPtr& pConnection, TFolderDataHM* pFolder,
                                     TDateTime pLastChangeDate, bool pCalculateTotalSizeOnCreate,
                                     bool pIncludeSubFolders, const TSearchOptionCollectionHM* pSearchOptions)
{
    fLastChangeTime = TKovFileTime::FromDateTime(pLastChangeDate);
    Setup(pConnection, pFolder, pIncludeSubFolders);
    // Has to follow Setup, which provides the connection and the folder that the totals are
    // queried with.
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
    const QString sql =
        TFolderQueryTexts(NodeQueryScope(*pFolder))
            .GetTopFilesQuery(pFileCount, pLastWriteTime, pIncludeSubFolders, TreeNodeHost().SearchFilter());
    auto files =
        std::make_unique<TFileCollectionHM>(pConnection, pFolder, sql, QVariantList(), pIncludeSubFolders);
    // Opening here makes a failing statement throw from the factory; left to GetNextFile, the same
    // failure would look like an empty result.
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

std::unique_ptr<TFileCollectionHM> TFileCollectionHM::CreateForXML(TFolderDataHM* pParent)
{
    // Without a connection this is a plain node: Open does nothing and GetNextFile returns null at
    // once.
    return std::make_unique<TFileCollectionHM>(TDBConnectionPtr(), pParent, QString(), QVariantList(), false);
}

TFileCollectionHM::~TFileCollectionHM()
{
    if (fRecordSet) {
        // An exception leaving a destructor would end the program, so a failure to close is
        // swallowed.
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
    // -1 means not counted yet, as distinct from 0 for no files; GetFileCount and Open depend on
    // the difference.
    fSizeRecord.Files = -1;
    fIncludeSubFolders = pIncludeSubFolders;
    SetParentFolder(pFolder);
    // A connection that is not open is not kept, and the reading methods then act as if none had
    // been given.
    if (pConnection && pConnection->Connected())
        fConnection = pConnection;
}

TFolderDataHM* TFileCollectionHM::Folder() const
{
    // The parent may be something other than a folder, so its kind is checked before the cast;
    // callers must expect null.
    return fParentFolder && fParentFolder->IsFolder() ? static_cast<TFolderDataHM*>(fParentFolder) : nullptr;
}

// Takes the totals from one query over the files and, when a date is given, adds those of former
// file versions from a second one. Without a connection or folder the sizes stay untouched.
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
    // Totals over nothing can arrive as no row or as a row of nulls; both count as zero files.
    if (rows->Eof() || rows->IsNull(0)) {
        AssignTotals(nullptr, 0);
        return;
    }
    const TRecordSetFieldRow row(rows.get());
    AssignTotals(&row, 0);
    // Releases the first result before the second query. The row object above reads through this
    // pointer and must not be used from here on.
    rows.reset();
    if (pLastChangeDate == 0)
        return;
    rows = fConnection->Query(texts.GetFolderFormerInformationQueryFileVersionPart(
                                  pLastChangeDate, pSearchOptions, TQueryColumns()),
                              {});
    if (!rows->Eof() && !rows->IsNull(0)) {
        const TRecordSetFieldRow versions(rows.get());
        // Versions add to the sizes but are not files of their own, so the count is put back
        // afterwards: 10 files with 4 former versions remain 10 files.
        const qint32 files = fSizeRecord.Files;
        fSizeRecord.Add(&versions, 0);
        fSizeRecord.Files = files;
    }
}

// Reads one row by offsets from pStart: the sizes first, then the times at 6 to 8, the highest and
// lowest owner at 9 and 10, and the highest and lowest attributes at 11 and 12. A missing row or a
// null first field resets the sizes and sets the count to 0, no longer -1.
void TFileCollectionHM::AssignTotals(const IFieldRow* pRow, int pStart)
{
    if (!pRow || pRow->Field(pStart).isNull()) {
        ResetSizes();
        fSizeRecord.Files = 0;
        return;
    }
    fSizeRecord.Assign(pRow, pStart);
    auto field = [pRow, pStart](int i) { return pRow->Field(pStart + i); };
    auto time = [&field](int i) { return TKovFileTime::FromDateTime(field(i).toDouble()); };
    fLastAccessTime = time(6);
    fLastChangeTime = time(7);
    fCreationTime = time(8);
    const QString maxOwner = field(9).toString();
    // If the highest and lowest owner agree, every file in between has the same one, so the files
    // need not be read. The comparison ignores letter case.
    SetOwner(maxOwner.compare(field(10).toString(), Qt::CaseInsensitive) == 0
                 ? maxOwner
                 : QCoreApplication::translate("TFileCollectionHM", "Multiple"));
    const auto maxAttributes = static_cast<TAttributes>(field(11).toLongLong());
    const auto minAttributes = static_cast<TAttributes>(field(12).toLongLong());
    // The two bits are set independently. A maximum of 2080 and a minimum of 32 set both and give
    // 3; 2080 for both sets just bit 2, and 32 for both just bit 1.
    if (maxAttributes & CompressedAttribute)
        fSizeRecord.Compression |= 2;
    if (!(minAttributes & CompressedAttribute))
        fSizeRecord.Compression |= 1;
    fAttributes = maxAttributes == minAttributes ? maxAttributes : MixedAttributes;
}

void TFileCollectionHM::Open()
{
    if (!fConnection)
        return;
    try {
        // Files read ahead belong to the previous cursor and would otherwise come out before the
        // new rows.
        fAhead.clear();
        fRecordSet = fConnection->Query(fStatement, fParameters);
    } catch (const EOleException& e) {
        // Leaves no cursor and a count of 0, then reports the failure as another exception type
        // whose message includes the statement.
        fRecordSet.reset();
        fSizeRecord.Files = 0;
        throw EBaseDBException(ExceptionMessage(e) + "\r\n" + fStatement, -1);
    }
    // A count already found by CalculateTotals is kept; the record set is asked just when the
    // count is unknown or 0.
    if (!fRecordSet->Eof() && fSizeRecord.Files <= 0)
        fSizeRecord.Files = fRecordSet->RecordCount();
}

// Runs the statement again so that the next walk starts at the first row. A pRetryCount of 2
// allows three attempts in all. Unlike Open, it lets the database exception of the last attempt
// through unchanged. Without a connection it clears the cursor and returns.
void TFileCollectionHM::Reset(int pRetryCount)
{
    for (int attempt = 0;; ++attempt) {
        try {
            fRecordSet.reset();
            fAhead.clear();
            if (!fConnection)
                return;
            fRecordSet = fConnection->Query(fStatement, fParameters);
            return;
        } catch (const EOleException&) {
            fRecordSet.reset();
            fSizeRecord.Files = 0;
            if (attempt >= pRetryCount)
                throw;
            // Waits 5 to 49 milliseconds; the random part keeps two clients that got in each
            // other's way from retrying in step.
            QThread::msleep(5 + QRandomGenerator::global()->bounded(45));
        }
    }
}

void TFileCollectionHM::Refresh(TDateTime pLastWriteTime, const TSearchOptionCollectionHM* pSearchOptions)
{
    fRecordSet.reset();
    fAhead.clear();
    TFolderDataHM* folder = Folder();
    if (!fConnection || !folder)
        return;
    // The totals come before Open, which takes the record set's count if they give none.
    CalculateTotals(pLastWriteTime, pSearchOptions);
    fStatement = TFolderQueryTexts(NodeQueryScope(*folder))
                     .GetFilesQuery(pLastWriteTime, fIncludeSubFolders, pSearchOptions);
    Open();
}

// The caller owns the file. Null means the end of the rows, but also a missing connection or a
// statement that failed to open, so a caller that must tell these apart calls Reset first, which
// throws.
std::unique_ptr<TFileDataHM> TFileCollectionHM::GetNextFile()
{
    if (!fConnection)
        return nullptr;
    if (!fRecordSet) {
        try {
            Open();
        } catch (const EBaseDBException&) {
            return nullptr;
        }
    }
    // Without subfolders the files share one parent folder, so no path has to be looked up and
    // each row can be read when it is asked for.
    if (!fIncludeSubFolders) {
        if (!fRecordSet || fRecordSet->Eof())
            return nullptr;
        const TRecordSetFieldRow row(fRecordSet.get());
        std::unique_ptr<TFileDataHM> file = std::make_unique<TFileDataHM>(row, Folder());
        fRecordSet->MoveNext();
        return file;
    }
    // With subfolders each file can lie in a different folder, so rows are read in blocks of up to
    // ReadAheadFiles and their parent paths are queried together. A new block starts when the last
    // one is used up, which means that the record set is usually ahead of the file handed out.
    if (fAhead.empty() && fRecordSet) {
        std::vector<TFileDataHM*> batch;
        while (fAhead.size() < ReadAheadFiles && !fRecordSet->Eof()) {
            const TRecordSetFieldRow row(fRecordSet.get());
            fAhead.push_back(std::make_unique<TFileDataHM>(row, GetRoot()));
            // The plain pointers stay valid while the queue grows, because it holds pointers and
            // the files themselves do not move.
            batch.push_back(fAhead.back().get());
            fRecordSet->MoveNext();
        }
        // A path that cannot be read here is asked for again by its file.
        TFileDataHM::QueryParentPaths(batch, false);
    }
    if (fAhead.empty())
        return nullptr;
    std::unique_ptr<TFileDataHM> file = std::move(fAhead.front());
    fAhead.pop_front();
    return file;
}

TFileDataHM* TFileCollectionHM::GetNextOwnedFile()
{
    std::unique_ptr<TFileDataHM> file = GetNextFile();
    if (!file)
        return nullptr;
    // The collection keeps the file, so the pointer returned must not be used once the collection
    // is gone.
    fOwnedFiles.push_back(std::move(file));
    return fOwnedFiles.back().get();
}

void TFileCollectionHM::AddAllFilesToFileDictionary(TFileDictionary& pFiles)
{
    Reset(2);
    while (std::unique_ptr<TFileDataHM> file = GetNextFile())
        pFiles.Add(pFiles.OwnsFiles() ? file.release() : new TFileDataHM(file.get()));
}

// False means that the statement could not be run, which is logged here instead of thrown. A
// visitor that returns false just ends the walk, and the result is still true. The file passed to
// the visitor is freed after its call, so whoever wants to keep it has to copy it.
bool TFileCollectionHM::ForEachFile(const std::function<bool(TFileDataHM&)>& pVisit) const
{
    // The walk is const for its callers although it moves the cursor; a visitor must not start
    // another one on the same collection.
    auto* self = const_cast<TFileCollectionHM*>(this);
    try {
        self->Reset(2);
    } catch (const EOleException& e) {
        LogNodeWarning(ExceptionMessage(e) + "\r\n" + fStatement);
        return false;
    }
    while (std::unique_ptr<TFileDataHM> file = self->GetNextFile())
        if (!pVisit(*file))
            break;
    return true;
}

void TFileCollectionHM::ForEachCheckedFile(quint32 pCheckFlag, TFolderDataHM* pRootFolder,
                                           const TDBConnectionPtr& pConnection,
                                           IKovProgressControl* pProgress,
                                           const std::function<void(TFileDataHM&)>& pVisit)
{
    if (!pRootFolder)
        return;
    const std::unique_ptr<TFileCollectionHM> files = CreateCheckedFiles(pConnection, pRootFolder, pCheckFlag);
    bool shown = false;
    files->ForEachFile([&](TFileDataHM& file) {
        if (pProgress && !shown) {
            // The count is known once the rows are open.
            pProgress->SetMax(qMax(files->GetFileCount(), 0));
            pProgress->Show();
            shown = true;
        }
        // The file is handled before cancelling is looked at, so a cancelled run stops after a
        // complete file.
        pVisit(file);
        if (!pProgress)
            return true;
        pProgress->StepIt();
        return !pProgress->IsCancelled();
    });
    if (pProgress)
        pProgress->Close();
}

void TFileCollectionHM::AddCheckedFilesToDictionary(TFileDictionary& pFiles, quint32 pCheckFlag,
                                                    TFolderDataHM* pRootFolder,
                                                    const TDBConnectionPtr& pConnection,
                                                    bool pAddToGlobalCheckedPaths)
{
    TKovPathList* checkedPaths = pAddToGlobalCheckedPaths ? TreeNodeHost().GlobalCheckedPaths() : nullptr;
    ForEachCheckedFile(pCheckFlag, pRootFolder, pConnection, nullptr, [&](TFileDataHM& file) {
        if (checkedPaths)
            file.AddToSelectionList(*checkedPaths);
        // A copy is stored because the visited file does not outlive the call.
        pFiles.Add(new TFileDataHM(&file));
    });
}

void TFileCollectionHM::AddCheckedFilesToSelectionList(TKovPathList& pSelectionList, quint32 pCheckFlag,
                                                       TFolderDataHM* pRootFolder,
                                                       const TDBConnectionPtr& pConnection,
                                                       IKovProgressControl* pProgress)
{
    ForEachCheckedFile(pCheckFlag, pRootFolder, pConnection, pProgress,
                       [&pSelectionList](TFileDataHM& file) { file.AddToSelectionList(pSelectionList); });
}

void TFileCollectionHM::AddAllCheckedFilesToFileDictionary(TFileDictionary& pFiles)
{
    ForEachFile([&pFiles](TFileDataHM& file) {
        // Asks each file for its state, while AddCheckedFilesToDictionary has the query select the
        // files by flag.
        const TCheckState state = file.GetCheckState();
        if (state == TCheckState::csCheckedNormal || state == TCheckState::csCheckedPressed)
            pFiles.Add(new TFileDataHM(&file));
        return true;
    });
}

void TFileCollectionHM::AddAllFilesToList(std::vector<std::unique_ptr<TFileDataHM>>& pList)
{
    ForEachFile([&pList](TFileDataHM& file) {
        pList.push_back(std::make_unique<TFileDataHM>(&file));
        return true;
    });
}

// Enters each file by itself instead of one entry for the node. This needs the rows, so a
// collection without a connection adds nothing.
void TFileCollectionHM::AddToSelectionList(TKovPathList& pList) const
{
    ForEachFile([&pList](TFileDataHM& file) {
        file.AddToSelectionList(pList);
        return true;
    });
}

void TFileCollectionHM::RemoveFromSelectionList(TKovPathList& pList) const
{
    ForEachFile([&pList](TFileDataHM& file) {
        file.RemoveFromSelectionList(pList);
        return true;
    });
}

void TFileCollectionHM::ApplyCompression(bool pDecompress)
{
    ForEachFile([pDecompress](TFileDataHM& file) {
        file.ApplyCompression(pDecompress);
        return true;
    });
}

void TFileCollectionHM::FillFernwicketWithChilds(QStringList& pMultiObjects)
{
    ForEachFile([&pMultiObjects](TFileDataHM& file) {
        pMultiObjects.append(file.GetFullPath());
        return true;
    });
}

bool TFileCollectionHM::InvokeContextMenuCommand(const QString& pCommand)
{
    // The items of such scans are not files that the local shell could find by path.
    if (IsSSHScan() || IsExchangeScan())
        return false;
    ITreeNodeHost& host = TreeNodeHost();
    QStringList paths;
    FillFernwicketWithChilds(paths);
    if (paths.isEmpty())
        return false;
    return host.ShellInvokeVerbOnObjects(paths, pCommand,
                                         host.HasOptions() && !TKOVCommonGlobalOptions::AutomatedStart());
}

// Filled at the first request and kept from then on. If the folder or the root's node reads are
// missing, the caller gets the distribution without data rather than null.
TFileAgeDistribution* TFileCollectionHM::GetFileAgeDistribution()
{
    if (!fFileAgeDistribution) {
        Distribution(true);
        // The folder's own files by age (and those below when the node
        // holds them), as the database holds them now.
        TFolderDataHM* folder = Folder();
        if (INodeReads* reads = folder ? NodeReadsOf(GetRoot()) : nullptr)
            reads->FillDistribution(folder, fFileAgeDistribution.get(), true, fIncludeSubFolders, 0);
    }
    return fFileAgeDistribution.get();
}

TFileAgeDistribution* TFileCollectionHM::GetSizeDistribution()
{
    return Distribution(false);
}

TFileAgeDistribution* TFileCollectionHM::Distribution(bool pFileAges)
{
    // A reference to the chosen member, so that the object made below is stored there and found by
    // the next call.
    std::unique_ptr<TFileAgeDistribution>& kept = pFileAges ? fFileAgeDistribution : fSizeDistribution;
    if (!kept)
        kept = TFolderDataHM::NewDistribution(pFileAges);
    return kept.get();
}

void TFileCollectionHM::ClearFileAgesDataCollection()
{
    if (fFileAgeDistribution)
        fFileAgeDistribution->Reset();
}

void TFileCollectionHM::ClearSizeDistributionDataCollection()
{
    if (fSizeDistribution)
        fSizeDistribution->Reset();
}

int TFileCollectionHM::GetImageIndex() const
{
    if (IsExchangeScan())
        return -1;
    // -2 means not looked up yet; the icon number is fetched once and then kept.
    if (fImageIndex == -2)
        fImageIndex = TKovSystemImageList::GetUnknownFileIconNumber();
    return fImageIndex;
}

int TFileCollectionHM::GetCustomImageIndex() const
{
    // Counterpart of GetImageIndex: where that gives -1, this gives an index, and the other way
    // round.
    return IsExchangeScan() ? 105 : -1;
}

TCheckState TFileCollectionHM::GetCheckState() const
{
    ITreeNodeHost& host = TreeNodeHost();
    if (!host.HasOptions())
        return TCheckState::csUncheckedNormal;
    const TCheckState state = host.CheckStateByPath(GetFullPath());
    // A clear answer for the path is enough; a mixed one has to be settled by the files, at the
    // cost of a query.
    if (state != TCheckState::csMixedNormal && state != TCheckState::csMixedPressed)
        return state;
    auto* self = const_cast<TFileCollectionHM*>(this);
    try {
        self->Reset(2);
    } catch (const EOleException&) {
        return TCheckState::csMixedPressed;
    }
    bool anyChecked = false, anyUnchecked = false;
    // This value remains when the walk yields no file at all.
    TCheckState result = TCheckState::csMixedPressed;
    bool first = true;
    while (std::unique_ptr<TFileDataHM> file = self->GetNextFile()) {
        const TCheckState fileState = file->GetCheckState();
        const bool checked =
            fileState == TCheckState::csCheckedNormal || fileState == TCheckState::csCheckedPressed;
        (checked ? anyChecked : anyUnchecked) = true;
        if (first)
            result = fileState;
        first = false;
        // One checked and one unchecked file settle the matter, so the rest is not read. Checked,
        // checked, unchecked ends at the third file; if all agree, the first file's state is
        // returned.
        if (anyChecked && anyUnchecked)
            return TCheckState::csMixedNormal;
    }
    return result;
}

// Passes on the files as read, without the copies that AddAllFilesToList makes, and lets a failing
// Reset throw instead of logging it.
std::vector<std::unique_ptr<TFileDataHM>> TFileCollectionHM::GenerateFileList()
{
    std::vector<std::unique_ptr<TFileDataHM>> files;
    Reset(2);
    while (std::unique_ptr<TFileDataHM> file = GetNextFile())
        files.push_back(std::move(file));
    return files;
}

// Makes a heading and then one line per file with path, tab and size in bytes. After a cancel it
// returns the text so far, and pCancelled tells the caller that the list is cut short.
QString TFileCollectionHM::ClipboardText(IKovProgressControl* pProgress, bool& pCancelled)
{
    pCancelled = false;
    QString text = QCoreApplication::applicationName() +
                   QCoreApplication::translate("TFileCollectionHM", " - File List of ") +
                   (Folder() ? Folder()->GetFullPath() : QString()) + QStringLiteral("\r\n\r\n");
    Reset(2);
    if (pProgress) {
        pProgress->SetMax(qMax(GetFileCount(), 0));
        pProgress->Show();
    }
    while (std::unique_ptr<TFileDataHM> file = GetNextFile()) {
        text += file->GetFullPath() + u'\t' + QString::number(file->GetRealSize()) + QStringLiteral("\r\n");
        if (pProgress) {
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
    // An unknown count (-1) ends here just like an empty collection, and the clipboard keeps its
    // content.
    if (GetFileCount() <= 0)
        return false;
    bool cancelled = false;
    const QString text = ClipboardText(pProgress, cancelled);
    return !cancelled && WriteClipboardText(text);
}

// Returns 0 on success, 1223 after a cancel, WinError::CANTREAD when the database failed, 5 when
// access to the file was denied, 3 when it could not be opened for another reason, and 29 when
// writing or committing failed.
quint32 TFileCollectionHM::SaveFilesFullPath(const QString& pFileName, const QString& pDelimiter,
                                             bool pAppend, IKovProgressControl* pProgress)
{
    // The list is gathered in memory and the file opened after the last row, so a cancel or a
    // database failure leaves an existing file as it was.
    QString text;
    Reset(2);
    if (pProgress) {
        pProgress->SetMax(qMax(GetFileCount(), 0));
        pProgress->Show();
    }
    // Rows the database no longer gives make a cut list: nothing is written.
    const TDBFailureWatch database;
    while (std::unique_ptr<TFileDataHM> file = GetNextFile()) {
        if (database.Failed())
            break;
        text += FileNames::ForDisplay(file->GetFullPath()) + pDelimiter;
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
    // Asked again after the loop, because a failure can also show itself as an early end of the
    // rows.
    if (database.Failed())
        return WinError::CANTREAD;
    TReportFile out(pFileName);
    QString error;
    // Cleared so that a code left by an earlier call is not taken for the reason why Open failed.
    errno = 0;
    if (!out.Open(error, pAppend))
        return errno == EACCES || errno == EPERM ? 5 : 3;
    const QByteArray bytes = text.toUtf8();
    // Commit is reached just when every byte was written; a short write counts as a failure.
    return out.Device().write(bytes) == bytes.size() && out.Commit(error) ? 0 : 29;
}

QString TFileCollectionHM::GetFullPath() const
{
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
    // Measures the folder's path alone, without the delimiter and "*.*" that GetFullPath appends.
    return fParentFolder ? int(fParentFolder->GetFullPath().size()) : 0;
}

bool TFileCollectionHM::StillExisting() const
{
    // The node has no place of its own on disk, so it exists as long as its folder does; without a
    // parent the answer is false.
    return fParentFolder && fParentFolder->StillExisting();
}

bool TFileCollectionHM::Exists() const
{
    return fParentFolder && fParentFolder->Exists();
}

// A stored count wins. While it is -1, the record set is asked as long as rows or files read ahead
// are left. With three rows read in one block and one file handed out, the record set is at its
// end, but the two waiting files still give the count 3. After the last file the result is -1
// again.
qint32 TFileCollectionHM::GetFileCount() const
{
    // Rows read ahead count too: the record set has passed them already.
    if (fSizeRecord.Files == -1 && fRecordSet && (!fRecordSet->Eof() || !fAhead.empty()))
        return fRecordSet->RecordCount();
    return fSizeRecord.Files;
}
