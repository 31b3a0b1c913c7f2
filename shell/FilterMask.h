#pragma once

#include <QString>

// Wildcard matching of file names as the shell does it, shared by the filter
// masks and the pattern lists: "*" matches any run of characters, "?" exactly
// one; a trailing ".*" also matches a name without extension, so "*.*" matches
// every name; several masks may be given separated by ";". Letter case is
// ignored unless asked otherwise.
bool PathMatchSpec(const QString& name, const QString& spec, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// A mask whose last three characters are "*.*" (any case) gets ".*" appended;
// any other mask comes back unchanged.
QString ExtendAllFilesMask(const QString& mask);

// One filter mask: "*." matches names without "."; masks holding "*.*" are
// extended first; any other mask is matched as it is.
bool MatchesFilterMask(const QString& name, const QString& mask);
