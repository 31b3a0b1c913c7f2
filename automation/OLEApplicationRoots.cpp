// The members that add, scan, schedule, configure and remove roots and change
// the database connection. Every write to the database is waited for: a
// member whose write failed fails with the database's message.
#include "OLEApplication.h"

#include "AgentControl.h"
#include "CustomRootData.h"
#include "DateTime.h"
#include "DateUtils.h"
#include "FormatSettings.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "MainForm.h"
#include "PasswordMask.h"
#include "RootGateway.h"
#include "RootList.h"
#include "RootSelection.h"
#include "SystemUtils.h"
#include "VirtualRootData.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace {

constexpr int MaxExcludeFilterLength = 500;

// Runs the writes and fails with the first database error they met.
template <class F> void Written(F&& pWrites)
{
    TDatabaseErrorTrap trap;
    std::forward<F>(pWrites)();
    if (!trap.FirstError().isEmpty())
        TAutomationObject::Fail(0, trap.FirstError());
}

QString WithDelimiter(QString pPath)
{
    if (!pPath.endsWith(QLatin1Char('/')))
        pPath += QLatin1Char('/');
    return pPath;
}

// A local path with a trailing delimiter; other kinds of root path as they
// are. The path is the folder's name as the client wrote it: no variable in
// it is expanded. An empty or blank path names no folder (with a delimiter
// it would name the whole file system): it is refused.
QString RootPathOf(const QString& pPath)
{
    if (pPath.trimmed().isEmpty())
        TAutomationObject::Fail(87, QStringLiteral("No root directory path has been passed."));
    if (TRootList::GetScanTypeByPath(pPath) != TScanType::st_Windows)
        return pPath;
    return WithDelimiter(pPath);
}

bool ReadBoolean(const QString& pText)
{
    const QString text = pText.trimmed();
    static const char* const yes[] = {"true", "1", "-1", "yes"};
    static const char* const no[] = {"false", "0", "no"};
    for (const char* word : yes)
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return true;
    for (const char* word : no)
        if (text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0)
            return false;
    TAutomationObject::Fail(87, QStringLiteral("'%1' is not a valid Boolean value").arg(pText));
}

int ReadInteger(const QString& pText)
{
    bool ok = false;
    const int value = pText.trimmed().toInt(&ok);
    if (!ok)
        TAutomationObject::Fail(87, QStringLiteral("'%1' is not a valid integer value").arg(pText));
    return value;
}

// "YYYY-MM-DD HH-MM[-SS]" with any non-digits between the numbers, or what
// the format settings read; false for other text.
bool ReadDateTime(const QString& pText, TDateTime& pValue)
{
    const QString text = pText.trimmed();
    if (text.isEmpty())
        return false;
    if (TryStrToDateTime(text, pValue, FormatSettings()))
        return true;
    static const QRegularExpression parts(QStringLiteral(
        "^(\\d{1,4})\\D+(\\d{1,2})\\D+(\\d{1,2})\\D+(\\d{1,2})\\D+(\\d{1,2})(?:\\D+(\\d{1,2}))?$"));
    const QRegularExpressionMatch match = parts.match(text);
    if (!match.hasMatch())
        return false;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    TDateTime time = 0;
    if (!date.isValid() || !TryEncodeTime(match.captured(4).toInt(), match.captured(5).toInt(),
                                          match.captured(6).toInt(), 0, time))
        return false;
    pValue = EncodeDate(date.year(), date.month(), date.day()) + time;
    return true;
}

// The time of day of "HH", "HH-MM" or "HH-MM-SS" (any non-digit between),
// or of a date and time; fails with 87.
TDateTime ReadTimeOfDay(const QString& pText)
{
    const QString text = pText.trimmed();
    TDateTime value = 0;
    if (pText.size() < 9) {
        static const QRegularExpression parts(
            QStringLiteral("^(\\d{1,2})(?:\\D+(\\d{1,2})(?:\\D+(\\d{1,2}))?)?$"));
        const QRegularExpressionMatch match = parts.match(text);
        if (match.hasMatch() && TryEncodeTime(match.captured(1).toInt(), match.captured(2).toInt(),
                                              match.captured(3).toInt(), 0, value))
            return value;
    } else if (ReadDateTime(text, value)) {
        return value - std::floor(value);
    }
    TAutomationObject::Fail(87, QStringLiteral("Could not convert '") + pText +
                                    QStringLiteral("' to valid time (Format: 'HH', 'HH-MM' or 'HH-MM-SS')"));
}

