/*
 * Carries out the members of the application object: options, roots, walking the tree, folder
 * values, columns and exports. The bus members wrap their bodies in Guard, so a Fail in any helper
 * below them reaches the caller as an error. ConnectedRoots, ShownForm and ShownTree check
 * connection, window and root before they hand out a reference. Walking rests on numeric IDs: 0
 * means no element, odd numbers point into fCurrentFiles and the others are tree nodes.
 * FirstChildID fills that list, and it is emptied when the tree loses rows, is reset or is
 * replaced.
 */
#include "OLEApplication.h"

#include "DBFailureWatch.h"

#include "AutomationViewNames.h"
#include "CustomRootData.h"
#include "DatabaseConnection.h"
#include "DateUtils.h"
#include "DirTree.h"
#include "DirTreeModel.h"
#include "Exceptions.h"
#include "FileNames.h"
#include "FileAge.h"
#include "FileCollectionHM.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "FormatSettings.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "HRMXMLExport.h"
#include "HTMLExport.h"
#include "HierarchicalExport.h"
#include "MainForm.h"
#include "NodeReads.h"
#include "OLESearchFilter.h"
#include "Path.h"
#include "OptionObjects.h"
#include "RecursionLevel.h"
#include "ReportTargets.h"
#include "RootList.h"
#include "RootSelection.h"
#include "SizeChangeWorkItems.h"
#include "SizeData.h"
#include "SizeObject.h"
#include "SysErrors.h"
#include "SystemUtils.h"
#include "TextExport.h"
#include "TreeNodeHost.h"
#include "UserAccounts.h"
#include "Version.h"
#include "ViewTypes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QHeaderView>
#include <QTreeView>

#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <functional>

#include <pwd.h>

namespace {

struct TUnitName {
    const char* Name;
    TSizeUnit Unit;
};
// Both spellings of the byte unit are accepted. "Mixed" stands for suAuto, which SizeUnit turns
// back into the same word.
constexpr TUnitName UnitNames[] = {{"Byte", suByte}, {"Bytes", suByte}, {"KB", suKilo},   {"MB", suMega},
                                   {"GB", suGiga},   {"TB", suTera},    {"Mixed", suAuto}};

// The option's value; an unknown option fails with the reason.
QVariant OptionValue(TGlobalOptionsHM& pOptions, const QString& pOption)
{
    // This reason stays when GetProperty returns an invalid value without throwing; an exception
    // replaces it with its own message.
    QString reason = QStringLiteral("no such option");
    try {
        const QVariant value = pOptions.GetProperty(pOption);
        if (value.isValid())
            return value;
    } catch (const Exception& e) {
        reason = e.Message();
    }
    TAutomationObject::Fail(0, QStringLiteral("Unknown Option \"%1\": %2").arg(pOption, reason));
}

bool SameSlashPath(QString pA, QString pB)
{
    // The size test keeps the root folder "/" from becoming empty. "/data//" and "/data" compare
    // as equal, but letter case still counts.
    while (pA.endsWith(QLatin1Char('/')) && pA.size() > 1)
        pA.chop(1);
    while (pB.endsWith(QLatin1Char('/')) && pB.size() > 1)
        pB.chop(1);
    return pA == pB;
}

} // namespace

TOLEApplication::TOLEApplication(IAutomationHost* pHost, QObject* pParent) : TAutomationObject(pHost, pParent)
{
}

TOLEApplication::~TOLEApplication()
{
    // The connections are cut here because QObject's own destructor runs after fCurrentFiles is
    // gone. A signal from the tree in between would make ForgetFiles touch a destroyed list.
    for (const QMetaObject::Connection& watch : std::as_const(fWatches))
        disconnect(watch);
}

QString TOLEApplication::FilterPath()
{
    return QStringLiteral("/SearchFilter");
}

void TOLEApplication::Lacks(const QString& pView, const QString& pMember)
{
    Fail(50, QStringLiteral("%1 needs the %2 of the main window, which this window does not offer.")
                 .arg(pMember, pView));
}

QDBusVariant TOLEApplication::GetVersion()
{
    return Guard([&] { return QDBusVariant(TVersion::GetFileInfo(fiFileVersion)); });
}

int TOLEApplication::Decimals()
{
    return Guard([&] { return Options().Decimals(); });
}

void TOLEApplication::SetDecimals(int Value)
{
    Guard([&] {
        // Zero is allowed. The check comes before the option is written, so a refused value leaves
        // both the option and the views unchanged.
        if (Value < 0)
            Fail(87, QStringLiteral("No negative decimals allowed: Value = ") + QString::number(Value));
        Options().SetDecimals(Value);
        Host()->RefreshViews();
    });
}

QString TOLEApplication::SizeUnit()
{
    return Guard([&] {
        const TSizeUnit unit = Options().SizeUnit();
        if (unit == suAuto)
            return QStringLiteral("Mixed");
        return TSizeData::GetUnitString(unit, vt_Size).trimmed();
    });
}

void TOLEApplication::SetSizeUnit(const QString& Value)
{
    Guard([&] {
        for (const TUnitName& name : UnitNames) {
            if (Value.compare(QLatin1String(name.Name), Qt::CaseInsensitive) == 0) {
                Options().SetSizeUnit(name.Unit);
                Host()->RefreshViews();
                // Leaves the lambda after a match; without it, control would go on through the
                // table and end in the failure below.
                return;
            }
        }
        Fail(87,
             QStringLiteral("TSizeUnit: Unknown size unit: %1 (Expected units are: \"Byte\", \"KB\", \"MB\", "
                            "\"GB\", \"TB\" or \"Mixed\")")
                 .arg(Value));
    });
}

bool TOLEApplication::Visible()
{
    return Guard([&] { return !Options().NOGUI(); });
}

void TOLEApplication::SetVisible(bool Value)
{
    Guard([&] { Options().SetNOGUI(!Value); });
}

bool TOLEApplication::DateWithTime()
{
    return Guard([&] {
        const TDateFormat format = Options().DateTimeFormat();
        return format == dfDateTimeShort || format == dfDateTimeLong;
    });
}

void TOLEApplication::SetDateWithTime(bool Value)
{
    // True selects the long form even if the short one with time was set before, so reading
    // DateWithTime and writing the same value back can change the format.
    Guard([&] { Options().SetDateTimeFormat(Value ? dfDateTimeLong : dfDate); });
}

QString TOLEApplication::ReportTitle()
{
    return Guard([&] { return Options().property("ReportTitle").toString(); });
}

void TOLEApplication::SetReportTitle(const QString& Value)
{
    Guard([&] {
        // One title from the client serves reports and charts alike. ReportTitle reads back only
        // the first of the two properties.
        Options().setProperty("ReportTitle", Value);
        Options().setProperty("ChartTitle", Value);
    });
}

bool TOLEApplication::IsColumnExpensive(int ColumnType)
{
    // A range test over the enumeration: it relies on the growth types standing side by side from
    // vt_SizeChange to vt_SizeChangeLastMonth.
    return Guard([&] { return ColumnType >= vt_SizeChange && ColumnType <= vt_SizeChangeLastMonth; });
}

