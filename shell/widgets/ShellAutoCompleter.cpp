#include "ShellAutoCompleter.h"

#include "RecentlyUsedUrls.h"

#include <QFileSystemModel>
#include <QLineEdit>
#include <QStringListModel>

TShellAutoCompleter::TShellAutoCompleter(QLineEdit* edit, bool fileSystem, bool url) : QCompleter(edit)
{
    // The models hang below a holder of their own: the completer deletes a
    // model that is its own child when another one takes its place.
    auto* holder = new QObject(this);
    if (fileSystem) {
        fFileSystem = new QFileSystemModel(holder);
        fFileSystem->setRootPath(QString());
    }
    if (url) {
        fUrls = new QStringListModel(holder);
        ReloadUrls();
    }
    setCaseSensitivity(Qt::CaseSensitive);
    chooseModel(edit->text());
    if (fFileSystem && fUrls)
        connect(edit, &QLineEdit::textEdited, this, &TShellAutoCompleter::chooseModel);
}

bool TShellAutoCompleter::UsesFileSystemFor(const QString& text) const
{
    if (!fUrls)
        return fFileSystem != nullptr;
    if (!fFileSystem)
        return false;
    return text.isEmpty() || text.startsWith(u'/') || text.startsWith(u'~') ||
           text.startsWith(QStringLiteral("./")) || text.startsWith(QStringLiteral("../"));
}

void TShellAutoCompleter::ReloadUrls()
{
    if (!fUrls)
        return;
    QStringList urls = TRecentlyUsedUrls::History();
    for (const QString& u : TRecentlyUsedUrls::Bookmarks())
        if (!urls.contains(u))
            urls << u;
    fUrls->setStringList(urls);
}

void TShellAutoCompleter::chooseModel(const QString& text)
{
    QAbstractItemModel* wanted = UsesFileSystemFor(text) ? static_cast<QAbstractItemModel*>(fFileSystem)
                                                         : static_cast<QAbstractItemModel*>(fUrls);
    if (model() == wanted)
        return;
    setModel(wanted);
    // Addresses are matched regardless of case, file names by their bytes.
    setCaseSensitivity(wanted == fUrls ? Qt::CaseInsensitive : Qt::CaseSensitive);
}
