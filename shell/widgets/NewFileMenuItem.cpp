/*
 * Turns the files of a templates folder into menu actions and creates a new file from one of them.
 * GetNewFileItems splits each file name into name and extension and keeps the template's path;
 * CreateIn later joins the two parts under a free name and copies the template's bytes. Whenever
 * CreateIn returns an empty path, error holds the reason.
 */
#include "NewFileMenuItem.h"

#include "FileNames.h"
#include "NewFileName.h"
#include "SysErrors.h"
#include "SystemIconPainter.h"
#include "SystemImageList.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>

#include <fcntl.h>
#include <unistd.h>

TKovNewFileMenuItem::TKovNewFileMenuItem(QObject* owner, const QString& name, const QString& extension,
                                         const QString& templatePath)
    : QAction(name, owner), fExtension(extension), fTemplate(templatePath), fName(name)
{
    const int icon = TKovSystemImageList::GetIndexFromExtension(extension);
    if (icon >= 0)
        setIcon(QIcon(QPixmap::fromImage(TSystemIconPainter::Image(icon, 16))));
}

QList<TKovNewFileMenuItem*> TKovNewFileMenuItem::GetNewFileItems(QObject* owner,
                                                                 const QString& templatesFolder)
{
    QList<TKovNewFileMenuItem*> items;
    if (templatesFolder.isEmpty())
        return items;
    // Without QDir::Hidden in the filter, hidden files are not listed.
    const QFileInfoList files =
        QDir(templatesFolder).entryInfoList(QDir::Files, QDir::Name | QDir::LocaleAware);
    for (const QFileInfo& file : files) {
        const QString fileName = file.fileName();
        const int dot = fileName.lastIndexOf(u'.');
        // The last dot counts: "a.tar.gz" gives "a.tar" and ".gz".
        const QString name = dot > 0 ? fileName.left(dot) : fileName;
        const QString extension = dot > 0 ? fileName.mid(dot) : QString();
        items << new TKovNewFileMenuItem(owner, name, extension, file.absoluteFilePath());
    }
    return items;
}

QString TKovNewFileMenuItem::CreateIn(const QString& folder, quint32& error) const
{
    error = 0;
    const QString name = MakeNewFileName(fName, fExtension, folder);
    if (name.isEmpty()) {
        error = WinError::FILE_EXISTS;
        return QString();
    }
    const QString full = QDir(folder).filePath(name);
    QByteArray content;
    // The template is read in full before the target is made, so one that cannot be opened leaves
    // no empty file behind.
    if (!fTemplate.isEmpty()) {
        QFile source(fTemplate);
        if (!source.open(QIODevice::ReadOnly)) {
            error = WinError::FILE_NOT_FOUND;
            return QString();
        }
        content = source.readAll();
    }
    // O_EXCL: a name that appeared meanwhile is never written over.
    const int fd = ::open(FileNames::Encode(full).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // A name taken since MakeNewFileName looked ends here with an error; no further name is tried.
    if (fd < 0) {
        error = WinErrorFromErrno(errno);
        return QString();
    }
    qint64 written = 0;
    // write may take fewer bytes than asked, so the loop goes on from the count reached.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, std::size_t(content.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = WinErrorFromErrno(errno);
            break;
        }
        written += n;
    }
    // close can report a late write error; an earlier error is kept.
    if (::close(fd) != 0 && !error)
        error = WinErrorFromErrno(errno);
    // A partly written file is removed.
    if (error) {
        ::unlink(FileNames::Encode(full).constData());
        return QString();
    }
    return full;
}