// Puts the root into the container of that name (made when missing);
// answers the root as the list holds it afterwards.
TCustomRootData* AddToContainer(TRootList& pRoots, TCustomRootData* pRoot, const QString& pContainer)
{
    const int id = pRoot->RootID();
    TVirtualRootData* container = nullptr;
    Written([&] { container = pRoots.GetVirtualRoot(pContainer, false); });
    if (!container)
        TAutomationObject::Fail(0, QStringLiteral("The container \"%1\" cannot be made.").arg(pContainer));
    // Making the container reads the list again.
    TCustomRootData* root = pRoots.GetRootByID(id);
    if (!root)
        TAutomationObject::Fail(0, QStringLiteral("The root with ID %1 has left the database.").arg(id));
    Written([&] { container->AddRoot(root, true, false); });
    return root;
}

} // namespace

TCustomRootData* TOLEApplication::PreparedRoot(const QString& pPath)
{
    const QString path = RootPathOf(pPath);
    TMainForm* form = Host()->Form();
    if (!form || form->ConnectionString().isEmpty())
        Fail(0, QStringLiteral(
                    "No database connection configured for Harrowmere (connection string is empty)."));
    TRootList& roots = ConnectedRoots();
    TRootSelection& selection = *form->Roots();
    Written([&] { selection.RefreshGlobalRoots(false); });
    const TScanType scanType = TRootList::GetScanTypeByPath(pPath);
    TCustomRootData* root = nullptr;
    if (roots.PathIsScanned(path, root, true, false, nullptr) == ps_IsRoot && root)
        return root;
    root = nullptr;
    // A folder that cannot be reached is never added: the caller learns why
    // (the window would only have asked whether to add it anyway).
    if (const QString unreachable = TRootSelection::UnreachableText(path); !unreachable.isEmpty())
        Fail(3, unreachable);
    Written([&] { root = selection.ScanDirectory(path, false, scanType); });
    if (!root)
        Fail(0, QStringLiteral("Failed to add root directory \"%1\" to database!").arg(path));
    return root;
}

TCustomRootData* TOLEApplication::ExistingRoot(const QString& pPath)
{
    TRootList& roots = ConnectedRoots();
    const QString path = RootPathOf(pPath);
    TCustomRootData* root = nullptr;
    if (roots.PathIsRoot(path, root, false, true) < 0 || !root)
        Fail(87, QStringLiteral("Root directory \"%1\" not found in database!").arg(path));
    return root;
}

void TOLEApplication::StartScan(const QString& Path)
{
    Guard([&] {
        TCustomRootData* root = PreparedRoot(Path);
        TRootSelection& selection = *Host()->Form()->Roots();
        // The window refuses these with a note only; a client is told.
        if (selection.RestrictedMode())
            Fail(5, QStringLiteral("No scan can be requested: Harrowmere runs in restricted mode."));
        if (root->IsWindowsScan() && !root->IsAccessible(0))
            Fail(3, QStringLiteral("The directory \"%1\" could not be located on your file system.")
                        .arg(root->FullPath()));
        Written([&] { selection.ScanRootNow(root, true); });
    });
}

void TOLEApplication::ScanRootDirectory(const QString& Path, const QString& ScanTime)
{
    Guard([&] {
        // Read before anything changes: a bad time adds no root.
        TDateTime next = 0;
        if (!ReadDateTime(ScanTime, next))
            Fail(87, QStringLiteral("Could not convert '") + ScanTime +
                         QStringLiteral("' to valid date time (Format: 'YYYY-MM-DD HH-MM')"));
        TCustomRootData* root = PreparedRoot(Path);
        Written([&] { root->UpdateNextScanTime(next); });
    });
}

