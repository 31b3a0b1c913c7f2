#pragma once

#include "AutomationObject.h"

#include "KovTypes.h"
#include "OptionTypes.h"
#include "TreeNodeHost.h"
#include "ViewTypes.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QHash>
#include <QMetaObject>
#include <QPointer>

#include <memory>
#include <vector>

class IExportable;
class IHierarchicalExport;
class IPresenter;
class TBaseExport;
class QModelIndex;
class TBaseDataHM;
class TColumnInfo;
class TDirTreeModel;
class TFileDataHM;
class TMainForm;
class TRootList;
class QTreeView;

// The automation object through which a client drives the running GUI
// program: display settings, the root shown, its tree and the exports of
// what the window shows. A member whose view the window does not offer (a
// window built without it) fails with number 50, naming that view.
class TOLEApplication : public TAutomationObject {
    Q_OBJECT
public:
    explicit TOLEApplication(IAutomationHost* pHost, QObject* pParent = nullptr);
    ~TOLEApplication() override;

    // The object path of the SearchFilter object that Filter hands out.
    static QString FilterPath();

public slots:
    void AddContainer(const QString& Name, const QString& ExistingRoots);
    void AddRootToDatabase(const QString& Path, bool FollowMountPoints,
                           bool TrackAlternateDataStreamsandHardLinks, bool CalculateMD5checksums,
                           int PurgeInterval, bool UseChangeJournal, const QString& ExcludeFilter,
                           const QString& ObservingServer, const QString& Database, const QString& Container,
                           const QString& UserAccess);
    void CSVExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader, bool IncludeUnit,
                   bool AppendToFile);
    void ChartExport(const QString& ExportPath, const QString& ChartType);
    void ChartExportEx(const QString& ExportPath, const QString& ChartType, int Width, int Height);
    bool ColumnVisible(int ExportType, int InfoType);
    QString ConnectionString();
    bool DateWithTime();
    int Decimals();
    bool DetailsShowFilesOfAllSubfolders();
    void EmailExport(const QString& ExportType, const QString& SendTo, const QString& Subject,
                     const QString& MailBodyFormat, const QString& SendFrom, const QString& Server, int Port,
                     bool UseSSL, const QString& Username, const QString& Password);
    void ExcelExport(const QString& ExportPath, const QString& SheetName, bool ExportFullBranch,
                     bool IncludeHeader, bool IncludeUnit, bool AppendToSheet);
    void ExcelReport(const QString& ExportPath, const QString& ExportTypes, bool IncludeHeader);
    void ExpandToLevel(int EpandLevel);
    void ExpandToSize(int EpandSize);
    void ExportAllFiles(const QString& ExportPath, bool AppendToFile);
    int FileAgesCount();
    QDBusObjectPath Filter();
    int FirstChildID(int ParentID);
    void FlushAllRootDirectories();
    QDBusVariant GetCaption(int ID);
    QDBusVariant GetCheckState(int ID);
    QString GetColumnCaption(int ID);
    int GetColumnInfo(int ID, int& Align);
    QDBusVariant GetFileAgesValue(int FolderID, int Index, QDBusVariant& NumFiles);
    QDBusVariant GetFolderInformation(int ID, int InfoType, bool UsePlainValues);
    QDBusVariant GetFolderInformationByPath(const QString& Path, int InfoType, bool UsePlainValues);
    qlonglong GetFreeSpace();
    QDBusVariant GetHistoricalFolderInformation(int ID, int InfoType, bool UsePlainValues,
                                                const QString& TimeStamp);
    int GetIdByPath(const QString& Path);
    QDBusVariant GetOption(const QString& Option);
    int GetRootID(const QString& RootPath);
    QDBusVariant GetRootProperty(int RootID, const QString& PropertyName);
    QDBusVariant GetSizeDistributionValue(int FolderID, int Index, QDBusVariant& NumFiles);
    qlonglong GetTotalDiskSpace();
    QDBusVariant GetVersion();
    void HTMLExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader, bool IncludeUnit,
                    const QString& Charts);
    bool HideEmptyFolders();
    QString HistoryIntervalBegin();
    QString HistoryIntervalEnd();
    bool IncludeDate();
    bool IsColumnExpensive(int ColumnType);
    bool IsFolder(int ID);
    void ListExport(const QString& ExportPath, const QString& ListType, bool IncludeHeader, bool AppendToFile,
                    bool IncludeTitle);
    QString Locale();
    int NextSiblingID(int SiblingID);
    void PDFExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader, bool IncludeUnit);
    void Print(bool ExportFullBranch, bool IncludeHeader, bool IncludeUnit);
    void ReloadRoots();
    void RemoveRootFromDatabase(const QString& Path);
    QString ReportTitle();
    int RootCount();
    QString RootDirectory();
    int RootFolderID();
    QString RootPaths(int Index);
    void ScanRootDirectory(const QString& Path, const QString& ScanTime);
    void ScheduleScan(const QString& Path, const QString& ScanTime, int Interval,
                      const QString& FirstScanDate);
    void SetAuthentificatedUser(const QString& User);
    void SetCheckState(int ID, bool State);
    void SetColumnVisible(int ExportType, int InfoType, bool Value);
    void SetConnectionString(const QString& Value);
    void SetDateWithTime(bool Value);
    void SetDecimals(int Value);
    void SetDetailsShowFilesOfAllSubfolders(bool Value);
    void SetExtensionGroupFilter(const QString& GroupCaption);
    void SetHideEmptyFolders(bool Value);
    void SetHistoryIntervalBegin(const QString& Value);
    void SetHistoryIntervalEnd(const QString& Value);
    void SetIncludeDate(bool Value);
    void SetLocale(const QString& Value);
    void SetOption(const QString& Option, const QString& Value);
    void SetReportTitle(const QString& Value);
    void SetRootDirectory(const QString& Value);
    void SetRootProperty(int RootID, const QString& PropertyName, const QString& PropertyValue);
    void SetSizeUnit(const QString& Value);
    void SetSortType(int Value);
    void SetVisible(bool Value);
    int SizeDistributionCount();
    QString SizeUnit();
    int SortType();
    void StartScan(const QString& Path);
    void TextExport(const QString& ExportPath, bool ExportFullBranch, bool IncludeHeader, bool IncludeUnit,
                    bool AppendToFile);
    bool Visible();
    void XMLExport(const QString& ExportPath);

