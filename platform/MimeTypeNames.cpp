#include "MimeTypeNames.h"

#include <QCoreApplication>
#include <QMimeDatabase>

QMimeType MimeTypeOfFileName(const QString& pFileName)
{
    const QMimeDatabase database;
    const QList<QMimeType> candidates = database.mimeTypesForFileName(pFileName);
    if (candidates.size() > 1)
        for (const QMimeType& type : candidates)
            if (type.inherits(QStringLiteral("text/plain")))
                return type;
    return candidates.isEmpty() ? database.mimeTypeForFile(pFileName, QMimeDatabase::MatchExtension)
                                : candidates.first();
}

QString FileTypeDescriptionOfName(const QString& pFileName)
{
    const QMimeType type = MimeTypeOfFileName(pFileName);
    if (!type.isValid() || type.isDefault())
        return QString();
    // The system's database gives its text in the locale's language where it
    // has one; a type it leaves in English ("Manual page") may have the
    // program's own.
    return QCoreApplication::translate("MimeTypeNames", type.comment().trimmed().toUtf8().constData());
}