QString TOLEApplication::GetColumnCaption(int ID)
{
    // A number outside the view types is answered with an empty caption and not with a failure, so
    // a client can try numbers in turn.
    return Guard(
        [&] { return ID >= 0 && ID <= vt_Description ? ViewTypeCaption(TViewType(ID), false) : QString(); });
}

QDBusObjectPath TOLEApplication::Filter()
{
    return Guard([&] { return QDBusObjectPath(FilterPath()); });
}

void TOLEApplication::SetExtensionGroupFilter(const QString& GroupCaption)
{
    Guard([&] {
        // A real group name needs the main window. An empty caption and "*" skip that branch and
        // set an empty include pattern through a short-lived filter object, which works without a
        // form.
        if (!GroupCaption.isEmpty() && GroupCaption != QStringLiteral("*")) {
            TMainForm* form = Host()->Form();
            if (!form)
                Fail(0, QStringLiteral("No root directory has been loaded by now!"));
            form->LimitTreeByExtensionGroup(GroupCaption);
            return;
        }
        TOLESearchFilter filter(Host());
        filter.SetIncludePattern(QString());
    });
}

QDBusVariant TOLEApplication::GetOption(const QString& Option)
{
    return Guard([&] {
        // Answered by the host before the options are asked, so "IsConnected" does not have to
        // exist as an option. Host()->Connected() may open the connection on the way.
        if (Option.compare(QStringLiteral("IsConnected"), Qt::CaseInsensitive) == 0)
            return QDBusVariant(Host()->Connected());
        const QVariant value = OptionValue(Options(), Option);
        // The value of an option crosses the bus as text, whatever its own type; the answer to
        // "IsConnected" above is a boolean.
        return QDBusVariant(value.toString());
    });
}

void TOLEApplication::SetOption(const QString& Option, const QString& Value)
{
    Guard([&] {
        if (Option.compare(QStringLiteral("LimitToUser"), Qt::CaseInsensitive) == 0) {
            // The user and the groups the user is in own what the user may
            // count as theirs.
            QStringList groups;
            // Builds one pattern from the user and the groups. For the user anna with the groups
            // staff and dev it reads "anna;staff;dev"; without groups it is the user's name alone.
            TUser::GetAllGroups(Value, groups);
            QString pattern = Value;
            if (!groups.isEmpty())
                pattern += QLatin1Char(';') + TStringList::MakeDelimitedText(groups, u';', u'"');
            // The folder owner first: the filter's change reloads the roots.
            Options().fOnlyFoldersOfThisOwner = Value;
            TOLESearchFilter filter(Host());
            filter.SetIncludeUserNamePattern(pattern);
            return;
        }
        // Called for its failure only: an unknown name is reported as such here, before SetValue
        // could report it as a value that does not match.
        OptionValue(Options(), Option);
        bool number = false;
        // A text that is wholly a number is passed on as a number, anything else as text: "12"
        // becomes 12, "12 MB" stays a string.
        const qlonglong asNumber = Value.toLongLong(&number);
        try {
            Options().SetValue(Option, number ? QVariant(asNumber) : QVariant(Value));
        } catch (const Exception& e) {
            Fail(0, QStringLiteral("Passed Value (\"%1\") does not match the passed Option (\"%2\"): %3")
                        .arg(Value, Option, e.Message()));
        }
    });
}

QString TOLEApplication::ConnectionString()
{
    return Guard([&] { return Options().ReadConnectionString(); });
}

QString TOLEApplication::RootDirectory()
{
    return Guard([&] { return Host()->SelectedPath(); });
}

void TOLEApplication::SetRootDirectory(const QString& Value)
{
    // Goes from cheap checks to costly ones: the text, the configured database, the connection,
    // the selection already shown, and then up to two lookups in the root list with a refresh
    // between them.
    Guard([&] {
        if (Value.trimmed().isEmpty())
            Fail(0, QStringLiteral(
                        "Root directory cannot be empty. Please specify a valid root directory first."));
        TMainForm* form = Host()->Form();
        TDatabaseConnection* database = form ? form->Database() : nullptr;
        if (!database || database->ConnectionString().isEmpty())
            Fail(0, QStringLiteral(
                        "No database connection configured for Harrowmere (connection string is empty)."));
        TRootSelection& selection = *form->Roots();
        if (!database->InitConnection())
            selection.RefreshGlobalRoots(false);
        // A client's call tries the database at once: a server back after
        // an outage serves it without waiting for the reconnect timer.
        if ((!form->Connected() && !database->TryReConnect()) || !selection.RootList())
            Fail(0, QStringLiteral("The connection to the database failed!"));
        // Lookups use a path that ends in a slash: "/data" becomes "/data/". A path ending in
        // "*.*" is passed on as written.
        QString path = Value;
        if (!path.endsWith(QStringLiteral("*.*")) && !path.endsWith(QLatin1Char('/')))
            path += QLatin1Char('/');
        // If the wanted folder is selected already, the call succeeds here without loading the
        // tree again.
        if (form->CurrentRoot() && SameSlashPath(form->SelectedNodePath(), path))
            return;
        // The first attempt uses the root list as it is; the second sees the list that the refresh
        // has read. A path still unknown then falls through to the failure after the loop.
        for (int attempt = 0; attempt < 2; ++attempt) {
            TCustomRootData* root = nullptr;
            // PathIsScanned hands the root back through its second argument, and the result tells
            // whether the path is that root itself or a folder below it. Other results lead to the
            // next attempt.
            const TPathScannedType scanned =
                selection.RootList()->PathIsScanned(path, root, true, false, form->CurrentRoot());
            if ((scanned == ps_IsRoot || scanned == ps_Included) && root) {
                // A folder below a root is selected in its root's tree; a
                // failure to load the tree is the caller's failure too.
                const QString folder = scanned == ps_Included ? path : QString();
                // The folder is empty when the path is the root itself. Checking CurrentRoot
                // afterwards makes sure that the window really shows a root before success is
                // reported.
                if (!selection.AddRootToTree(root, folder, true, true, false, true) || !form->CurrentRoot())
                    Fail(0, QStringLiteral("Failed to select root directory \"%1\"!").arg(path));
                return;
            }
            if (attempt == 0) {
                // A root just added may not be listed yet.
                QThread::msleep(1000);
                selection.RefreshGlobalRoots(false);
                // The list is fetched anew after the refresh and tested again, since the next
                // attempt uses it without a check of its own.
                if (!selection.RootList())
                    Fail(0, QStringLiteral("The connection to the database failed!"));
            }
        }
        // The console's user typed a folder: one that is not there is named so.
        QString message = QStringLiteral("Root directory \"%1\" not found in database!").arg(path);
        if (const QString unreachable = TRootSelection::UnreachableText(path); !unreachable.isEmpty())
            message += QLatin1Char(' ') + unreachable;
        Fail(87, message);
    });
}

TRootList& TOLEApplication::ConnectedRoots() const
{
    TMainForm* form = Host()->Form();
    // A lost connection gets one attempt to reconnect per call. No form, no connection and no root
    // list all end in the same failure, so callers receive a usable reference or none.
    const bool connected = form && (form->Connected() || (form->Database() && form->Database()->TryReConnect()));
    TRootList* roots = connected && form->Roots() ? form->Roots()->RootList() : nullptr;
    if (!roots)
        Fail(0, QStringLiteral("The connection to the database failed!"));
    return *roots;
}

