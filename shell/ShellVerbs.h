#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QMimeData;

// The file verbs of the context menus, carried out by this program itself.
// Each reports what it did only once it is over, and only for the paths it
// really changed.
class TShellVerbs {
public:
    enum class TAnswer { Yes, No, Cancel };
    // Asked before a file is deleted for good because no trash takes it.
    using TConfirm = std::function<TAnswer(const QString& path)>;

    struct TResult {
        QString Verb;      // the verb, or empty when nothing was done (cancelled)
        QStringList Done;  // the paths the verb changed
        quint32 Error = 0; // the first error number met
    };

    // "open": hands the absolute path, as the one argument, to xdg-open.
    static bool Open(const QString& path);

    // The verbs the installed applications add: "openwith:ID" opens the
    // selection with the desktop entry ID, "openwith:ID#ACTION" with one of
    // its actions that takes files. Offered are the applications that open
    // every type of the selection (its distinct MIME types, at most 16), the
    // default first.
    struct TApplicationVerb {
        QString Verb;
        QString Caption;
        QString Icon; // a theme icon name or a picture file
        bool IsDefault = false;
    };
    static QStringList SelectionTypes(const QStringList& paths);
    static QList<TApplicationVerb> ApplicationVerbs(const QStringList& paths);
    static bool IsApplicationVerb(const QString& verb);
    // Starts the application of the verb with the paths (each one argument).
    static TResult OpenWith(const QString& verb, const QStringList& paths);
    // "delete": each path to the trash; where no trash takes it, the user is
    // asked before it is deleted for good; entries of the Trash itself are
    // deleted for good only when confirmed. Done lists the paths that are gone.
    static TResult Delete(const QStringList& paths, const TConfirm& confirmPermanent);
    // "undelete": puts entries of the trash (their paths in files/) back;
    // never over an existing object (183).
    static TResult Undelete(const QStringList& trashedPaths);
    // "copy" and "cut": a uri-list with the marker the file managers read.
    static QMimeData* CreateClipboardData(const QStringList& paths, bool cut);
    // Reads the paths of clipboard data; cut is set for a cut.
    static QStringList PathsFromClipboardData(const QMimeData* data, bool* cut = nullptr);
    // "paste": copies (or moves, after a cut) into the target folder. Nothing
    // is overwritten: an existing name is asked about (Yes keeps both, giving
    // the copy a new name; No skips it; Cancel ends). Nothing is written
    // outside the target, and a folder is never pasted into itself. A move
    // deletes its source only after the copy is complete.
    static TResult Paste(const QStringList& paths, bool cut, const QString& targetFolder,
                         const TConfirm& onExisting);
    // "copypath": one path per line.
    static QString CopyPathText(const QStringList& paths);
};
