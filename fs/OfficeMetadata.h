#pragma once

#include "DateUtils.h"

#include <QString>

// Author, title and dates of Office documents read from the documents: OLE2
// compound files through their summary-information set, Office Open XML
// packages through their "core.xml" part (read into memory per call, at most
// 1 MiB, no DTD processing). Property ids are those of the summary set:
// 2 title, 3 subject, 4 author, 5 keywords, 6 description, 8 last modified
// by, 9 revision, 12 created, 13 modified; other ids and sets give empty text.
// Every failure gives empty text or 0.
QString ReadOfficeProperty(const QString& pPath, const QString& pFormatId, int pPropertyId);
QString ReadOfficeXmlCoreProperty(const QString& pPath, int pPropertyId);
// The last-save time in UTC; 0 when none could be read.
TKovFileTime ReadOfficeLastSaveTime(const QString& pPath);
