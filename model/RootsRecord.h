#pragma once

#include "DBConnection.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

// Positions of the ROOTS columns in the select list that GetRootsQuery
// builds (the stored column order).
enum TRootsColumn {
    rcROOT_ID,
    rcPATH,
    rcFIRSTSCAN_TIME,
    rcLASTSCAN_TIME,
    rcCAPACITY,
    rcFREESPACE,
    rcCLUSTER_SIZE,
    rcSCANINTERVALL,
    rcSCANNOW,
    rcSTATUS,
    rcSCANHOUR,
    rcNEXTSCAN_TIME,
    rcLAST_DURATION,
    rcERROR,
    rcFOLLOWREPARSEPOINTS,
    rcSCAN_PRIORITY,
    rcHISTORY_PERIOD,
    rcERROR_CODE,
    rcNEXT_USN,
    rcDATA_TABLE_PREFIX,
    rcFILES_SCANNED,
    rcINCLUDE_ADS,
    rcUSE_CHGJRL,
    rcSERVER_NAME,
    rcDATA_BASE,
    rcTOTAL_FILES,
    rcSCANNED_FILES,
    rcONLY_INIT_SCANS,
    rcSSH_SERVER_NAME,
    rcSSH_SERVER_PORT,
    rcSSH_USER_NAME,
    rcSSH_USER_PWD,
    rcCLEAN_COLLECT,
    rcSAVE_MD5_CHECKSUM,
    rcREFRESH_ROOTS,
    rcFULL_PATH_SET,
    rcSCHEDULE_WEEK_DAYS,
    rcSCHEDULE_MONTH_DAYS,
    rcEXCLUDE_PATTERN,
    rcNOTIFICATION,
    rcPARENT_ID,
    rcFLAGS,
    rcROLE_READ_DATA,
    rcCOST_VALUE,
    rcCOST_UNIT,
    rcDIR_TREE_SIM,
    rcColumnCount
};

// One ROOTS row, read by column position. Older databases have fewer
// columns: a position at or beyond FieldCount is missing, and reads as null.
class TRootsRecord {
public:
    TRootsRecord() = default;
    explicit TRootsRecord(QVariantList pValues) : fValues(std::move(pValues)) {}
    // The current row of the record set; a failed read of a field raises as
    // the record set does.
    static TRootsRecord FromRecordSet(const TDBRecordSet& pRecordSet);

    // The select list in column order ("ROOT_ID,PATH,...").
    static QString ColumnList();

    int FieldCount() const { return static_cast<int>(fValues.size()); }
    bool Has(int pPosition) const { return pPosition >= 0 && pPosition < FieldCount(); }
    QVariant Field(int pPosition) const { return Has(pPosition) ? fValues.at(pPosition) : QVariant(); }
    bool IsNull(int pPosition) const { return Field(pPosition).isNull(); }
    // Present and not null.
    bool HasValue(int pPosition) const { return Has(pPosition) && !IsNull(pPosition); }

    // Conversions; a value that does not convert gives the default (0, empty text).
    qint32 AsInteger(int pPosition) const;
    quint32 AsUnsigned(int pPosition) const;
    qint64 AsInt64(int pPosition) const;
    double AsDouble(int pPosition) const;
    QString AsText(int pPosition) const;

private:
    QVariantList fValues;
};
