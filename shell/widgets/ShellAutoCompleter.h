#pragma once

#include <QCompleter>

class QFileSystemModel;
class QLineEdit;
class QStringListModel;

// Completion for an edit from the file system, from the addresses the user
// used lately (history and bookmarks), or from both: a text that looks like a
// path ("/", "~", "./", "../") completes from the file system, any other text
// from the addresses. Tab in the list takes the highlighted entry.
class TShellAutoCompleter : public QCompleter {
    Q_OBJECT
public:
    TShellAutoCompleter(QLineEdit* edit, bool fileSystem, bool url);
    // True when a text is completed from the file system.
    bool UsesFileSystemFor(const QString& text) const;
    // Reads the history and the bookmarks again.
    void ReloadUrls();

private:
    void chooseModel(const QString& text);

    QFileSystemModel* fFileSystem = nullptr;
    QStringListModel* fUrls = nullptr;
};
