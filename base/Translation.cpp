/*
 * Finds the language bundle beside the executable, checks its version and makes its texts
 * available through Qt's resource system. Initialize registers the bundle and installs its
 * translator; from then on Text goes through Qt's translators, and the numbered texts come from
 * tables read on demand and cached per resource root. The file-level variables hold this state for
 * the whole process, and Reset undoes it so that Initialize can run again.
 */
#include "Translation.h"

#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QFileInfo>
#include <QHash>
#include <QResource>
#include <QTranslator>

namespace {

bool gInitialised = false;
// Path of the registered bundle, empty when there is none; Reset needs the same path to unregister
// it.
QString gBundle;
QTranslator* gTranslator = nullptr;

// Registration takes a root without the colon, while opening a resource needs it, hence the u':' +
// Root elsewhere.
const QString Root = QStringLiteral("/harrowmere-language");
const QString ProgramRoot = QStringLiteral(":/harrowmere-program");

// Only ResInstance ever changes: Initialize points it at the bundle and Reset back at the program.
TLibModule& mainModule()
{
    static TLibModule m{ProgramRoot, ProgramRoot, ProgramRoot, ProgramRoot};
    return m;
}

// A module's numbered texts, read once per module.
QHash<QString, QHash<int, QString>>& tables()
{
    static QHash<QString, QHash<int, QString>> t;
    return t;
}

QHash<int, QString> readTable(const TModuleHandle& pModule)
{
    QHash<int, QString> table;
    QFile f(pModule + QStringLiteral("/strings"));
    if (!f.open(QIODevice::ReadOnly))
        return table;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).remove(u'\r');
        if (line.startsWith(u'#'))
            continue;
        // A line is a number, a tab and the text. Without a tab, left(-1) yields the whole line,
        // so "12" alone parses as a number and only the tab > 0 test rejects it.
        const qsizetype tab = line.indexOf(u'\t');
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        if (tab > 0 && ok)
            table.insert(id, line.mid(tab + 1).replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    }
    return table;
}

} // namespace

TModuleHandle TTranslation::ProgramModule()
{
    return ProgramRoot;
}

TLibModule* TTranslation::GetModule(const TModuleHandle& pInstance)
{
    TLibModule& m = mainModule();
    if (pInstance == m.Instance || pInstance == m.CodeInstance || pInstance == m.DataInstance)
        return &m;
    return nullptr;
}

QString TTranslation::GetStringResource(const TModuleHandle& pResourceFileHandle, int pResourceID)
{
    auto it = tables().find(pResourceFileHandle);
    // A module without a readable table is cached as empty and not tried again until its entry is
    // removed.
    if (it == tables().end())
        it = tables().insert(pResourceFileHandle, readTable(pResourceFileHandle));
    return it->value(pResourceID).left(255);
}

QString TTranslation::GetStringResource(int pResourceID)
{
    // Without a bundle the texts are the program's own.
    return GetStringResource(IsTranslationAvailable() ? u':' + Root : ProgramRoot, pResourceID);
}


QString TTranslation::BundlePath(const QString& pExecutablePath)
{
    QString path = pExecutablePath;
    if (path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        path.chop(4);
    return path + QStringLiteral(".de");
}

QString TTranslation::BundleVersion(const QString& pBundlePath)
{
    // The bundle is mounted under a root of its own just to read the version, so a rejected one
    // never appears under Root.
    if (!QFileInfo(pBundlePath).isFile())
        return QString();
    const QString probe = QStringLiteral("/harrowmere-probe");
    if (!QResource::registerResource(pBundlePath, probe))
        return QString();
    QFile f(u':' + probe + QStringLiteral("/version"));
    const QString version = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    QResource::unregisterResource(pBundlePath, probe);
    return version;
}

QString TTranslation::LocaleLanguage()
{
    // The first non-empty variable decides, even for "C": LC_ALL=C with LANG=de_DE gives no
    // language.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        // language[_territory][.codeset][@modifier]
        qsizetype end = 0;
        while (end < value.size() && value.at(end) != u'_' && value.at(end) != u'.' && value.at(end) != u'@')
            ++end;
        const QString language = value.left(end).toLower();
        return language == u"c" || language == u"posix" ? QString() : language;
    }
    return QString();
}

bool TTranslation::SameVersion(const QString& pLeft, const QString& pRight)
{
    // Missing parts count as 0, so "1.2" becomes 1, 2, 0, 0. Empty text fails to parse, so a
    // bundle without a version is refused.
    auto parts = [](const QString& pText, QList<quint64>& pNumbers) {
        const QStringList texts = pText.trimmed().split(u'.');
        if (texts.size() > 4)
            return false;
        for (const QString& t : texts) {
            bool ok = false;
            pNumbers << t.toULongLong(&ok);
            if (!ok)
                return false;
        }
        while (pNumbers.size() < 4)
            pNumbers << 0;
        return true;
    };
    QList<quint64> left, right;
    return parts(pLeft, left) && parts(pRight, right) && left == right;
}

void TTranslation::Initialize(const QString& pExecutablePath)
{
    Initialize(pExecutablePath, LocaleLanguage());
}

void TTranslation::Initialize(const QString& pExecutablePath, const QString& pLanguage)
{
    if (gInitialised)
        return;
    // Set before the checks, so an attempt that finds no bundle is final too until Reset.
    gInitialised = true;
    // Another language than the bundle's keeps the program's own texts.
    if (pLanguage != QLatin1String(BundleLanguage))
        return;
    const QString executable =
        pExecutablePath.isEmpty() ? QCoreApplication::applicationFilePath() : pExecutablePath;
    if (executable.isEmpty())
        return;
    const QString bundle = BundlePath(executable);
    const QString version = BundleVersion(bundle);
    // Only a bundle made for this very version: texts of another version may
    // not fit the program's messages and their placeholders.
    if (SameVersion(version, QStringLiteral(HM_VERSION)) && QResource::registerResource(bundle, Root)) {
        gBundle = bundle;
        mainModule().ResInstance = u':' + Root;
        // Drops a table cached for this root before the bundle was registered.
        tables().remove(u':' + Root);
        gTranslator = new QTranslator(QCoreApplication::instance());
        // If the translations fail to load, the bundle stays registered and still supplies the
        // numbered texts.
        if (gTranslator->load(u':' + Root + QStringLiteral("/harrowmere_de.qm")))
            QCoreApplication::installTranslator(gTranslator);
    }
}

bool TTranslation::IsTranslationAvailable()
{
    return !gBundle.isEmpty();
}

QString TTranslation::Text(const char* pSource)
{
    return QCoreApplication::translate("Harrowmere", pSource);
}

void TTranslation::Reset()
{
    // The translator goes before the bundle is unregistered, since it may still use data from that
    // resource.
    if (gTranslator) {
        QCoreApplication::removeTranslator(gTranslator);
        delete gTranslator;
        gTranslator = nullptr;
    }
    if (!gBundle.isEmpty())
        QResource::unregisterResource(gBundle, Root);
    gBundle.clear();
    mainModule().ResInstance = ProgramRoot;
    tables().remove(u':' + Root);
    gInitialised = false;
}
