#pragma once

#include "FileFilters.h"

#include <QString>
#include <QStringList>

// Names for temporary files in the process's private folder that disappear
// when the program ends, or, on request, at the next start (the list of
// IODeleteFileAtReboot). The files themselves are not created.
class TTemporaryFiles {
public:
    TTemporaryFiles() = delete;

    // "kov_" + thread id + milliseconds since start + a random number, with
    // the extension (given with or without its point; none when empty).
    static QString Get(const QString& pFileExtension, bool pDeleteOnRestart = false);
    static QString Get(TFileFilter pFileType, bool pDeleteOnRestart = false);

    // The names registered for removal at the end, in order.
    static QStringList Registered();
    // Removes every registered path (folders with their content, links
    // themselves, missing ones silently) and forgets them; the program's
    // end calls it.
    static void RemoveRegistered();
};
