/*
 * Holds the actions attached to a scan root: their log, their settings in stored form, and the
 * collection that hands them to a runner. The collection gives its criteria pointer to every
 * action before the first one runs. Log entries go to a file only between a successful OpenLog and
 * CloseLog.
 */
#include "PostScanAction.h"

#include "ClassRegistry.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "SearchOptions.h"
#include "XMLUtils.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Runs during static initialization. The && chain stops at the first registration that returns
// false, leaving the later classes unregistered.
const bool gRegistered = TKovClassRegistry::RegisterClass<TBasicActionHM>() &&
                         TKovClassRegistry::RegisterClass<TFileActionHM>() &&
                         TKovClassRegistry::RegisterClass<TFileMoveAction>();

struct TStubName {
    TStubFileType Value;
    const char* Name;
};
const TStubName StubNames[] = {{TStubFileType::sfShellShortCut, "sfShellShortCut"},
                               {TStubFileType::sfCopyDeleteShortCut, "sfCopyDeleteShortCut"},
                               {TStubFileType::sfNone, "sfNone"}};

} // namespace

TBasicActionHM::TBasicActionHM(QObject* pParent) : TKovCollectionItem(pParent)
{
    (void)gRegistered;
}

TBasicActionHM::~TBasicActionHM() = default;

QString TBasicActionHM::Condition() const
{
    return fExecuteOn ? fExecuteOn->ToLabelString() : QString();
}

// Null for an action outside a TActionCollectionHM; RootID then answers 0.
TActionCollectionHM* TBasicActionHM::Actions() const
{
    return qobject_cast<TActionCollectionHM*>(Collection());
}

int TBasicActionHM::RootID() const
{
    return Actions() ? Actions()->RootID() : 0;
}

bool TBasicActionHM::OpenLog()
{
    // Closing first means a failed open leaves no log at all, rather than the previous file.
    CloseLog();
    // A relative log file would land in the service's working folder.
    if (fLogFilePath.isEmpty() || !QDir::isAbsolutePath(fLogFilePath))
        return false;
    QDir().mkpath(QFileInfo(fLogFilePath).absolutePath());
    auto file = std::make_unique<QFile>(fLogFilePath);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    fLog = std::move(file);
    return true;
}

void TBasicActionHM::Log(const QString& pEntry)
{
    if (!fLog)
        return;
    // Flushed per entry, so lines already logged don't wait in the file object's buffer while a
    // long action runs.
    fLog->write((TDateUtils::DateTimeToString(Now(), true) + ": " + pEntry + "\r\n").toUtf8());
    fLog->flush();
}

void TBasicActionHM::CloseLog()
{
    fLog.reset();
}

void TFileMoveAction::SetDestination(const QString& pValue)
{
    fDestination = pValue;
    // The slash must be in place before the log path is derived: "/srv/old" becomes "/srv/old/"
    // and the log "/srv/old/Log.txt". A later change of destination keeps that log path, since it
    // is no longer empty.
    if (!fDestination.isEmpty() && !fDestination.endsWith('/'))
        fDestination += '/';
    if (LogFilePath().isEmpty() && !fDestination.isEmpty())
        SetLogFilePath(fDestination + "Log.txt");
}

QString TFileMoveAction::CreateStubFilesName() const
{
    for (const TStubName& s : StubNames)
        if (s.Value == fCreateStubFiles)
            return QLatin1String(s.Name);
    // A value without a name is written as its number, which SetCreateStubFilesName reads back to
    // the same value.
    return QString::number(int(fCreateStubFiles));
}

void TFileMoveAction::SetCreateStubFilesName(const QString& pName)
{
    for (const TStubName& s : StubNames)
        if (pName == QLatin1String(s.Name)) {
            fCreateStubFiles = s.Value;
            return;
        }
    bool number = false;
    const int value = pName.toInt(&number);
    // "7" is kept as 7, while text that is neither a name nor a number becomes -1. Neither equals
    // a declared value, so neither turns into sfNone.
    fCreateStubFiles = static_cast<TStubFileType>(number ? value : -1);
}

TActionCollectionHM::TActionCollectionHM(int pRootID, const QString& pTablePrefix, qint32 pClusterSize,
                                         QObject* pParent)
    : TKovCollection(&TBasicActionHM::staticMetaObject, pParent, true), fRootID(pRootID),
      fTablePrefix(pTablePrefix), fClusterSize(pClusterSize)
{
}

void TActionCollectionHM::Execute(TSearchOptionCollectionHM* pCriteria)
{
    // Runs even without a runner, and replaces criteria set on an action earlier, also with null.
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->SetExecuteOn(pCriteria);
    if (!fRunner)
        return;
    for (int i = 0; i < Count(); ++i)
        fRunner(*GetItem(i));
}

QString TActionCollectionHM::ToXMLString()
{
    return TKOVXMLDomElement::GetXMLStringByObject(this, QStringLiteral("Actions"), true, false);
}

bool TActionCollectionHM::FromXMLString(const QString& pXML)
{
    try {
        TKOVXMLDomElement::GetObjectByXMLString(this, pXML);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
