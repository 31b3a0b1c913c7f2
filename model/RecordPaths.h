#pragma once

#include <QChar>
#include <QString>

class TCustomRootData;

// The delimiter of the paths of a root's records: local roots follow the
// form of the path itself (POSIX paths "/", drive and UNC paths "\"); other
// kinds give their own.
QChar RecordPathDelimiter(const TCustomRootData* pRoot, const QString& pPath);
// The path with that delimiter at its end; empty stays empty.
QString IncludeRecordDelimiter(const TCustomRootData* pRoot, const QString& pPath);
