#pragma once

// A home of the test's own for as long as it lives: HOME and XDG_DATA_HOME
// point into a folder below the test's, so that the Trash the window uses
// is the test's (the real one is never touched); both are put back after.
#include "TrashStore.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

// A name the Trash refuses: its info file's name would pass the limit.
inline const QString TrashRefusedName = QString(250, u'n');

class TTemporaryTrash {
public:
    explicit TTemporaryTrash(const QString& pBase)
        : fOldHome(qgetenv("HOME")), fOldData(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("HOME", QFile::encodeName(pBase + "/home"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(pBase + "/home/.local/share"));
        QDir().mkpath(pBase + "/home/.local/share");
    }
    ~TTemporaryTrash()
    {
        qputenv("HOME", fOldHome);
        if (fOldData.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", fOldData);
    }
    TTemporaryTrash(const TTemporaryTrash&) = delete;
    TTemporaryTrash& operator=(const TTemporaryTrash&) = delete;

    // Whether an entry of the Trash names the path as its old place.
    static bool Holds(const QString& pPath)
    {
        for (const TTrashEntry& entry : TTrashStore::Entries())
            if (entry.OriginalPath == pPath)
                return true;
        return false;
    }

private:
    QByteArray fOldHome, fOldData;
};