TMainForm& TOLEApplication::ShownForm() const
{
    TMainForm* form = Host()->Form();
    // The checks that callers rely on: after this, the form, its current root and its directory
    // tree can be used without testing them again.
    if (!form || !form->CurrentRoot() || !form->DirectoryTree())
        Fail(0, QStringLiteral("No root directory has been loaded by now!"));
    return *form;
}

TDirTreeModel& TOLEApplication::ShownTree()
{
    TDirTreeModel& model = *ShownForm().DirectoryTree()->Model();
    // Every access to the model passes through here, so the file list is dropped before IDs are
    // looked up in a tree other than the one it was read from.
    WatchTree(model);
    return model;
}

TBaseDataHM* TOLEApplication::ShownElement() const
{
    TMainForm& form = ShownForm();
    // The selected element comes first; with no selection, the top folder of the current root
    // stands in. Exports thus cover what the user or the client last selected.
    if (TBaseDataHM* selected = form.SelectedTreeNodeData())
        return selected;
    if (TFolderDataHM* top = form.CurrentRoot()->GetRootFolder())
        return top;
    Fail(0, QStringLiteral("No root directory has been loaded by now!"));
}

TCustomRootData* TOLEApplication::RootAt(int pIndex) const
{
    TRootList& roots = ConnectedRoots();
    // With three roots, the indexes 0 to 2 are accepted and 3 fails. The position belongs to the
    // list as it is now, and a reload may change it.
    if (pIndex < 0 || pIndex >= roots.Count())
        Fail(0, QStringLiteral("Invalid Index passed (Index = %1; Roots count = %2)!")
                    .arg(pIndex)
                    .arg(roots.Count()));
    return roots[pIndex];
}

int TOLEApplication::RootCount()
{
    return Guard([&] { return ConnectedRoots().Count(); });
}

QString TOLEApplication::RootPaths(int Index)
{
    return Guard([&] { return RootAt(Index)->FullPath(); });
}

int TOLEApplication::GetRootID(const QString& RootPath)
{
    return Guard([&] {
        TCustomRootData* root = nullptr;
        const int index = ConnectedRoots().PathIsRoot(RootPath, root, true, true);
        if (index < 0)
            Fail(87, QStringLiteral("Root directory \"%1\" not found in database!").arg(RootPath));
        return index;
    });
}

QDBusVariant TOLEApplication::GetRootProperty(int RootID, const QString& PropertyName)
{
    return Guard([&] {
        TCustomRootData* root = RootAt(RootID);
        // Compares property names without regard to case. The names are tried one after another,
        // and a name that matches none reaches the failure at the end.
        const auto is = [&](const char* pName) {
            return PropertyName.compare(QLatin1String(pName), Qt::CaseInsensitive) == 0;
        };
        if (is("ChangeJournal"))
            return QDBusVariant(root->GetChangeJournalActive());
        if (is("ScanState"))
            return QDBusVariant(root->GetScanState());
        // Times cross the bus as plain doubles, the number form of TDateTime, so that no date
        // format has to be agreed on.
        if (is("LastScan"))
            return QDBusVariant(double(root->LastScanTime()));
        if (is("NextScan"))
            return QDBusVariant(double(root->GetNextScanTime()));
        if (is("ScanInterval"))
            return QDBusVariant(root->GetScanInterval());
        if (is("DisplayName"))
            return QDBusVariant(root->GetPathWithoutURLPrefix());
        if (is("LastError"))
            return QDBusVariant(int(root->ErrorCode()));
        if (is("Filtered")) {
            // The filter narrows the shown tree: a root not shown yet is
            // shown (and selected) first.
            if (!root->GetRootFolder()) {
                // Success of AddRootToTree is not enough: the root folder is tested again, because
                // the tree could have been changed without this root being loaded. Asking for this
                // property can therefore change what the window shows.
                TMainForm* form = Host()->Form();
                if (!form || !form->Roots() ||
                    !form->Roots()->AddRootToTree(root, QString(), true, true, false, true) ||
                    !root->GetRootFolder())
                    Fail(0, QStringLiteral("The root directory \"%1\" cannot be shown in the directory tree.")
                                .arg(root->FullPath()));
            }
            return QDBusVariant(root->IsFiltered());
        }
        Fail(87, QStringLiteral(
                     "Unknown Root Property: %1 (Expected Properties are: \"ChangeJournal\", \"ScanState\", "
                     "\"LastScan\", \"DisplayName\", \"LastError\" and \"Filtered\")")
                     .arg(PropertyName));
    });
}

void TOLEApplication::ReloadRoots()
{
    Guard([&] {
        // Called for its check only: without a connection and a root list this fails before any
        // reload starts.
        ConnectedRoots();
        Host()->ReloadAllRoots();
    });
}

QString TOLEApplication::ExportFile(const QString& pExportPath)
{
    // Comes first because an export needs an element to write. The tests below run on the path as
    // passed, and the file name returned at the end is the one that the exporters must use.
    ShownForm();
    if (pExportPath.trimmed().isEmpty())
        Fail(87, QStringLiteral("No export path has been passed."));
    // The client's working folder is not ours: a relative path would be
    // written against wherever this instance was started.
    if (QDir::isRelativePath(pExportPath))
        Fail(87, QStringLiteral("The export path \"%1\" is relative: give the file's whole path (starting with "
                                "\"/\").")
                     .arg(FileNames::ForDisplay(pExportPath)));
    // The path is the file's name as the client wrote it: no variable in it
    // is expanded (its shell did that), so that a name holding "%" or "${"
    // is written as itself. The writers open files through Qt, which keeps
    // UTF-8 only: a name with other bytes would be written under another
    // name, so it is refused.
    if (FileNames::HasEscapes(pExportPath))
        Fail(WinError::INVALID_NAME,
             QStringLiteral("The export file name \"%1\" holds bytes that are not UTF-8: reports are "
                            "written under UTF-8 names only.")
                 .arg(FileNames::ForDisplay(pExportPath)));
    // The name is completed before the target is judged, since the addition can turn the passed
    // path into a different file. Refusal has to see the name that will be written.
    const QString file = TPath::AddFileNameInFix(pExportPath, Options().ExportFileNameInFix());
    if (const QString refusal = TReportTargets::Refusal(file); !refusal.isEmpty())
        Fail(WinError::ACCESS_DENIED, refusal);
    return file;
}

void TOLEApplication::WriteReport(IHierarchicalExport& pExporter, TBaseDataHM* pElement, const QString& pFile,
                                  bool pFullBranch, const QStringList* pImages)
{
    // Must exist before the export starts, so that database failures during its reads are noticed.
    // An export may otherwise finish and report success with data lacking.
    const TDBFailureWatch database;
    // A full branch uses the overload that takes a recursion level; the other one leaves the depth
    // to the exporter.
    const bool written = pFullBranch
                             ? pExporter.Export(pElement, pFile, TRecursionLevel::Full(), pImages, nullptr)
                             : pExporter.Export(pElement, pFile, pImages, nullptr);
    // The client hears the database's error, not a report's.
    if (database.Failed())
        Fail(database.Code(), database.Message());
    // Tested after the database, so this general message appears only when there is no more exact
    // reason to give.
    if (!written)
        Fail(0, QStringLiteral("Error while exporting to file \"%1\".").arg(pFile));
}

