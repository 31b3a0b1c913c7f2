/*
 * Filters messages by level and category, masks passwords in what passes, and builds the text line
 * that string handlers share. Write is the entry: it checks the filters and then calls the
 * WriteMessage of the concrete class. The level is atomic, while categories and format each have
 * their own mutex and are copied out or compared under it, so they can change while other threads
 * write.
 */
#include "MessageHandler.h"

#include "PasswordMask.h"

QStringList TAbstractMessageHandler::GetCategories() const
{
    QMutexLocker lock(&fCategoriesLock);
    return fCategories;
}

void TAbstractMessageHandler::SetCategories(const QStringList& categories)
{
    QMutexLocker lock(&fCategoriesLock);
    fCategories = categories;
}

void TAbstractMessageHandler::Write(const QString& message, const QString& exceptionText, TMessageLevel level,
                                    const QString& category)
{
    // One load serves both tests, so a change of level in between cannot split them. Larger values
    // are more detailed: with mlWarning (2) set, mlError (1) passes and mlInformation (3) is
    // dropped.
    const TMessageLevel own = fMessageLevel.load();
    if (own == mlSilent || level > own)
        return;
    {
        // The lock ends with this block, so WriteMessage runs without it and may call the category
        // methods. An empty list accepts every category.
        QMutexLocker lock(&fCategoriesLock);
        if (!fCategories.isEmpty() && !fCategories.contains(category, Qt::CaseInsensitive))
            return;
    }
    WriteMessage(PasswordMask::MaskPasswords(message), PasswordMask::MaskPasswords(exceptionText), level,
                 PasswordMask::MaskPasswords(category));
}

QString TAbstractStringMessageHandler::GetMessageFormat() const
{
    QMutexLocker lock(&fFormatLock);
    return fMessageFormat;
}

void TAbstractStringMessageHandler::SetMessageFormat(const QString& format)
{
    QMutexLocker lock(&fFormatLock);
    fMessageFormat = format;
}

QString TAbstractStringMessageHandler::GetMessageLevelTag(TMessageLevel level)
{
    switch (level) {
    case mlSilent:
        return QStringLiteral("SLNT");
    case mlError:
        return QStringLiteral("ERRR");
    case mlWarning:
        return QStringLiteral("WARN");
    case mlInformation:
        return QStringLiteral("INFO");
    case mlDetail:
        return QStringLiteral("DTAL");
    case mlDebug:
        return QStringLiteral("DBUG");
    }
    return QString();
}

QString TAbstractStringMessageHandler::FormatLine(const QString& format, const QString& message,
                                                  const QString& exceptionText, const QString& category,
                                                  TMessageLevel level, const QDateTime& now)
{
    // The format is not used here, so such a line carries no time or level.
    if (message.isEmpty())
        return exceptionText;
    const QDate d = now.date();
    const QTime t = now.time();
    const QChar zero(u'0');
    QString line = format;
    // Padding keeps the widths fixed: 5 March 2024 gives 2024-03-05.
    line.replace(QStringLiteral("%DATE%"), QStringLiteral("%1-%2-%3")
                                               .arg(d.year(), 4, 10, zero)
                                               .arg(d.month(), 2, 10, zero)
                                               .arg(d.day(), 2, 10, zero));
    line.replace(QStringLiteral("%TIME%"), QStringLiteral("%1:%2:%3")
                                               .arg(t.hour(), 2, 10, zero)
                                               .arg(t.minute(), 2, 10, zero)
                                               .arg(t.second(), 2, 10, zero));
    line.replace(QStringLiteral("%MESSAGELEVEL%"), GetMessageLevelTag(level));
    line.replace(QStringLiteral("%CATEGORY%"), category);
    line.replace(QStringLiteral("%MESSAGE%"), message);
    if (!exceptionText.isEmpty())
        line += u' ' + exceptionText;
    return line;
}

QString TAbstractStringMessageHandler::FormatLine(const QString& message, const QString& exceptionText,
                                                  const QString& category, TMessageLevel level) const
{
    // The format is copied under its lock, and the line is then built without holding it.
    return FormatLine(GetMessageFormat(), message, exceptionText, category, level,
                      QDateTime::currentDateTime());
}
