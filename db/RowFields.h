#pragma once

#include "DBConnection.h"

#include <QString>
#include <QtGlobal>

// Read access to the fields of one row by column index, for readers that
// turn rows into records of their own whichever way the rows were fetched.
// Fields read as the driver's values of them convert.
class IRowFields {
public:
    virtual ~IRowFields() = default;
    virtual bool IsNull(int pColumn) const = 0;
    virtual qint64 Whole(int pColumn) const = 0;
    virtual double Number(int pColumn) const = 0;
    virtual QString Text(int pColumn) const = 0;
};

// The current row of a record set.
class TRecordSetFields : public IRowFields {
public:
    explicit TRecordSetFields(const TDBRecordSet& pRows) : fRows(pRows) {}
    bool IsNull(int pColumn) const override { return fRows.Field(pColumn).isNull(); }
    qint64 Whole(int pColumn) const override { return fRows.Field(pColumn).toLongLong(); }
    double Number(int pColumn) const override { return fRows.Field(pColumn).toDouble(); }
    QString Text(int pColumn) const override { return fRows.Field(pColumn).toString(); }

private:
    const TDBRecordSet& fRows;
};