void TOLEApplication::SetAppending(TBaseExport& pExporter, bool pAppend)
{
    // The caller says whether this report goes after what the file holds;
    // the medium's stored choice does not decide it.
    TMediaSettings settings(pExporter.MediaSettings(), nullptr);
    // The change goes into a copy of the settings, which is then handed back to the exporter. This
    // has to happen before WriteReport opens the file.
    settings.fAppendtoExistingFiles = pAppend;
    pExporter.SetMediaSettings(settings);
}

void TOLEApplication::XMLExport(const QString& ExportPath)
{
    Guard([&] {
        const QString file = ExportFile(ExportPath);
        THRMXMLExport exporter;
        // The report holds the whole current root.
        TBaseDataHM* top = ShownForm().CurrentRoot()->GetRootFolder();
        // A root whose top folder is not loaded falls back to the element shown, and ShownElement
        // fails if there is none of that either.
        WriteReport(exporter, top ? top : ShownElement(), file, true);
    });
}

void TOLEApplication::HTMLExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader,
                                 bool IncludeUnit, const QString& Charts)
{
    Guard([&] {
        // Every chart is known and drawn by the window before anything is written.
        const QList<TDiskSpaceManagementViewType> charts = AutomationViewNames::ChartViews(Charts);
        for (const TDiskSpaceManagementViewType view : charts)
            ChartPresenter(view, QStringLiteral("HTMLExport"));
        // The path is checked after the charts and before the flags are applied, so a refused
        // chart or path fails with the medium's settings untouched by this call.
        const QString file = ExportFile(ExportPath);
        ApplyExportFlags(cmHTML, ExportFullBranch, IncludeHeader, IncludeUnit);
        // The set becomes the medium's, as the window's HTML export keeps it.
        if (TMediaOptions* media = Options().fMedia) {
            // Collects the views as a bit mask, the form in which the medium stores its charts. An
            // empty list stores an empty set and so clears an earlier choice.
            TDiskSpaceManagementViewTypes set;
            for (const TDiskSpaceManagementViewType view : charts)
                set.Include(view);
            media->Settings(cmHTML).SetChartsMask(int(set.ToMask()));
        }
        // The images are made before the report because the exporter receives their file names.
        const QStringList images = ReportChartImages(file, charts);
        TStaticHTMLExport exporter;
        try {
            WriteReport(exporter, ShownElement(), file, ExportFullBranch, &images);
        } catch (...) {
            // A report that fails leaves no stray chart files behind. The exception is passed on
            // so that Guard can still send the real reason to the client.
            RemoveFiles(images);
            throw;
        }
    });
}

void TOLEApplication::TextExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader,
                                 bool IncludeUnit, bool AppendToFile)
{
    Guard([&] {
        // A refused path fails here, before ApplyExportFlags runs. The append choice is set on the
        // exporter afterwards and holds for this one report.
        const QString file = ExportFile(ExportPath);
        ApplyExportFlags(cmText, ExportFullBranch, IncludeHeader, IncludeUnit);
        TTextExport exporter;
        SetAppending(exporter, AppendToFile);
        WriteReport(exporter, ShownElement(), file, ExportFullBranch);
    });
}

void TOLEApplication::CSVExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader,
                                bool IncludeUnit, bool AppendToFile)
{
    Guard([&] {
        // The same steps as TextExport, with the flags applied to the cmCSV medium and a
        // TCSVExport as writer.
        const QString file = ExportFile(ExportPath);
        ApplyExportFlags(cmCSV, ExportFullBranch, IncludeHeader, IncludeUnit);
        TCSVExport exporter;
        SetAppending(exporter, AppendToFile);
        WriteReport(exporter, ShownElement(), file, ExportFullBranch);
    });
}

void TOLEApplication::SetAuthentificatedUser(const QString& User)
{
    Guard([&] {
        // A direct C++ call has no bus message and so no sender whose account could be looked up;
        // it is refused with 5.
        if (!calledFromDBus())
            Fail(5, QStringLiteral("The caller of SetAuthentificatedUser is not known."));
        // The caller is the account that owns its connection; another name is refused.
        const uint uid = connection().interface()->serviceUid(message().service()).value();
        // Strips a domain on either side: "CORP\anna" and "anna@corp" both give "anna". Only this
        // bare name is compared with the caller's account, without regard to case.
        QString account = User.section(QLatin1Char('\\'), -1).section(QLatin1Char('@'), 0, 0);
        const passwd* entry = ::getpwuid(uid);
        if (!entry || account.compare(QString::fromLocal8Bit(entry->pw_name), Qt::CaseInsensitive) != 0) {
            // This reply uses the standard D-Bus error name and not the numbered one of Fail. The
            // return ends the body normally, so Guard sends no second error, and the option stays
            // unchanged.
            sendErrorReply(QDBusError::AccessDenied,
                           QStringLiteral("\"%1\" is not the account of the caller.").arg(User));
            return;
        }
        // The text is stored as the client passed it, domain included, and not in the shortened
        // form used for the comparison.
        Options().setProperty("OLEAuthentificatedUser", User);
    });
}

bool TOLEApplication::HideEmptyFolders()
{
    return Guard([&] { return !Options().ShowEmptyFolders(); });
}

qlonglong TOLEApplication::GetTotalDiskSpace()
{
    return Guard([&]() -> qlonglong {
        TCustomRootData* root = Host()->CurrentRoot();
        // Without a current root the answer is 0, not a failure; GetFreeSpace does the same.
        return root ? root->GetCapacityBytes() : 0;
    });
}

qlonglong TOLEApplication::GetFreeSpace()
{
    return Guard([&]() -> qlonglong {
        TCustomRootData* root = Host()->CurrentRoot();
        return root ? root->GetFreeSpaceBytes() : 0;
    });
}

int TOLEApplication::IdOf(PVirtualNode pNode)
{
    // 0 is the answer for "no node", which is how the walking members tell a client that there is
    // no further child or sibling.
    return pNode ? int(ShownTree().NodeID(pNode)) : 0;
}

void TOLEApplication::WatchTree(TDirTreeModel& pModel)
{
    // Called on every access to the tree, so the usual case of an unchanged model must do nothing:
    // connecting again would pile up connections, and ForgetFiles would break a walk in progress.
    if (fWatched == &pModel)
        return;
    for (const QMetaObject::Connection& watch : std::as_const(fWatches))
        disconnect(watch);
    fWatches.clear();
    // The file IDs handed out belong to the former tree and must not be resolved against the new
    // one.
    ForgetFiles();
    fWatched = &pModel;
    // Direct connections run ForgetFiles while the rows are still there. The file list is then
    // gone before the tree drops the nodes it came from.
    fWatches << connect(&pModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TOLEApplication::ForgetFiles,
                        Qt::DirectConnection);
    fWatches << connect(&pModel, &QAbstractItemModel::modelAboutToBeReset, this, &TOLEApplication::ForgetFiles,
                        Qt::DirectConnection);
    fWatches << connect(&pModel, &QObject::destroyed, this, &TOLEApplication::ForgetFiles, Qt::DirectConnection);
}

