#pragma once

#include "DesktopEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which installed applications open which MIME types, as the desktop's
// association files say: "mimeapps.list" in $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS,
// $XDG_DATA_HOME/applications and $XDG_DATA_DIRS/applications (defaults,
// added and removed associations), and the MimeType lines of the desktop
// entries in the "applications" folders. Read afresh on every call.
class TMimeApplications {
public:
    struct TApplication {
        QString DesktopId; // "org.example.Viewer.desktop"
        TDesktopEntry Entry;
        bool IsDefault = false;
    };

    // $XDG_DATA_HOME/applications, then each $XDG_DATA_DIRS/applications.
    static QStringList ApplicationFolders();
    // The entry of a desktop id (the first folder that has it); false when none.
    static bool FindEntry(const QString& desktopId, TDesktopEntry& entry);
    // The usable applications that open a type or a type it belongs to
    // ("text/x-csrc" is also "text/plain"), each once: the default first, then
    // the added associations, then the others by name. Removed associations
    // are left out.
    static QList<TApplication> ApplicationsFor(const QString& mimeType);
    // The applications that open every one of the types, in the order of the first.
    static QList<TApplication> ApplicationsForAll(const QStringList& mimeTypes);
};
