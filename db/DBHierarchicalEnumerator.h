#pragma once

#include "DBUtils.h"
#include "HierarchicalEnumerator.h"
#include "KOVDBConnection.h"

#include <QVariantHash>

// The entry one level up, handed to each child level.
struct TKOVParentData {
    TAttributes FAttributes = 0;
    TKovFileTime FCreationDate;
    TKovFileTime FLastAccessDate;
    TKovFileTime FLastChangeDate;
    QString FFullPath;
    QString FObjectName;
    // A table's schema and object id, for the levels below it.
    QString FSchema;
    qint64 FObjectId = 0;

    static TKOVParentData Create(const QString& pFullPath, const QString& pObjectName,
                                 TAttributes pAttributes, const TKovFileTime& pCreationDate,
                                 const TKovFileTime& pLastAccessDate, const TKovFileTime& pLastChangeDate);
};

// A connection that hands out the rows of a statement from memory; a
// connection class may offer it instead of record sets (the catalogue
// queries are small and searched in memory anyway).
class IKOVRowSource {
public:
    virtual ~IKOVRowSource() = default;
    // Field names as the statement names them.
    virtual QList<QVariantHash> SelectRows(const QString& pStatement) = 0;
};

// One level of a database server's catalogue as a folder level: the rows of
// the level's collection query are its entries. An entry inherits the flags
// and dates of its parent unless its level says otherwise.
class TKOVHierarchicalDBEnumerator : public TBaseHierarchicalEnumerator {
public:
    TKOVHierarchicalDBEnumerator(const TKOVDBConnectData& pConnectData, IKOVCustomDBConnectionPtr pConnection,
                                 const TKOVParentData& pParentData);

    // Plain paths are never database roots.
    static IHierarchicalEnumeratorPtr CreateForPath(const QString&, const THierarchicalEnumeratorOptions&)
    {
        return nullptr;
    }
    // A new connection of the class registered for the type.
    static IKOVCustomDBConnectionPtr NewConnection(TKOVDBType pType);
    // The rows of a statement, connecting first when needed.
    QList<QVariantHash> Rows(const QString& pStatement);

    // Reads the level on its first call. A level that cannot be read raises
    // EOSError with the driver's text (passwords masked): 1225 when no
    // connection could be made, else 5.
    bool Next() override;
    // The next Next runs the collection query again.
    void Reset() override;
    QString GetEnumeratedPath() override { return fParentData.FFullPath; }
    QString GetFullPath() override;
    TAttributes GetAttributes() override;
    bool IsFolder() override { return true; }
    TKovFileTime CreationDate() override { return fParentData.FCreationDate; }
    TKovFileTime LastAccessDate() override { return fParentData.FLastAccessDate; }
    TKovFileTime LastChangeDate() override { return fParentData.FLastChangeDate; }
    void CalculateObjectSize(ISizeData& pSizeData) override;
    // 0 database, 1 table, 2 column, 3 index.
    virtual int ObjectKind() = 0;

    // A string literal: single quotes doubled.
    static QString Literal(const QString& pText)
    {
        return QLatin1Char('\'') + QString(pText).replace(QLatin1Char('\''), QStringLiteral("''")) +
               QLatin1Char('\'');
    }
    static QString UnicodeLiteral(const QString& pText) { return QLatin1Char('N') + Literal(pText); }
    // A bracketed name: "]" doubled.
    static QString Bracketed(const QString& pName) { return TDbUtils::BracketedName(pName); }
    // A server date-time (local time of the server's zone, taken as this
    // machine's) as a UTC file time; zero for none.
    static TKovFileTime FileTimeOf(const QVariant& pValue);

protected:
    virtual QString CollectionQuery() = 0;
    // The flag bits this level sets itself (the rest come from the parent).
    virtual TAttributes OwnAttributes(TAttributes pInherited) { return pInherited; }
    const QVariantHash& Row() const { return fRows.at(fIndex); }
    const QList<QVariantHash>& AllRows() const { return fRows; }
    QVariant Field(const QString& pName) const { return Row().value(pName); }
    // Called when the current entry changes.
    virtual void EntryChanged() {}

    TKOVDBConnectData fConnectData;
    IKOVCustomDBConnectionPtr fConnection;
    TKOVParentData fParentData;

private:
    bool fLoaded = false;
    QList<QVariantHash> fRows;
    qsizetype fIndex = -1;
};
