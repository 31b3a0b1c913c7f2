/*
 * Keeps remembered dialog answers as integers in an ini file, one entry per key in the "Answers"
 * group. Reading, storing and removing each open the file under the same mutex, and a stored
 * number is checked before it becomes a dialog result again.
 */
#include "DialogAnswers.h"

#include "AppPaths.h"

#include <QMutex>
#include <QSettings>
#include <QUrl>

namespace {

QMutex gLock;

// Keys may hold any character; QSettings would read "/" as a group.
QString settingsKey(const QString& key)
{
    // The key "a/b" is stored as "a%2Fb".
    return QString::fromLatin1(QUrl::toPercentEncoding(key));
}

} // namespace

QString TDialogAnswers::FilePath()
{
    return AppPaths::UserConfigDir() + "/Harrowmere/DialogAnswers.ini";
}

bool TDialogAnswers::Get(const QString& key, TKovDialogResult& result)
{
    if (key.isEmpty())
        return false;
    QMutexLocker lock(&gLock);
    QSettings s(FilePath(), QSettings::IniFormat);
    const QVariant v = s.value("Answers/" + settingsKey(key));
    bool ok = false;
    const int n = v.toInt(&ok);
    // A missing entry fails here, as do drNone (0) and numbers above drYesToAll (11); result then
    // keeps the caller's value.
    if (!ok || n <= drNone || n > drYesToAll)
        return false;
    result = static_cast<TKovDialogResult>(n);
    return true;
}

void TDialogAnswers::Store(const QString& key, TKovDialogResult result)
{
    if (key.isEmpty())
        return;
    QMutexLocker lock(&gLock);
    AppPaths::Ensure(AppPaths::UserConfigDir() + "/Harrowmere");
    QSettings s(FilePath(), QSettings::IniFormat);
    s.setValue("Answers/" + settingsKey(key), static_cast<int>(result));
    s.sync();
}

void TDialogAnswers::Remove(const QString& key)
{
    QMutexLocker lock(&gLock);
    QSettings s(FilePath(), QSettings::IniFormat);
    s.remove("Answers/" + settingsKey(key));
    s.sync();
}
