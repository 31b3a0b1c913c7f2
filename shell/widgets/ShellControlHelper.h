#pragma once

#include "RegUtils.h"

#include <QMimeData>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QVariant>

class QLineEdit;
class QWidget;
class QFont;
class QAbstractItemView;
class QDrag;

// What the shell controls need to look and behave like the desktop's file
// manager: completion, settings, fonts, data objects and registry reads.
class TShellControlHelper {
public:
    // Completion for an edit from the file system and (url) from the recently
    // used addresses and bookmarks; neither source switches completion off.
    // True when set.
    static bool EnableAutoComplete(QLineEdit* edit, bool fileSystem, bool url);
    // A drag of the data (the drag owns it) with an image of its items: their
    // icons and, for several, their number. nullptr for no data.
    static QDrag* CreateDragHelper(QMimeData* forDataObject, QObject* dragSource);
    // That image; null when the data names no files.
    static QPixmap DragImage(const QMimeData* data);
    static QStringList GetFilenamesFromClipboard();
    // The window that owns the dialogs of the shell operations: the active
    // window, else the first top-level window; nullptr without any.
    static QWidget* GetOwningWindow();
    // Copy data (uri-list) for files from any folders.
    static QMimeData* GetDataObjectForMultiFiles(const QStringList& files);
    static void ApplyExplorerFont(QFont& font);
    // Whole rows selected, smooth scrolling; trees without root decoration lines.
    static void ApplyExplorerStyle(QAbstractItemView* view);
    // Extensions and tips shown, recycle confirmation on, no libraries.
    static bool ShellShowExtensions() { return true; }
    static bool ShellShowInfoTip() { return true; }
    // Single click opens where the style says so.
    static bool ShellSingleClickActivate();
    static bool ShellNoConfirmRecycle() { return false; }
    static bool ShellShowLibraries();
    static bool ShellShowAllFolders();
    static bool ShellExpandToCurrentFolder();
    static bool ShellShowFavorites();
    // A value of the settings store: key path and value name in one text.
    // Texts and integers come back; anything else (or nothing) is invalid.
    static QVariant GetRegistryValue(const QString& registryPath, HKEY rootKey);
    static bool VarNotNull(const QVariant& value);
    static int GetTextWidth(const QString& text, const QWidget* control);
    // Sets the icon of an extension in the user's settings ("file" or
    // "file,index"); answers the extension's new icon index.
    static int AssociateIconWithExtension(const QString& extension, const QString& iconFile, int iconIndex);
};