void TOLEApplication::ForgetFiles()
{
    fCurrentFiles.clear();
}

PVirtualNode TOLEApplication::NodeOf(int pId)
{
    // 0 is what the walking members answer at the end, so a client that passes it back gets a
    // message of its own. Unknown numbers other than 0 fail after the lookup.
    if (pId == 0)
        Fail(87, QStringLiteral("Invalid folder ID (%1) has been passed!").arg(pId));
    const PVirtualNode node = ShownTree().NodeOfID(pId);
    if (!node)
        Fail(87,
             QStringLiteral("An invalid ID (%1) was passed while navigating the Harrowmere directory tree!")
                 .arg(pId));
    return node;
}

TBaseDataHM* TOLEApplication::ElementOf(int pId)
{
    // An odd ID names a file of the list last read: entry i has the ID 2 * i + 1, so 7 is entry 3.
    // Other IDs go to the tree, which works only as long as node IDs are even.
    if (pId & 1) {
        const int index = pId / 2;
        // The sign is tested apart from the index, because -1 is odd and -1 / 2 gives 0, which
        // would name the first file.
        if (pId < 0 || index >= int(fCurrentFiles.size()))
            Fail(87, QStringLiteral(
                         "An invalid ID (%1) was passed while navigating the Harrowmere directory tree!")
                         .arg(pId));
        // The list keeps the ownership. The pointer is good until ForgetFiles runs or FirstChildID
        // reads another list, so it must not be stored.
        return fCurrentFiles[size_t(index)].get();
    }
    const PVirtualNode node = NodeOf(pId);
    TBaseDataHM* element = ShownTree().NodeData(node);
    if (!element)
        Fail(87,
             QStringLiteral("An invalid ID (%1) was passed while navigating the Harrowmere directory tree!")
                 .arg(pId));
    return element;
}

int TOLEApplication::RootFolderID()
{
    return Guard([&]() -> int {
        TMainForm* form = Host()->Form();
        // ShownForm would fail here; this member answers 0 when no root is shown, so a client can
        // use it to ask whether there is one.
        if (!form || !form->CurrentRoot() || !form->DirectoryTree())
            return 0;
        ShownTree();
        // The answer is the node selected in the tree, so a client's walk begins at the current
        // selection, which may lie below the root.
        return IdOf(form->DirectoryTree()->SelectedNode());
    });
}

int TOLEApplication::FirstChildID(int ParentID)
{
    return Guard([&]() -> int {
        if (ParentID & 1) {
            // A file has no children, but the ID is still resolved, so that an outdated one fails
            // instead of being answered with 0.
            ElementOf(ParentID);
            return 0;
        }
        const PVirtualNode node = NodeOf(ParentID);
        TDirTreeModel& tree = ShownTree();
        TBaseDataHM* element = tree.NodeData(node);
        // The folder's level is read as when the user opens its node.
        if (dynamic_cast<TFolderDataHM*>(element))
            ShownForm().DirectoryTree()->DirTreeExpanding(node);
        // Looked up after the expansion above, which may have created the children. Nodes of the
        // tree come before single files: the files are read only when the node has no child node.
        if (const PVirtualNode child = tree.FirstChild(node))
            return IdOf(child);
        if (!element || !Options().property("OLEEnumerateSingleFiles").toBool())
            return 0;
        TFileCollectionHM* files = dynamic_cast<TFileCollectionHM*>(element);
        if (!files)
            if (auto* folder = dynamic_cast<TFolderDataHM*>(element))
                files = folder->FilesNode();
        // The new list takes the place of the old one, and its IDs start at 1 again. A client has
        // to finish with the files of one folder before it asks for those of the next, or its old
        // IDs will name other files.
        fCurrentFiles.clear();
        if (files)
            fCurrentFiles = files->GenerateFileList();
        // The first file is entry 0 and has the ID 1. A node without files is answered with 0.
        return fCurrentFiles.empty() ? 0 : 1;
    });
}

int TOLEApplication::NextSiblingID(int SiblingID)
{
    return Guard([&]() -> int {
        if (SiblingID & 1) {
            ElementOf(SiblingID);
            // For a list of four files, ID 5 is entry 2, the next is entry 3 and the answer is 7.
            // From ID 7 the next index would be 4, past the end, so the answer is 0.
            const size_t next = size_t(SiblingID / 2) + 1;
            return next < fCurrentFiles.size() ? int(2 * next + 1) : 0;
        }
        const PVirtualNode node = NodeOf(SiblingID);
        return IdOf(ShownTree().NextSibling(node));
    });
}

bool TOLEApplication::IsFolder(int ID)
{
    return Guard([&]() -> bool {
        // 0 and file IDs are answered without a lookup. An unknown even number still fails in
        // ElementOf.
        if (ID == 0 || (ID & 1))
            return false;
        return dynamic_cast<TFolderDataHM*>(ElementOf(ID)) != nullptr;
    });
}

int TOLEApplication::GetIdByPath(const QString& Path)
{
    return Guard([&] { return IdByPath(Path); });
}

int TOLEApplication::IdByPath(const QString& Path)
{
    TCustomRootData* root = ShownForm().CurrentRoot();
    ShownTree();
    QString path = Path;
    // The folder is looked up by a path with a closing slash, so "/data/docs" and "/data/docs/"
    // lead to the same node.
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    TFolderDataHM* folder = root->FindFolder(path, nullptr);
    // The root may know a folder that has no node in the tree. Such a folder has no ID to give and
    // is refused like an unknown one.
    if (!folder || !folder->GetVirtualNode())
        Fail(87, QStringLiteral("The folder \"%1\" is not part of the root shown.").arg(Path));
    return IdOf(folder->GetVirtualNode());
}

