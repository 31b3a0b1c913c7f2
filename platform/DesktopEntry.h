#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// An application's desktop entry (a ".desktop" key file): its name, icon, the
// MIME types it opens and the command lines of the application and of its
// additional actions. Commands become argument vectors by the entry format's
// own quoting rules and are started without a shell; a file name is always
// one argument, whatever it holds.
class TDesktopEntry {
public:
    struct TAction {
        QString Id;   // "" for the application itself, else the action's name
        QString Name; // shown in menus
        QString Icon;
        QString Exec; // the command line as the file holds it (unescaped)
    };

    // Reads a file; false when it is no key file with a "Desktop Entry" group.
    bool Load(const QString& fileName);
    // Reads the text of a key file (for tests and in-memory entries).
    bool Parse(const QByteArray& text);

    QString FileName() const { return fFileName; }
    // A value of a group, the locale's translation first ("Name[de_DE]",
    // "Name[de]", then "Name"); empty when missing.
    QString Value(const QString& group, const QString& key) const;
    bool BoolValue(const QString& group, const QString& key) const;
    QStringList ListValue(const QString& group, const QString& key) const;

    QString Name() const { return Value(MainGroup(), QStringLiteral("Name")); }
    QString Icon() const { return Value(MainGroup(), QStringLiteral("Icon")); }
    QStringList MimeTypes() const { return ListValue(MainGroup(), QStringLiteral("MimeType")); }
    // An application that can be started here: Type=Application, not Hidden,
    // no terminal needed, an Exec line, and its TryExec and program found.
    bool IsUsableApplication() const;
    // The application itself first, then its actions that exist.
    QList<TAction> Actions() const;
    // True when the command line takes files or URLs (%f, %F, %u, %U).
    static bool TakesFiles(const QString& exec);

    // The argument vectors that open the paths: one for the whole list with
    // %F or %U, one per path with %f or %u. False (error named) for a line
    // that breaks the format's rules: unknown field code, open quote, a list
    // code inside another argument, or no program.
    bool Commands(const QString& exec, const QStringList& paths, QList<QStringList>& commands,
                  QString* error = nullptr) const;
    // Splits a command line into arguments (quoted arguments unescaped);
    // quoted marks which arguments were quoted. False on an open quote.
    static bool SplitExec(const QString& exec, QStringList& arguments, QList<bool>* quoted = nullptr);

    // Starts the command of an action (Id "" the application) for the paths,
    // in the entry's Path folder, else the first path's folder. 0, or an
    // error number (2 when the program is missing, 87 for a bad line).
    quint32 Launch(const QString& actionId, const QStringList& paths) const;

    static QString MainGroup() { return QStringLiteral("Desktop Entry"); }

private:
    QString fFileName;
    QHash<QString, QHash<QString, QString>> fGroups;
};
