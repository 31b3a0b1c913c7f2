#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace TestEnv {

namespace {
QString gRoot;
// False in a helper process that shares its parent's folders.
bool gOwner = false;
}

QString root()
{
    return gRoot;
}

QString sourceDir()
{
    return QStringLiteral(HM_SOURCE_DIR);
}

QString binDir()
{
    return QStringLiteral(HM_TEST_BIN_DIR);
}

QString makeTempDir(const QString& name)
{
    const QString path = gRoot + "/" + name + "-" + QUuid::createUuid().toString(QUuid::Id128).left(8);
    if (!QDir().mkpath(path))
        throw std::runtime_error("cannot create test folder");
    return path;
}

QString writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write test file");
    f.write(contents);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setup()
{
    // A test program that a test starts again as a helper process shares its
    // parent's folders: the parent removes them, even when it has to kill
    // the helper.
    if (const char* inherited = std::getenv("HM_TEST_ROOT"); inherited && *inherited && QDir(inherited).exists()) {
        gRoot = QString::fromLocal8Bit(inherited);
        gOwner = false;
        return;
    }
    QByteArray tmpl = QDir::tempPath().toLocal8Bit() + "/hm-test-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    gRoot = QString::fromLocal8Bit(tmpl);
    const struct {
        const char* var;
        const char* sub;
    } dirs[] = {
        {"HARROWMERE_DATADIR", "data"}, {"HARROWMERE_SYSCONFDIR", "etc"}, {"XDG_RUNTIME_DIR", "run"},
        {"XDG_CONFIG_HOME", "config"},  {"XDG_DATA_HOME", "share"},       {"XDG_CACHE_HOME", "cache"},
    };
    for (const auto& d : dirs) {
        const QString p = gRoot + "/" + d.sub;
        QDir().mkpath(p);
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv(d.var, p.toLocal8Bit().constData(), 1);
    }
    setenv("HM_TEST_ROOT", tmpl.constData(), 1);
    gOwner = true;
}

void teardown()
{
    // By bytes: tests leave names that are not valid UTF-8, which a removal
    // through QString paths cannot reach.
    if (gOwner && !gRoot.isEmpty() && !std::getenv("HM_KEEP_TEST_FILES")) {
        std::error_code ignored;
        std::filesystem::remove_all(std::filesystem::path(gRoot.toLocal8Bit().toStdString()), ignored);
    }
}

} // namespace TestEnv