private:
    // Element IDs: a node of the window's directory tree has the tree's
    // number for it (even, the same for the node's whole life and void once
    // the node has left the tree: INodeTree::NodeID); the odd number
    // 2 * i + 1 is the file at position i of the latest file enumeration.
    int IdOf(PVirtualNode pNode);
    PVirtualNode NodeOf(int pId);
    TBaseDataHM* ElementOf(int pId);
    // The enumerated files may belong to nodes that leave the tree: they are
    // dropped whenever nodes go.
    void WatchTree(TDirTreeModel& pModel);
    void ForgetFiles();
    // Sets the begin or the end of the current root's history interval from
    // the automation's date text.
    void SetHistoryInterval(const QString& pValue, bool pBegin);
    // An element's value now, or at an earlier time (0: now).
    QDBusVariant FolderInformation(int pId, int pInfoType, bool pPlain, TDateTime pTime = 0);
    // A class of the folder's file-age (or size) distribution: its size in
    // the current unit, and its file count in pNumFiles.
    QDBusVariant DistributionValue(int pFolderId, int pIndex, QDBusVariant& pNumFiles, bool pFileAges);
    int IdByPath(const QString& Path);
    // The window's root list after the connection check; fails without.
    TRootList& ConnectedRoots() const;
    // The window with a root shown; fails without.
    TMainForm& ShownForm() const;
    // The directory tree of the window.
    TDirTreeModel& ShownTree();
    // What the user sees selected: the selected tree element, else the
    // current root's folder.
    TBaseDataHM* ShownElement() const;
    TCustomRootData* RootAt(int pIndex) const;
    // The options' setting of a column on the medium of an export code
    // (0 text, 1 Excel, 2 printer, 3 HTML, 4 CSV, 5 screen); none for other
    // codes and for view types without a column.
    TColumnInfo* ColumnSetting(int pExportType, int pInfoType);
    // The medium of an export code from 0 to 5.
    static TMediaType ColumnMedium(int pExportType);
    // Whether the medium's reports show the columns of the details list.
    bool FollowsDetailsView(TMediaType pMedium) const;
    QString ExportFile(const QString& pExportPath);
    // The export flags become the medium's settings, which the export reads
    // and a later export from the window finds.
    void ApplyExportFlags(TMediaType pMedium, bool pFullBranch, bool pHeader, bool pUnit) const;
    // Whether the report goes after what the file already holds.
    static void SetAppending(TBaseExport& pExporter, bool pAppend);
    // pImages: chart images the report shows.
    void WriteReport(IHierarchicalExport& pExporter, TBaseDataHM* pElement, const QString& pFile,
                     bool pFullBranch, const QStringList* pImages = nullptr);
    [[noreturn]] static void Lacks(const QString& pView, const QString& pMember);
    // The root of the path, added to the database (not scanned) when it is
    // none yet; fails naming the reason.
    TCustomRootData* PreparedRoot(const QString& pPath);
    // The root whose path equals the path; fails with 87 when there is none.
    TCustomRootData* ExistingRoot(const QString& pPath);
    // One chart view as image (or text) file.
    void ExportCharts(const QString& pExportPath, const QString& pChartType, int pWidth, int pHeight);
    // The window's presenter of a chart view; fails with 50 (naming the
    // member) while the window has none.
    std::shared_ptr<IPresenter> ChartPresenter(TDiskSpaceManagementViewType pView, const QString& pMember) const;
    // The presenter filled with the shown element, as showing the view in
    // the window fills it.
    IExportable& FilledChart(TDiskSpaceManagementViewType pView, IPresenter& pPresenter);
    // The images of the charts for a report file, beside it ("_" and the
    // view's caption after its name, ".jpg"); on a failure none is left.
    QStringList ReportChartImages(const QString& pReportFile, const QList<TDiskSpaceManagementViewType>& pViews);
    static void RemoveFiles(const QStringList& pFiles);
    // ---- lists of the main window ----
    // A folder's children read, as showing a tab does, without unfolding
    // it in the tree; nothing for other elements.
    void LoadChildLevel(TBaseDataHM* pElement);
    static bool IsListExportView(TDiskSpaceManagementViewType pView);
    // The window's list of a list view; none while the window has none.
    QTreeView* ListOfView(TDiskSpaceManagementViewType pView) const;
    // The list's page shown and filled (the per-folder options of the Top
    // 100 Files and duplicates lists set); fails for other views.
    QTreeView* ShownList(TDiskSpaceManagementViewType pView);
    // One list prepared (growth computed, every group's files loaded) and
    // written to the file; fails with the write's error code.
    void ExportList(TDiskSpaceManagementViewType pView, const QString& pFile, bool pTitle, bool pDateInTitle,
                    bool pAppend, bool pIncludeHeader);
    // ---- mail ----
    // The client's mail settings stored in the live options, each only when
    // given (UseSSL always); an unknown body format fails with 87 after the
    // recipients and subject were set.
    void AdjustMailSettings(const QString& pSendTo, const QString& pSubject, const QString& pMailBodyFormat,
                            const QString& pSendFrom, const QString& pServer, int pPort, bool pUseSSL,
                            const QString& pUsername, const QString& pPassword);
    // Shows the view and runs the window's command that mails it.
    void SendView(TDiskSpaceManagementViewType pView);
    // The column of the list of an export code from 6 to 10 that shows the
    // view type; -1 when the list has none.
    int ListColumn(int pExportType, int pInfoType, QTreeView*& pList) const;

    QPointer<TDirTreeModel> fWatched;
    QList<QMetaObject::Connection> fWatches;
    std::vector<std::unique_ptr<TFileDataHM>> fCurrentFiles;
};