void TOLEApplication::ScheduleScan(const QString& Path, const QString& ScanTime, int Interval,
                                   const QString& FirstScanDate)
{
    Guard([&] {
        const TDateTime timeOfDay = ReadTimeOfDay(ScanTime);
        const TDateTime firstDay = AutomationValues::ReadDate(FirstScanDate);
        // A schedule of no days would never fire and silently drop the old one.
        if (Interval < 1)
            Fail(87,
                 QStringLiteral("Invalid Interval passed (Interval = %1): at least 1 day.").arg(Interval));
        TCustomRootData* root = PreparedRoot(Path);
        Written([&] {
            root->SetScheduleTrigger(TScheduleType::st_Daily, std::floor(firstDay) + timeOfDay,
                                     quint32(Interval), TDaysOfWeek(), TDaysOfMonth(), false, true);
        });
    });
}

void TOLEApplication::AddRootToDatabase(const QString& Path, bool FollowMountPoints,
                                        bool TrackAlternateDataStreamsandHardLinks,
                                        bool CalculateMD5checksums, int PurgeInterval, bool UseChangeJournal,
                                        const QString& ExcludeFilter, const QString& ObservingServer,
                                        const QString& Database, const QString& Container,
                                        const QString& UserAccess)
{
    Guard([&] {
        TCustomRootData* root = PreparedRoot(Path);
        Written([&] {
            root->SetFollowLinks(FollowMountPoints);
            root->SetTrackHardLinksAndADS(TrackAlternateDataStreamsandHardLinks);
            root->SetCalcMD5CheckSums(CalculateMD5checksums);
            root->SetArchiveInterval(PurgeInterval);
            root->SetChangeJournalActive(UseChangeJournal);
        });
        if (ExcludeFilter.size() > MaxExcludeFilterLength)
            Fail(0, QStringLiteral("Paremeter \"%1\" is too long. Max. %2 characters allowed.")
                        .arg(QStringLiteral("ExcludeFilter"))
                        .arg(MaxExcludeFilterLength));
        QStringList patterns = ExcludeFilter.split(QLatin1Char(':'));
        for (QString& pattern : patterns)
            pattern = pattern.trimmed();
        if (!patterns.isEmpty() && patterns.last().isEmpty())
            patterns.removeLast();
        Written([&] {
            root->ApplyExcludePatterns(patterns);
            if (ObservingServer.compare(QStringLiteral("LOCALHOST"), Qt::CaseInsensitive) != 0)
                root->UpdateServerName(ObservingServer);
            if (!Database.isEmpty())
                root->UpdateDatabase(Database);
        });
        if (!Container.isEmpty())
            root = AddToContainer(ConnectedRoots(), root, Container);
        if (!UserAccess.isEmpty())
            Written([&] { root->UpdateAuthorizedUsers(UserAccess); });
    });
}

void TOLEApplication::SetRootProperty(int RootID, const QString& PropertyName, const QString& PropertyValue)
{
    Guard([&] {
        const auto is = [&](const char* pName) {
            return PropertyName.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0;
        };
        // The name and the value are checked before the root changes.
        if (!is("ChangeJournal") && !is("ScanLocation") && !is("UserAccess") && !is("ScanUser") &&
            !is("ScanPassword") && !is("ScanInterval"))
            Fail(87, QStringLiteral("Unknown Root Property: %1 (Expected Properties are: \"ChangeJournal\", "
                                    "\"ScanLocation\", and \"UserAccess\")")
                         .arg(PropertyName));
        if (is("ScanLocation") && PropertyValue.trimmed().isEmpty())
            Fail(87, QStringLiteral("No root directory path has been passed."));
        TCustomRootData* root = RootAt(RootID);
        if (is("ChangeJournal")) {
            const bool value = ReadBoolean(PropertyValue);
            Written([&] { root->SetChangeJournalActive(value); });
        } else if (is("ScanLocation")) {
            bool updated = false;
            Written([&] { updated = root->UpdatePath(PropertyValue); });
            if (!updated)
                Fail(0, QStringLiteral("The location of the root \"%1\" cannot be changed to \"%2\".")
                            .arg(root->FullPath(), PropertyValue));
        } else if (is("UserAccess")) {
            Written([&] { root->UpdateAuthorizedUsers(PropertyValue); });
        } else if (is("ScanUser")) {
            Written([&] { root->UpdateScanCredentialsUser(PropertyValue); });
        } else if (is("ScanPassword")) {
            Written([&] { root->UpdateScanCredentialsPassword(PropertyValue); });
        } else {
            const int days = ReadInteger(PropertyValue);
            if (days < 0)
                Fail(87, QStringLiteral("Invalid ScanInterval passed (ScanInterval = %1).").arg(days));
            Written([&] { root->SetScanInterval(days); });
        }
    });
}

