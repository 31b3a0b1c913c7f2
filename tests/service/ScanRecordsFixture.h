/*
 * Provides in-memory doubles that let scan records be built and checked without a database, a root
 * list or a real directory. A row of values or a single entry goes into the record under test,
 * while a root supplies the base path and the threading mode. The root can own a writer that keeps
 * what it is told in vectors, so a test reads the calls back through the pointer it got at
 * installation.
 */
#pragma once

#include "CustomRootData.h"
#include "FolderDataHM.h"
#include "HierarchicalEnumerator.h"
#include "ScanDataBase.h"
#include "SizeData.h"

#include <QStringList>
#include <QVariantList>

#include <stdexcept>

// One row of values, as a record set's current row reads.
class TValueRow : public IFieldRow {
public:
    explicit TValueRow(QVariantList pValues, bool pHasRecord = true)
        : fValues(std::move(pValues)), fHasRecord(pHasRecord)
    {
    }
    bool HasRecord() const override { return fHasRecord; }
    QVariant Field(int pIndex) const override
    {
        // A column past the end reads as an invalid QVariant, so a row may be short: with {55},
        // index 0 gives 55 and index 1 gives null.
        return pIndex < fValues.size() ? fValues[pIndex] : QVariant();
    }

private:
    QVariantList fValues;
    bool fHasRecord;
};

// An enumerator standing on one made-up entry.
class TOneEntryEnumerator : public TBaseHierarchicalEnumerator {
public:
    TOneEntryEnumerator(QString pName, TAttributes pAttributes, QString pOwner = QString())
        : fName(std::move(pName)), fAttributes(pAttributes), fOwner(std::move(pOwner))
    {
    }
    // The entry is current from construction on, so no call is needed before building a record. A
    // loop that waits for false would not end.
    bool Next() override { return true; }
    void Reset() override {}
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return Child; }
    QString GetObjectName() override { return fName; }
    // Only the bare name, so a full path expected from a record has to come from the folder given
    // to it.
    QString GetFullPath() override { return fName; }
    QString GetEnumeratedPath() override { return QString(); }
    TAttributes GetAttributes() override { return fAttributes; }
    QString GetOwner() override { return fOwner; }
    void CalculateObjectSize(ISizeData& pSizeData) override
    {
        pSizeData.Reset(0);
        pSizeData.SetSize(Size);
        pSizeData.SetAllocated(Size);
        pSizeData.SetFiles(1);
    }
    TKovFileTime LastAccessDate() override { return Access; }
    TKovFileTime LastChangeDate() override { return Change; }

    // Set these before the entry is handed to a record; Child stays null unless a test assigns it.
    qint64 Size = 0;
    TKovFileTime Access;
    TKovFileTime Change;
    IHierarchicalEnumeratorPtr Child;

private:
    QString fName;
    TAttributes fAttributes;
    QString fOwner;
};

// Records what the root asks of its writer.
class TRecordingWriter : public IScanDataBase {
public:
    struct TStatus {
        int RootID;
        QString Status;
        int FileCount;
        bool RootFolderInformation;
    };
    struct TError {
        QString Message;
        int Code;
        bool LastScan;
        bool NextScan;
    };

    void SetRootStatus(int pRootID, const QString& pStatus, int pFileCount) override
    {
        // Throws before anything is stored, so Statuses holds only the calls that succeeded.
        if (Fail)
            throw std::runtime_error("database gone");
        Statuses.push_back({pRootID, pStatus, pFileCount, false});
    }
    void UpdateCurrentRootFolderInformation(TFolderDataHM* pRootFolder, const QString& pStatus, int pRootID,
                                            const QString&) override
    {
        if (Fail)
            throw std::runtime_error("database gone");
        // A file count of -1 records that no root folder was passed; the last field tells this
        // call from SetRootStatus.
        Statuses.push_back({pRootID, pStatus, pRootFolder ? pRootFolder->GetFileCount() : -1, true});
    }
    void SetRootError(TCustomRootData* pRoot, const QString& pMessage, int pErrorCode, bool pLastScan,
                      bool pNextScan) override
    {
        // Unlike the status calls this one ignores Fail, and it also writes the error back to the
        // root.
        Errors.push_back({pMessage, pErrorCode, pLastScan, pNextScan});
        pRoot->SetLastError(pMessage, pErrorCode);
        pRoot->SetErrorWritten(true);
    }
    TDateTime BeginScanTime() const override { return 0; }
    QString RootsTablePreFix() const override { return RootsPrefix; }

    std::vector<TStatus> Statuses;
    std::vector<TError> Errors;
    bool Fail = false;
    QString RootsPrefix;
};

// A local root without a list or database.
class TTestRoot : public TCustomRootData {
public:
    explicit TTestRoot(const QString& pPath, qint32 pRootID = 7) : TCustomRootData(nullptr, nullptr)
    {
        SetFullPath(pPath);
        fRootID = pRootID;
    }
    TScanType GetScanType() const override { return TScanType::st_Windows; }

    using TCustomRootData::SetStatusInterval;
    void SetMultiThreaded(bool pValue) { fScanMultiThreaded = pValue; }
    void SetHistory(TDateTime pLastDuration, qint32 pHistoryPeriod)
    {
        fLastDuration = pLastDuration;
        fArchiveInterval = pHistoryPeriod;
    }
    TRecordingWriter* InstallWriter()
    {
        auto writer = std::make_unique<TRecordingWriter>();
        // The pointer is taken before the move, which leaves the local one null. The root owns the
        // writer, so the result must not be deleted or used after the root lets go of it.
        TRecordingWriter* result = writer.get();
        SetScanDataBase(std::move(writer));
        return result;
    }
};
