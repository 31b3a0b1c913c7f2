#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>

// The summary-information property set of OLE2 compound files (binary
// Office documents), read and written with libgsf. Property ids are those of
// the set: 2 title, 3 subject, 4 author, 5 keywords, 6 comments, 8 last saved
// by, 9 revision number, 12 created, 13 last saved. Text properties come as
// QString (the set's code page applied), times as QDateTime in UTC.
namespace OlePropertySet {

// The format identifier of the summary-information set.
inline constexpr const char* SummaryInformation = "{F29F85E0-4FF9-1068-AB91-08002B27B3D9}";

// False when the file is no compound file, has no such set, or the set has
// no property of that id.
bool ReadSummaryProperty(const QString& pFileName, int pPropertyId, QVariant& pValue);

// Writes a compound file holding only a summary-information set with the
// given properties (texts and UTC times); false when it cannot be written.
bool WriteSummaryProperties(const QString& pFileName, const QMap<int, QVariant>& pProperties);

} // namespace OlePropertySet
