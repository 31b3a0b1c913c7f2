#pragma once

#include "DateUtils.h"

#include <QList>
#include <QString>

// One entry of a long listing ("ls -l") of a Unix folder.
struct TUnixFileAttributes {
    // The type character ("d" folder, "l" symbolic link, "-" anything else)
    // and the nine permission characters.
    QString Attributes;
    qint32 LinkCount = 1;
    QString Owner;
    QString Group;
    qint64 FileSize = 0;
    // UTC; zero when the listing has no full time stamps.
    TKovFileTime CreationDate;
    QString ObjectName;
    QString LinkDestination;

    static TUnixFileAttributes Create(const QString& pObjectName, const QString& pOwner, qint64 pFileSize,
                                      const QString& pGroup, const QString& pLinkDestination);
    bool IsFolder() const { return Attributes.startsWith(QLatin1Char('d')); }
    bool IsLink() const { return Attributes.startsWith(QLatin1Char('l')); }
    bool IsHidden() const { return ObjectName.startsWith(QLatin1Char('.')); }
    // Equal sizes, link counts and texts (letter case significant) and
    // creation dates less than 2 seconds apart.
    bool Equals(const TUnixFileAttributes& pValue) const;
    QString ToString() const;
};

// Reads the output of a long listing.
//
// A line is an entry when it starts with a type character and nine
// permission characters (a trailing SELinux "." or ACL "+" marker is
// accepted), then link count, owner, group and size. Time stamps are either
// full ISO ("2026-01-31 12:00:00.123456789 +0100", taken with their offset,
// kept as UTC) or the short form ("Jan 31 12:00" / "Jan 31  2025", no time
// kept); the name is everything behind the time stamp, blanks included.
class TUnixListingParser {
public:
    // Fills pEntry from one line and answers true for an entry to report;
    // false for a line that is rightly no entry (the total line, a device,
    // pipe or socket, "." and ".."). A line that cannot be read raises
    // EKOVCommunicatorError naming it.
    static bool ParseLine(const QString& pLine, TUnixFileAttributes& pEntry);
    // Every entry of a listing's output; pBlocks gets the block total of a
    // "total" ("insgesamt") line, 0 without one. Raises like ParseLine.
    static QList<TUnixFileAttributes> ParseListing(const QString& pOutput, qint64* pBlocks = nullptr);
};
