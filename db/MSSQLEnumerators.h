#pragma once

#include "DBHierarchicalEnumerator.h"
#include "FileMetaData.h"

#include <QHash>

// The levels of a SQL Server as folders: a root "sql:" + connection string
// lists the server's databases, a database its tables, a table its columns
// and then its key and constraint indexes. Every name read from the server
// reaches a statement only as a quoted literal or a bracketed name.
class TKOVCustomHierarchicalMSSQLEnumerator : public TKOVHierarchicalDBEnumerator {
public:
    using TKOVHierarchicalDBEnumerator::TKOVHierarchicalDBEnumerator;
    static constexpr TKOVDBType DBType = TKOVDBType::dtMSQL;
};

class TKOVHierarchicalMSSQLDBEnumerator : public TKOVCustomHierarchicalMSSQLEnumerator {
public:
    // With a new connection of the registered class.
    explicit TKOVHierarchicalMSSQLDBEnumerator(const TKOVDBConnectData& pConnectData);

    // "sql:" (letter case ignored) and a connection string, one leading "//" removed.
    static IHierarchicalEnumeratorPtr CreateFor(const QString& pSourceIdentifier,
                                                const THierarchicalEnumeratorOptions& pOptions);

    QString GetObjectName() override { return Field(QStringLiteral("name")).toString(); }
    QString GetEnumeratedPath() override { return fConnectData.Server; }
    QString GetOwner() override { return Field(QStringLiteral("myowner")).toString(); }
    TKovFileTime CreationDate() override { return FileTimeOf(Field(QStringLiteral("create_date"))); }
    TKovFileTime LastAccessDate() override;
    TKovFileTime LastChangeDate() override;
    qint64 GetSize() override;
    qint64 GetPlainSize() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    int ObjectKind() override { return 0; }

protected:
    QString CollectionQuery() override;
    TAttributes OwnAttributes(TAttributes pInherited) override;

private:
    qint64 DatabaseId() const { return Field(QStringLiteral("database_id")).toLongLong(); }
    // database_id -> [all files, data files] in bytes.
    QHash<qint64, QPair<qint64, qint64>> fSizes;
    bool fSizesRead = false;
    QHash<qint64, TKovFileTime> fLastLogin;
    bool fLoginsRead = false;
    QHash<qint64, TKovFileTime> fLastUse;
    bool fUseRead = false;
};

class TKOVHierarchicalMSSQLTableEnumerator : public TKOVCustomHierarchicalMSSQLEnumerator {
public:
    using TKOVCustomHierarchicalMSSQLEnumerator::TKOVCustomHierarchicalMSSQLEnumerator;

    QString GetObjectName() override { return Field(QStringLiteral("name")).toString(); }
    QString GetOwner() override { return Field(QStringLiteral("SCHEMA_NAME")).toString(); }
    TKovFileTime CreationDate() override { return FileTimeOf(Field(QStringLiteral("create_date"))); }
    TKovFileTime LastChangeDate() override { return FileTimeOf(Field(QStringLiteral("modify_date"))); }
    TKovFileTime LastAccessDate() override;
    qint64 GetSize() override;
    qint64 GetPlainSize() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override;
    int ObjectKind() override { return 1; }

protected:
    QString CollectionQuery() override;
    TAttributes OwnAttributes(TAttributes pInherited) override;
    void EntryChanged() override { fSizeCache = fPlainSizeCache = -1; }

private:
    void ReadSpaceUsed();
    qint64 ObjectId() const { return Field(QStringLiteral("object_id")).toLongLong(); }
    qint64 fSizeCache = -1;
    qint64 fPlainSizeCache = -1;
    QSet<qint64> fCompressed;
    bool fCompressedRead = false;
    QHash<qint64, TKovFileTime> fLastUse;
    bool fUseRead = false;
};

