#include "RootsRecord.h"

#include <cmath>
#include <limits>

namespace {

bool IsFloating(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::Double || id == QMetaType::Float;
}

// A whole number of the value, truncated; false when it is not a number or
// does not fit.
bool ToInt64(const QVariant& value, qint64& result)
{
    if (!value.isValid() || value.isNull())
        return false;
    bool ok = false;
    if (IsFloating(value) || value.metaType().id() == QMetaType::QString) {
        const double d = value.toDouble(&ok);
        if (!ok || !std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return false;
        result = static_cast<qint64>(std::trunc(d));
        return true;
    }
    result = value.toLongLong(&ok);
    return ok;
}

} // namespace

TRootsRecord TRootsRecord::FromRecordSet(const TDBRecordSet& pRecordSet)
{
    QVariantList values;
    values.reserve(pRecordSet.FieldCount());
    for (int i = 0; i < pRecordSet.FieldCount(); ++i)
        values << pRecordSet.Field(i);
    return TRootsRecord(values);
}

QString TRootsRecord::ColumnList()
{
    // The stored column order, except that the SSH port comes before the SSH
    // user name: the kinds read their login columns by these positions.
    return QStringLiteral(
        "ROOT_ID,PATH,FIRSTSCAN_TIME,LASTSCAN_TIME,CAPACITY,FREESPACE,CLUSTER_SIZE,SCANINTERVALL,SCANNOW,"
        "STATUS,"
        "SCANHOUR,NEXTSCAN_TIME,LAST_DURATION,ERROR,FOLLOWREPARSEPOINTS,SCAN_PRIORITY,HISTORY_PERIOD,ERROR_"
        "CODE,"
        "NEXT_USN,DATA_TABLE_PREFIX,FILES_SCANNED,INCLUDE_ADS,USE_CHGJRL,SERVER_NAME,DATA_BASE,TOTAL_FILES,"
        "SCANNED_FILES,ONLY_INIT_SCANS,SSH_SERVER_NAME,SSH_SERVER_PORT,SSH_USER_NAME,SSH_USER_PWD,CLEAN_"
        "COLLECT,"
        "SAVE_MD5_CHECKSUM,REFRESH_ROOTS,FULL_PATH_SET,SCHEDULE_WEEK_DAYS,SCHEDULE_MONTH_DAYS,EXCLUDE_"
        "PATTERN,"
        "NOTIFICATION,PARENT_ID,FLAGS,ROLE_READ_DATA,COST_VALUE,COST_UNIT,DIR_TREE_SIM");
}

qint32 TRootsRecord::AsInteger(int pPosition) const
{
    qint64 v = 0;
    if (!ToInt64(Field(pPosition), v) || v < std::numeric_limits<qint32>::min() ||
        v > std::numeric_limits<qint32>::max())
        return 0;
    return static_cast<qint32>(v);
}

quint32 TRootsRecord::AsUnsigned(int pPosition) const
{
    qint64 v = 0;
    // A negative stored value is the bit pattern of a 32-bit word.
    if (!ToInt64(Field(pPosition), v) || v < std::numeric_limits<qint32>::min() ||
        v > std::numeric_limits<quint32>::max())
        return 0;
    return static_cast<quint32>(v);
}

qint64 TRootsRecord::AsInt64(int pPosition) const
{
    qint64 v = 0;
    return ToInt64(Field(pPosition), v) ? v : 0;
}

double TRootsRecord::AsDouble(int pPosition) const
{
    const QVariant value = Field(pPosition);
    if (value.isNull())
        return 0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

QString TRootsRecord::AsText(int pPosition) const
{
    const QVariant value = Field(pPosition);
    return value.isNull() ? QString() : value.toString();
}
