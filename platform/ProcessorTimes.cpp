#include "ProcessorTimes.h"

#include <QFile>
#include <QList>

bool ParseProcessorTimes(const QByteArray& procStat, TProcessorTimes& times)
{
    const qsizetype end = procStat.indexOf('\n');
    const QByteArray line = procStat.left(end < 0 ? procStat.size() : end);
    const QList<QByteArray> fields = line.simplified().split(' ');
    // user nice system idle iowait irq softirq steal; the guest times that may
    // follow are already part of user and nice.
    if (fields.size() < 5 || fields[0] != "cpu")
        return false;
    quint64 values[8] = {};
    const qsizetype count = qMin<qsizetype>(fields.size() - 1, 8);
    for (qsizetype i = 0; i < count; ++i) {
        bool ok = false;
        values[i] = fields[i + 1].toULongLong(&ok);
        if (!ok)
            return false;
    }
    times.Idle = values[3] + values[4];
    times.Total = 0;
    for (quint64 v : values)
        times.Total += v;
    return true;
}

bool ReadProcessorTimes(TProcessorTimes& times)
{
    QFile f(QStringLiteral("/proc/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The aggregate line comes first; one read of a page is enough.
    return ParseProcessorTimes(f.read(4096), times);
}