QDBusVariant TOLEApplication::FolderInformation(int pId, int pInfoType, bool pPlain, TDateTime pTime)
{
    // The value is made in stages: the type is checked, the ID resolved, the element exchanged for
    // an earlier state if a time was given, growth computed, and the result formatted as number or
    // text.
    ShownForm();
    const int infoType = AutomationValues::SmallCode(pInfoType, "InfoType");
    if (infoType < 0 || infoType > vt_Description)
        Fail(87, QStringLiteral("Unknown information type: %1").arg(infoType));
    TBaseDataHM* element = ElementOf(pId);
    const TViewType viewType = TViewType(infoType);
    // An earlier state is read into a copy; the tree's element stays as shown.
    std::unique_ptr<TBaseDataHM> earlier;
    // A time of 0 means the present state. Files have odd IDs and stay as they are, since only
    // folders and files nodes are read for an earlier time.
    if (pTime != 0 && !(pId & 1)) {
        const TSearchOptionCollectionHM* filter = TreeNodeHost().SearchFilter();
        if (auto* folder = dynamic_cast<TFolderDataHM*>(element)) {
            std::unique_ptr<TFolderDataHM> copy = folder->Clone();
            if (INodeReads* reads = NodeReadsOf(folder->GetRoot())) {
                // Fills the copy with the totals of that time. Folder count, wasted space and CD
                // size have queries of their own, and of these only the one that the asked type
                // needs is run.
                reads->GetTotalFolderInfo(copy.get(), pTime, filter, TQueryColumns());
                if (viewType == vt_Folders)
                    reads->QueryFolderCount(copy.get(), pTime);
                else if (viewType == vt_Wasted)
                    reads->QueryFolderWastedSpace(copy.get(), pTime);
                else if (viewType == vt_CDSize)
                    reads->QueryFolderCDSize(copy.get(), pTime);
            }
            earlier = std::move(copy);
        } else if (auto* files = dynamic_cast<TFileCollectionHM*>(element)) {
            earlier = std::make_unique<TFileCollectionHM>(ShownForm().Database()->NativeConnection(),
                                                          files->Folder(), pTime, true, false, filter);
        }
        // "earlier" owns the copy until the method returns, and "element" only borrows it. An
        // element of another kind has no copy and is answered with its present state.
        if (earlier)
            element = earlier.get();
    }
    // The types that can be answered as a number. For a type not listed here, such as vt_Name, the
    // client gets text even when it asked for plain values.
    static const TViewType numeric[] = {vt_Size,
                                        vt_Alloc,
                                        vt_Percent,
                                        vt_Wasted,
                                        vt_CDSize,
                                        vt_Files,
                                        vt_Folders,
                                        vt_LastChange,
                                        vt_LastAccess,
                                        vt_CreationDate,
                                        vt_Attributes,
                                        vt_CompressionRate,
                                        vt_DirLevel,
                                        vt_AverageFileSize,
                                        vt_CurrentDate,
                                        vt_Hardlinks,
                                        vt_ADS,
                                        vt_OfficeLastSaveDate,
                                        vt_SizeChange,
                                        vt_SizeChangePercent,
                                        vt_SizeChangeLastWeek,
                                        vt_SizeChangeLastMonth,
                                        vt_PathLength,
                                        vt_FilesChange};
    // Growth is computed when it is asked for, as the lists do for a cell.
    if (TSizeObject::IsSizeChangeViewType(viewType))
        TCustomSizeChangesWorkItem::QuerySizeChangesForExport(element, viewType, ShownForm().Database()->DBAccess(),
                                                              TreeNodeHost().SearchFilter(),
                                                              ShownForm().CurrentRoot());
    if (pPlain && std::find(std::begin(numeric), std::end(numeric), viewType) != std::end(numeric)) {
        // The number follows the size format of the options. Shares come as fractions, so a share
        // of 0.25 leaves here as 25.
        double value = element->GetFormattedValue(viewType, Options().SizeFormat());
        // Shares cross as numbers of percent.
        if (viewType == vt_Percent || viewType == vt_CompressionRate || viewType == vt_SizeChangePercent)
            value *= 100;
        return QDBusVariant(value);
    }
    return QDBusVariant(element->GetFormattedString(viewType));
}

QDBusVariant TOLEApplication::GetFolderInformation(int ID, int InfoType, bool UsePlainValues)
{
    return Guard([&] { return FolderInformation(ID, InfoType, UsePlainValues); });
}

QDBusVariant TOLEApplication::GetFolderInformationByPath(const QString& Path, int InfoType,
                                                         bool UsePlainValues)
{
    return Guard([&] {
        // The path is resolved first, because this lookup can fail with its own message. The ID it
        // gives is a node ID, so the rest runs as in GetFolderInformation.
        const int id = IdByPath(Path);
        return FolderInformation(id, InfoType, UsePlainValues);
    });
}

void TOLEApplication::ExpandToLevel(int EpandLevel)
{
    Guard([&] {
        const int levels = AutomationValues::SmallCode(EpandLevel, "ExpandLevel");
        // A negative level is replaced by 260, which is deeper than the 127 that SmallCode lets a
        // client ask for.
        ShownForm().DirectoryTree()->ExpandSelectedNodeToLevel(levels < 0 ? 260 : levels);
    });
}

int TOLEApplication::SortType()
{
    return Guard([&]() -> int {
        // Sorting by name takes precedence over the stored view type, which keeps its value
        // meanwhile and is answered again once sorting by name is off.
        const bool byName = Options().property("SortByName").toBool();
        return byName ? int(vt_Name) : Options().property("ViewType").toInt();
    });
}

void TOLEApplication::SetSortType(int Value)
{
    Guard([&] {
        const int viewType = AutomationValues::SmallCode(Value, "Value");
        if (viewType < 0 || viewType > vt_Description)
            Fail(87, QStringLiteral("Unknown sort type: %1").arg(viewType));
        // As the window's sort commands do: by name, or by the value of the
        // view type, which becomes the shown one.
        TMainForm* form = Host()->Form();
        if (!form) {
            // With no window, only the options change. The view type is left alone for a sort by
            // name, so the kind of value shown is not lost.
            Options().SetSortByName(viewType == vt_Name);
            if (viewType != vt_Name)
                Options().SetViewType(TViewType(viewType));
            return;
        }
        // The view type is set before the sort, so the sort by value uses the new type.
        // SortActionExecute takes 0 for the name and 1 for the value.
        if (viewType != vt_Name)
            form->SizeTypeActionExecute(viewType);
        form->SortActionExecute(viewType == vt_Name ? 0 : 1);
    });
}

TMediaType TOLEApplication::ColumnMedium(int pExportType)
{
    // The position in this table is the number clients pass: 0 is text, 3 is HTML, 5 is the
    // screen. Reordering it would change the meaning of their calls. clamp keeps a wrong number
    // inside the table.
    static const TMediaType media[] = {cmText, cmExcel, cmPrinter, cmHTML, cmCSV, cmScreen};
    return media[std::clamp(pExportType, 0, 5)];
}

bool TOLEApplication::FollowsDetailsView(TMediaType pMedium) const
{
    const TGlobalOptionsHM& options = Options();
    // The screen is excluded, as it has no other list to follow. Without media options no medium
    // follows the details list.
    return pMedium != cmScreen && options.fMedia && options.fMedia->Settings(pMedium).fUseDetailsViewColumns;
}

TColumnInfo* TOLEApplication::ColumnSetting(int pExportType, int pInfoType)
{
    // Two kinds of wrong numbers are told apart: 200 does not fit a signed byte and fails with 87,
    // while 50 fits but names no medium and gives a null pointer.
    const int code = AutomationValues::SmallCode(pExportType, "ExportType");
    const int info = AutomationValues::SmallCode(pInfoType, "InfoType");
    auto* columns = Options().property("Columns").value<TViewTypeColumns*>();
    if (code < 0 || code > 5 || info < 0 || info > vt_Description || !columns ||
        !columns->Contains(TViewType(info)))
        return nullptr;
    // Points into the options' own columns, so a write through it changes the stored setting.
    // Callers have to test for null first.
    return &columns->Column(TViewType(info)).Media().GetItem(ColumnMedium(code));
}