void TOLEApplication::RemoveRootFromDatabase(const QString& Path)
{
    Guard([&] {
        TCustomRootData* root = ExistingRoot(Path);
        TMainForm* form = Host()->Form();
        TRootSelection* selection = form->Roots();
        // The service does not scan the root while its rows go.
        TAgentControl* agent = form->Agent();
        const bool pause = agent && !TAgentControl::IsClient() && agent->QueryServiceState() == 4;
        if (pause)
            agent->AgentStateExecute(TAgentControl::acPause);
        bool removed = false;
        try {
            Written([&] { removed = selection->RemoveRootFromDatabase(root, false); });
        } catch (...) {
            if (pause)
                agent->AgentStateExecute(TAgentControl::acStart);
            throw;
        }
        if (pause)
            agent->AgentStateExecute(TAgentControl::acStart);
        if (!removed)
            Fail(0, QStringLiteral("Could not remove \"%1\" from database.").arg(Path));
    });
}

void TOLEApplication::AddContainer(const QString& Name, const QString& ExistingRoots)
{
    Guard([&] {
        if (Name.isEmpty())
            return;
        TRootList& roots = ConnectedRoots();
        // Every path must be a root before the container or a member changes.
        QList<int> members;
        for (const QString& part : ExistingRoots.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QString path = part.trimmed();
            if (!path.isEmpty())
                members << ExistingRoot(path)->RootID();
        }
        TVirtualRootData* container = nullptr;
        Written([&] { container = roots.GetVirtualRoot(Name, false); });
        if (!container)
            Fail(0, QStringLiteral("The container \"%1\" cannot be made.").arg(Name));
        for (const int id : members)
            if (TCustomRootData* root = roots.GetRootByID(id))
                AddToContainer(roots, root, Name);
    });
}

void TOLEApplication::SetConnectionString(const QString& Value)
{
    Guard([&] {
        TMainForm* form = Host()->Form();
        if (!form || !form->Database())
            Fail(0, QStringLiteral("The main window is not there to change the database connection."));
        TDatabaseConnection& database = *form->Database();
        // No string names no database: the window keeps the one it has.
        if (Value.trimmed().isEmpty())
            Fail(87, QStringLiteral("No connection string has been passed: the database connection stays as it "
                                    "is."));
        const QString previous = database.ConnectionString();
        // A string no connection can be opened with is refused before the
        // window leaves its database.
        if (const QString failure = TDatabaseConnection::ConnectionFailure(Value); !failure.isEmpty())
            Fail(0, QStringLiteral("The database connection could not be changed to \"%1\".\r\n%2")
                        .arg(PasswordMask::MaskPasswords(Value), failure));
        bool changed = false;
        Written([&] { changed = database.ChangeDatabaseConnection(Value); });
        if (changed)
            return;
        // The window goes back to the database it showed.
        if (!previous.isEmpty() && previous != Value)
            database.ChangeDatabaseConnection(previous);
        Fail(0, QStringLiteral("The database connection could not be changed to \"%1\".")
                    .arg(PasswordMask::MaskPasswords(Value)));
    });
}
