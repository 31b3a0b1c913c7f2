/*
 * Finds the language bundle beside the executable, checks its version and installs its translator
 * once. Initialize asks BundleVersion first and registers the bundle for use when the version
 * fits; Text then goes through Qt's translation lookup. Reset undoes all of it, so that Initialize
 * can run again.
 */
#include "Translation.h"

#include "Version.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QResource>
#include <QTranslator>

namespace {

bool gInitialised = false;
QString gBundle;
QTranslator* gTranslator = nullptr;

const QString Root = QStringLiteral("/harrowmere-language");

} // namespace

QString TTranslation::BundlePath(const QString& pExecutablePath)
{
    QString path = pExecutablePath;
    // The suffix is dropped in any letter case: "Harrowmere.EXE" becomes "Harrowmere.de", while a
    // name without it just gets ".de" added.
    if (path.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive))
        path.chop(4);
    return path + QStringLiteral(".de");
}

QString TTranslation::BundleVersion(const QString& pBundlePath)
{
    if (!QFileInfo(pBundlePath).isFile())
        return QString();
    // The bundle is registered under a root of its own for the look at its version, apart from the
    // root used for the translations, and is released again before returning.
    const QString probe = QStringLiteral("/harrowmere-probe");
    if (!QResource::registerResource(pBundlePath, probe))
        return QString();
    QFile f(u':' + probe + QStringLiteral("/version"));
    const QString version = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    QResource::unregisterResource(pBundlePath, probe);
    return version;
}

void TTranslation::Initialize(const QString& pExecutablePath)
{
    if (gInitialised)
        return;
    const QString bundle =
        BundlePath(pExecutablePath.isEmpty() ? QCoreApplication::applicationFilePath() : pExecutablePath);
    const QString version = BundleVersion(bundle);
    // Only a bundle made for this very version: texts of another version may
    // not fit the program's messages and their placeholders.
    if (!version.isEmpty() && TVersion::Parse(version).CompareTo(TVersion::ProgramVersion()) == 0 &&
        QResource::registerResource(bundle, Root)) {
        gBundle = bundle;
        gTranslator = new QTranslator(QCoreApplication::instance());
        if (gTranslator->load(u':' + Root + QStringLiteral("/harrowmere_de.qm")))
            QCoreApplication::installTranslator(gTranslator);
    }
    // Set even when no bundle was taken, so later calls do not search again until Reset.
    gInitialised = true;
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
    // The translator goes before the resource it was loaded from is unregistered.
    if (gTranslator) {
        QCoreApplication::removeTranslator(gTranslator);
        delete gTranslator;
        gTranslator = nullptr;
    }
    if (!gBundle.isEmpty())
        QResource::unregisterResource(gBundle, Root);
    gBundle.clear();
    gInitialised = false;
}