bool TOLEApplication::ColumnVisible(int ExportType, int InfoType)
{
    return Guard([&]() -> bool {
        // The lists of the main window have their own columns.
        if (ExportType >= 6 && ExportType <= 10) {
            QTreeView* list = nullptr;
            // ListColumn sets "list" as well as the column. A negative column means there is none
            // to show, so the answer is false and the list is not touched.
            const int column = ListColumn(ExportType, InfoType, list);
            return column >= 0 && !list->header()->isSectionHidden(column);
        }
        const TColumnInfo* setting = ColumnSetting(ExportType, InfoType);
        if (!setting)
            return false;
        // A medium that follows the details list shows that list's columns:
        // the answer is what its reports show.
        const TMediaType medium = ColumnMedium(ExportType);
        if (FollowsDetailsView(medium)) {
            const auto* columns = Options().property("Columns").value<TViewTypeColumns*>();
            // Works on a copy, because FollowDetailsView rewrites the columns of the medium.
            // Merely asking whether a column is visible must not alter the options.
            TViewTypeColumns shown(*columns, nullptr);
            ExportColumns::FollowDetailsView(shown, medium);
            return shown.Column(TViewType(InfoType)).Media().GetItem(medium).Visible;
        }
        return setting->Visible;
    });
}

bool TOLEApplication::DetailsShowFilesOfAllSubfolders()
{
    return Guard([&] { return Options().ShowDetailsPlain(); });
}

void TOLEApplication::ExpandToSize(int EpandSize)
{
    Guard([&] { ShownForm().DirectoryTree()->ExpandSelectedNodeToSize(EpandSize); });
}

void TOLEApplication::ExportAllFiles(const QString& ExportPath, bool AppendToFile)
{
    Guard([&] {
        const QString file = ExportFile(ExportPath);
        TBaseDataHM* element = ShownElement();
        // A files node stands for its own files; a folder for every file
        // below it that the filter lets through: the window writes them as
        // its own command does.
        if (!dynamic_cast<TFileCollectionHM*>(element) && !dynamic_cast<TFolderDataHM*>(element))
            Fail(87,
                 QStringLiteral("The selected element \"%1\" holds no files.").arg(element->GetFullPath()));
        QString databaseError;
        // 0 means success. The database's message comes back through the last argument, and the
        // first test below prefers it to the system's general text for the same code.
        const quint32 code = ShownForm().SaveFilesFullPath(file, AppendToFile, &databaseError);
        if (code && !databaseError.isEmpty())
            Fail(code, databaseError);
        if (code)
            Fail(code, QStringLiteral("Error while exporting files:\n") + SysErrorMessage(code));
    });
}

int TOLEApplication::FileAgesCount()
{
    return Guard([&]() -> int {
        const auto* ages = Options().property("FileAges").value<TFileAges*>();
        return ages ? ages->GetCount() : 0;
    });
}

void TOLEApplication::FlushAllRootDirectories()
{
    Guard([&] {
        TMainForm* form = Host()->Form();
        // Neither a connection nor a loaded root is required, only the window with its roots.
        if (!form || !form->Roots())
            Fail(0, QStringLiteral("There is no directory tree to flush."));
        // The tree only: the database keeps every root.
        form->Roots()->RemoveAllRootsFromTreeView();
    });
}

QDBusVariant TOLEApplication::GetCaption(int ID)
{
    return Guard([&] {
        ShownForm();
        // As the tree shows it: the caption with its value.
        return QDBusVariant(ElementOf(ID)->GetCaption(true, true));
    });
}

QDBusVariant TOLEApplication::GetCheckState(int ID)
{
    return Guard([&]() -> QDBusVariant {
        ShownForm();
        // No element (none named, a file number past the current list) or
        // no options: the "disabled" answer.
        const bool noFile = (ID & 1) && (ID < 0 || ID / 2 >= int(fCurrentFiles.size()));
        // These cases must be caught before ElementOf, which would fail with 87 on the same IDs.
        // Answers are 1 for disabled, 2 for checked, 3 for unchecked and 4 for mixed.
        if (!TGlobalOptionsHM::Instance() || ID == 0 || noFile)
            return QDBusVariant(1);
        switch (ElementOf(ID)->GetCheckState()) {
        case TCheckState::csCheckedNormal:
        case TCheckState::csCheckedPressed:
            return QDBusVariant(2);
        case TCheckState::csMixedNormal:
        case TCheckState::csMixedPressed:
            return QDBusVariant(4);
        // States without a case of their own, the unchecked ones among them, are answered as
        // unchecked.
        default:
            return QDBusVariant(3);
        }
    });
}

int TOLEApplication::GetColumnInfo(int ID, int& Align)
{
    return Guard([&]() -> int {
        // Set before any return, so the second result has a defined value when the column does not
        // exist and the width is 0.
        Align = 0;
        auto* columns = Options().property("Columns").value<TViewTypeColumns*>();
        if (ID < 0 || ID > vt_Description || !columns || !columns->Contains(TViewType(ID)))
            return 0;
        const TColumn& column = columns->Column(TViewType(ID));
        Align = int(column.Alignment());
        return column.Media().GetItem(cmScreen).Width;
    });
}

QDBusVariant TOLEApplication::DistributionValue(int pFolderId, int pIndex, QDBusVariant& pNumFiles,
                                                bool pFileAges)
{
    // Files and "no element" are refused before the lookup, and a files node after it, since only
    // a folder holds a distribution.
    if (pFolderId == 0 || (pFolderId & 1))
        Fail(87, QStringLiteral("Invalid folder ID (%1) has been passed!").arg(pFolderId));
    auto* folder = dynamic_cast<TFolderDataHM*>(ElementOf(pFolderId));
    if (!folder)
        Fail(87, QStringLiteral("Invalid folder ID (%1) has been passed!").arg(pFolderId));
    TGUIDataBase* database = ShownForm().Database()->DBAccess();
    // A class that cannot be read is no zero.
    if (!database || !database->FillDistribution(folder, pFileAges, 0))
        Fail(0, QStringLiteral("The distribution of \"%1\" cannot be read from the database.")
                    .arg(folder->GetFullPath()));
    TFileAgeDistribution* distribution =
        pFileAges ? folder->GetFileAgeDistribution() : folder->GetSizeDistribution();
    // Tested after the distribution is filled and before its entry is read: with five classes, the
    // indexes 0 to 4 are accepted.
    if (pIndex < 0 || pIndex >= distribution->Count())
        Fail(87, QStringLiteral("List index out of bounds (%1)").arg(pIndex));
    const TBasicSizeData& totals = distribution->GetFileAge(pIndex);
    // Only the view type vt_Size counts the plain size; with every other type shown, the allocated
    // size is used.
    const qint64 bytes = Options().ViewType() == vt_Size ? totals.Size : totals.Allocated;
    pNumFiles = QDBusVariant(int(totals.Files));
    // The size is given in the current unit: 3145728 bytes with a factor of 1048576 give 3. The
    // lower bound of 1 prevents a division by zero.
    return QDBusVariant(double(bytes) / double(qMax<qint64>(1, Options().SizeUnitFactor())));
}

QDBusVariant TOLEApplication::GetFileAgesValue(int FolderID, int Index, QDBusVariant& NumFiles)
{
    return Guard([&] { return DistributionValue(FolderID, Index, NumFiles, true); });
}

QDBusVariant TOLEApplication::GetHistoricalFolderInformation(int ID, int InfoType, bool UsePlainValues,
                                                             const QString& TimeStamp)
{
    return Guard([&] {
        ShownForm();
        if (ID == 0)
            Fail(87, QStringLiteral("Invalid folder ID (%1) has been passed!").arg(ID));
        // A file's values have no history of their own here.
        const TDateTime time = (ID & 1) ? 0 : AutomationValues::ReadDate(TimeStamp);
        return FolderInformation(ID, InfoType, UsePlainValues, time);
    });
}