class TKOVHierarchicalMSSQLColumnEnumerator : public TKOVCustomHierarchicalMSSQLEnumerator {
public:
    using TKOVCustomHierarchicalMSSQLEnumerator::TKOVCustomHierarchicalMSSQLEnumerator;

    QString GetObjectName() override { return Field(QStringLiteral("COLUMN_NAME")).toString(); }
    QString GetOwner() override { return Field(QStringLiteral("TABLE_SCHEMA")).toString(); }
    bool IsFolder() override { return false; }
    qint64 GetSize() override { return GetPlainSize(); }
    qint64 GetPlainSize() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return nullptr; }
    int ObjectKind() override { return 2; }

protected:
    QString CollectionQuery() override;

private:
    // Column name -> bytes of all its values, from one statement per table.
    QHash<QString, qint64> fSizes;
    bool fSizesRead = false;
};

class TKOVHierarchicalMSSQLIndexEnumerator : public TKOVCustomHierarchicalMSSQLEnumerator {
public:
    using TKOVCustomHierarchicalMSSQLEnumerator::TKOVCustomHierarchicalMSSQLEnumerator;

    QString GetObjectName() override { return Field(QStringLiteral("CONSTRAINT_NAME")).toString(); }
    QString GetOwner() override { return Field(QStringLiteral("CONSTRAINT_SCHEMA")).toString(); }
    bool IsFolder() override { return false; }
    qint64 GetSize() override { return GetPlainSize(); }
    qint64 GetPlainSize() override;
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return nullptr; }
    int ObjectKind() override { return 3; }

protected:
    QString CollectionQuery() override;

private:
    QHash<QString, qint64> fSizes;
    bool fSizesRead = false;
};

// The columns of a table, then its indexes.
class TKOVHierarchicalMSSQLColumnIndexEnumerator : public TBaseHierarchicalEnumerator {
public:
    TKOVHierarchicalMSSQLColumnIndexEnumerator(const TKOVDBConnectData& pConnectData,
                                               IKOVCustomDBConnectionPtr pConnection,
                                               const TKOVParentData& pParentData);

    bool Next() override;
    void Reset() override;
    void CalculateObjectSize(ISizeData& pSizeData) override { fCurrent->CalculateObjectSize(pSizeData); }
    QString GetOwner() override { return fCurrent->GetOwner(); }
    TAttributes GetAttributes() override { return fCurrent->GetAttributes(); }
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return nullptr; }
    QString GetEnumeratedPath() override { return fCurrent->GetEnumeratedPath(); }
    qint64 GetSize() override { return fCurrent->GetSize(); }
    qint64 GetPlainSize() override { return fCurrent->GetPlainSize(); }
    QString GetObjectName() override { return fCurrent->GetObjectName(); }
    QString GetFullPath() override { return fCurrent->GetFullPath(); }
    bool IsFolder() override { return false; }
    TKovFileTime LastAccessDate() override { return fCurrent->LastAccessDate(); }
    TKovFileTime LastChangeDate() override { return fCurrent->LastChangeDate(); }
    TKovFileTime CreationDate() override { return fCurrent->CreationDate(); }
    static IHierarchicalEnumeratorPtr CreateForPath(const QString&, const THierarchicalEnumeratorOptions&)
    {
        return nullptr;
    }

private:
    std::shared_ptr<TKOVHierarchicalMSSQLColumnEnumerator> fColumns;
    std::shared_ptr<TKOVHierarchicalMSSQLIndexEnumerator> fIndexes;
    TKOVHierarchicalDBEnumerator* fCurrent;
};

// The metadata cache of catalogue objects: they are no files, so every
// column a view would compute from a file answers empty text.
class TSQLMetaDataCache : public TCustomMetaDataCache {
public:
    QString GetMetaData(const QString& pFullPath, TViewType pViewType, bool pAllowAsyncCalculation,
                        bool pQueryDataIfNotCached) override;
};

// Registers the SQL Server catalogue enumerator ("sql:" roots) with the
// enumerator factory, once.
void RegisterMSSQLEnumerator();
