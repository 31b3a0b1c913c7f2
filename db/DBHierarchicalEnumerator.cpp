/*
 * Lists one level of a server's catalogue by running the level's collection query once and
 * stepping through the rows held in memory. Next loads on demand through Rows, which connects
 * first, and then moves the index that Row and Field read from. Reset drops the rows so that the
 * next call queries again. Load errors leave as EOSError, the type the scan handles.
 */
#include "DBHierarchicalEnumerator.h"

#include "DBConnection.h"
#include "Exceptions.h"
#include "PasswordMask.h"
#include "SysErrors.h"

#include <QDateTime>
#include <QRegularExpression>

TKOVParentData TKOVParentData::Create(const QString& pFullPath, const QString& pObjectName,
                                      TAttributes pAttributes, const TKovFileTime& pCreationDate,
                                      const TKovFileTime& pLastAccessDate,
                                      const TKovFileTime& pLastChangeDate)
{
    TKOVParentData data;
    data.FFullPath = pFullPath;
    data.FObjectName = pObjectName;
    data.FAttributes = pAttributes;
    data.FCreationDate = pCreationDate;
    data.FLastAccessDate = pLastAccessDate;
    data.FLastChangeDate = pLastChangeDate;
    return data;
}

TKOVHierarchicalDBEnumerator::TKOVHierarchicalDBEnumerator(const TKOVDBConnectData& pConnectData,
                                                           IKOVCustomDBConnectionPtr pConnection,
                                                           const TKOVParentData& pParentData)
    : fConnectData(pConnectData), fConnection(std::move(pConnection)), fParentData(pParentData)
{
}

IKOVCustomDBConnectionPtr TKOVHierarchicalDBEnumerator::NewConnection(TKOVDBType pType)
{
    return TKOVCustomDBConnection::FindClass(pType)();
}

QList<QVariantHash> TKOVHierarchicalDBEnumerator::Rows(const QString& pStatement)
{
    fConnection->ConnectIfNeeded(fConnectData);
    // A connection offering IKOVRowSource delivers its rows whole; otherwise the record set is
    // copied field by field, and a null set gives an empty list.
    if (auto* source = dynamic_cast<IKOVRowSource*>(fConnection.get()))
        return source->SelectRows(pStatement);
    QList<QVariantHash> rows;
    TDBRecordSetPtr set = fConnection->Select(pStatement);
    for (; set && !set->Eof(); set->MoveNext()) {
        QVariantHash row;
        for (int i = 0; i < set->FieldCount(); ++i)
            row.insert(set->FieldName(i), set->Field(i));
        rows.append(row);
    }
    return rows;
}

bool TKOVHierarchicalDBEnumerator::Next()
{
    if (!fLoaded) {
        try {
            // fLoaded is set only after this succeeds, so a Next after a failure runs the query
            // again.
            fRows = Rows(CollectionQuery());
        } catch (const EOSError&) {
            throw;
        } catch (const Exception& e) {
            // A level that cannot be read is a failed listing for the scan,
            // which then keeps the level's rows and records the reason.
            // One line: a root's error keeps only the first, and the
            // driver's reason comes last.
            const bool connected = fConnection && fConnection->IsConnected();
            QString message = PasswordMask::MaskPasswords(e.Message());
            message.replace(QRegularExpression(QStringLiteral("\\s*[\r\n]+\\s*")), QStringLiteral(" "));
            throw EOSError(message.trimmed(),
                           connected ? WinError::ACCESS_DENIED : WinError::CONNECTION_REFUSED);
        }
        fLoaded = true;
        fIndex = -1;
    }
    // The index starts at -1, so the first step lands on row 0; with 3 rows, the fourth call
    // fails.
    if (++fIndex < fRows.size()) {
        EntryChanged();
        return true;
    }
    // The rows stay loaded: a further Next starts over at row 0 without a query. Until then there
    // is no current row, and Row must not be called.
    fIndex = -1;
    return false;
}

void TKOVHierarchicalDBEnumerator::Reset()
{
    fLoaded = false;
    fRows.clear();
    fIndex = -1;
}

QString TKOVHierarchicalDBEnumerator::GetFullPath()
{
    const QString base = GetEnumeratedPath();
    return base.isEmpty() ? GetObjectName() : base + QLatin1Char('\\') + GetObjectName();
}

TAttributes TKOVHierarchicalDBEnumerator::GetAttributes()
{
    // The parent's directory and reparse bits are cleared first, so this entry's own IsFolder
    // decides the directory bit.
    TAttributes attributes = OwnAttributes(fParentData.FAttributes & ~(attrDirectory | attrReparsePoint));
    if (IsFolder())
        attributes |= attrDirectory;
    return attributes;
}

void TKOVHierarchicalDBEnumerator::CalculateObjectSize(ISizeData& pSizeData)
{
    pSizeData.Reset(0);
    pSizeData.SetSize(GetPlainSize());
    pSizeData.SetAllocated(GetSize());
    if (!IsFolder())
        pSizeData.SetFiles(1);
}

TKovFileTime TKOVHierarchicalDBEnumerator::FileTimeOf(const QVariant& pValue)
{
    const QDateTime time = pValue.toDateTime();
    if (pValue.isNull() || !time.isValid())
        return TKovFileTime();
    const qint64 ms = time.toMSecsSinceEpoch();
    // Shifts milliseconds since 1970 to the file time origin of 1601, then scales to 100 ns units:
    // 0 ms becomes 116444736000000000.
    return TKovFileTime(quint64((ms + 11644473600000LL) * 10000));
}