QDBusVariant TOLEApplication::GetSizeDistributionValue(int FolderID, int Index, QDBusVariant& NumFiles)
{
    return Guard([&] { return DistributionValue(FolderID, Index, NumFiles, false); });
}

QString TOLEApplication::HistoryIntervalBegin()
{
    return Guard([&]() -> QString {
        TCustomRootData* root = ShownForm().CurrentRoot();
        // The format is fixed and independent of the user's settings, so a client can rely on
        // year, month and day in this order.
        return TDateUtils::DateTimeToString(QStringLiteral("yyyy-mm-dd"), root ? root->GetHistoryBegin() : Now());
    });
}

QString TOLEApplication::HistoryIntervalEnd()
{
    return Guard([&]() -> QString {
        TCustomRootData* root = ShownForm().CurrentRoot();
        return TDateUtils::DateTimeToString(QStringLiteral("yyyy-mm-dd"), root ? root->GetHistoryEnd() : Now());
    });
}

bool TOLEApplication::IncludeDate()
{
    return Guard([&] { return Options().property("IncludeDateInExportFileNames").toBool(); });
}

QString TOLEApplication::Locale()
{
    return Guard([&] { return Options().property("Locale").toString(); });
}

void TOLEApplication::SetCheckState(int ID, bool State)
{
    Guard([&] {
        TMainForm& form = ShownForm();
        TGlobalOptionsHM* options = TGlobalOptionsHM::Instance();
        // Without options there is no set of checked paths to change, and the call ends without a
        // failure.
        if (!options)
            return;
        TBaseDataHM* element = ElementOf(ID);
        // Unchecking with nothing checked changes nothing.
        if (State || !options->CheckedPaths().IsEmpty())
            form.DirectoryTree()->CheckElement(element, State);
    });
}

void TOLEApplication::SetColumnVisible(int ExportType, int InfoType, bool Value)
{
    Guard([&] {
        if (ExportType >= 6 && ExportType <= 10) {
            QTreeView* list = nullptr;
            const int column = ListColumn(ExportType, InfoType, list);
            // For the lists of the main window the header itself holds the state, so no option
            // changes. A column that the list does not have is passed over without an error.
            if (column >= 0)
                list->header()->setSectionHidden(column, !Value);
            return;
        }
        // A null pointer, from an unknown type or missing columns, leaves everything as it was.
        if (TColumnInfo* setting = ColumnSetting(ExportType, InfoType)) {
            auto* columns = Options().property("Columns").value<TViewTypeColumns*>();
            // A medium that follows the details list would not show the
            // choice: it keeps the columns it showed as its own and from
            // now on shows its own.
            const TMediaType medium = ColumnMedium(ExportType);
            if (FollowsDetailsView(medium)) {
                // Here the stored columns themselves are rewritten, unlike in ColumnVisible, which
                // uses a copy. The switch is turned off afterwards, and the client's choice is
                // written last so that the takeover cannot replace it.
                ExportColumns::FollowDetailsView(*columns, medium);
                Options().fMedia->Settings(medium).fUseDetailsViewColumns = false;
            }
            setting->Visible = Value;
            // The column order depends on which columns are visible, so a stored order must be
            // dropped after the change.
            columns->InvalidateColumnOrder();
            // The Details list shows the screen's set: it follows at once,
            // not only when it is filled again.
            if (medium == cmScreen)
                if (TMainForm* form = Host()->Form())
                    form->ApplyDetailsColumns();
        }
    });
}

void TOLEApplication::SetDetailsShowFilesOfAllSubfolders(bool Value)
{
    Guard([&] { ShownForm().SetShowDetailsPlain(Value); });
}

void TOLEApplication::SetHideEmptyFolders(bool Value)
{
    Guard([&] {
        // The tree follows at once: shown again by a reload, hidden by
        // removing the empty nodes.
        TMainForm* form = Host()->Form();
        // With a connected tree the change goes through the tree, which needs the database to
        // bring folders back. Otherwise only the option is stored.
        if (form && form->DirectoryTree() && form->Connected())
            form->DirectoryTree()->SetShowEmptyFolders(!Value);
        else
            Options().SetShowEmptyFolders(!Value);
        Host()->RefreshViews();
    });
}

// A date of the history interval: by the format settings, else year, month
// and day separated by any non-digits; empty gives 0.
static bool HistoryDate(const QString& pValue, TDateTime& pDate)
{
    const QString text = pValue.trimmed();
    pDate = 0;
    if (text.isEmpty())
        return true;
    if (TryStrToDateTime(text, pDate, FormatSettings())) {
        // Drops the time of day, so an interval bound is a whole day: 45000.75 becomes 45000.
        pDate = std::floor(pDate);
        return true;
    }
    // Unlike ReadDate, this takes any text with exactly three groups of digits: "(2024/3/7)" gives
    // 2024, 3 and 7. Two or four groups are refused.
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("\\D+")), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return false;
    const QDate date(parts[0].toInt(), parts[1].toInt(), parts[2].toInt());
    if (!date.isValid())
        return false;
    pDate = EncodeDate(date.year(), date.month(), date.day());
    return true;
}

void TOLEApplication::SetHistoryInterval(const QString& pValue, bool pBegin)
{
    TDateTime date = 0;
    // The date is tested before the window is asked for its root, so an unreadable date is
    // reported even when no root is shown.
    if (!HistoryDate(pValue, date))
        Fail(87, "Could not convert '" + pValue + "' to valid date (Format: 'YYYY-MM-DD')");
    TMainForm& form = ShownForm();
    TCustomRootData* root = form.CurrentRoot();
    if (!root)
        return;
    // Only one bound changes per call, and the other is passed back as it stands. Setting both
    // takes two calls, and the shown growth is reset after each of them.
    if (pBegin)
        root->SetHistoryInterval(date, root->HistoryEndTime());
    else
        root->SetHistoryInterval(root->HistoryBeginTime(), date);
    // Every growth shown was computed for the old interval.
    form.ResetNodeSizeChanges();
}

void TOLEApplication::SetHistoryIntervalBegin(const QString& Value)
{
    Guard([&] { SetHistoryInterval(Value, true); });
}

void TOLEApplication::SetHistoryIntervalEnd(const QString& Value)
{
    Guard([&] { SetHistoryInterval(Value, false); });
}

void TOLEApplication::SetIncludeDate(bool Value)
{
    Guard([&] { Options().setProperty("IncludeDateInExportFileNames", Value); });
}

void TOLEApplication::SetLocale(const QString& Value)
{
    Guard([&] {
        // An unchanged locale is not written again, so whatever the property does on a write is
        // not set off for nothing.
        if (Options().property("Locale").toString() != Value)
            Options().setProperty("Locale", Value);
    });
}

int TOLEApplication::SizeDistributionCount()
{
    return Guard([&]() -> int {
        // The count of the configured size classes; without the property it is 0. It comes from
        // the options, so no root has to be shown.
        const auto* sizes = Options().property("SizeDist").value<TSizeDistribution*>();
        return sizes ? sizes->GetCount() : 0;
    });
}

