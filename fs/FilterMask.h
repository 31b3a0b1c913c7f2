#pragma once

#include <QString>
#include <QStringList>

// Wildcard matching of file names as the shell does it, shared by the filter
// masks and the pattern lists: "*" matches any run of characters, "?" exactly
// one; a trailing ".*" also matches a name without extension, so "*.*" matches
// every name; several masks may be given separated by ";". Letter case is
// ignored unless asked otherwise.
bool PathMatchSpec(const QString& name, const QString& maskList, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// The masks of a mask list as PathMatchSpec takes them: the list itself, or
// its ";"-separated parts trimmed, empty parts left out.
QStringList MaskListParts(const QString& maskList);

// Plain masks ("*" any run, "?" one character, every other character itself,
// the whole name) that together match exactly the names the mask matches: a
// trailing run of "*" and ".*" may also stand for nothing; an empty mask
// matches nothing. This is how a database's LIKE, which knows no such rule,
// is told what a mask means.
QStringList PlainMasks(const QString& mask);

// A mask whose last three characters are "*.*" (any case) gets ".*" appended;
// any other mask comes back unchanged.
QString ExtendAllFilesMask(const QString& mask);

// One filter mask: "*." matches names without "."; masks holding "*.*" are
// extended first; any other mask is matched as it is.
bool MatchesFilterMask(const QString& name, const QString& mask);
