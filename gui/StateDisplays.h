#pragma once

#include "ViewTypes.h"

#include <QCoreApplication>
#include <QString>

class QWidget;
class TBaseDataHM;
class TCustomRootData;
class TGlobalOptionsHM;
class TMainStatusBar;
class TSizeData;

// What the state displays need of the main window.
class IStateDisplaysHost {
public:
    virtual ~IStateDisplaysHost() = default;
    virtual TGlobalOptionsHM* Options() const = 0;
    virtual TCustomRootData* CurrentRoot() const = 0;
    // The element of the selected tree node; none when nothing is selected.
    virtual TBaseDataHM* SelectedElement() const = 0;
    virtual TViewType CurrentViewType() const = 0;
    // The connection to the database is lost: panel 3 keeps its error.
    virtual bool ConnectionInterrupted() const = 0;
    // The description of the active search filter; empty without one.
    virtual QString SearchInformation() const = 0;
    virtual TMainStatusBar* StatusBar() const = 0;
    virtual QWidget* OverviewPanel() const = 0;
    virtual int FormWidth() const = 0;
    virtual void SetCaption(const QString& pCaption) = 0;
    // Whether the scan service that scans the root runs (true when that
    // cannot be told).
    virtual bool ScanServiceRuns(TCustomRootData*) const { return true; }
    // A scan of the root was asked for here and has not been seen to end.
    virtual bool ScanRequested(TCustomRootData*) const { return false; }
    // The total of the checked duplicates while their page is active; none
    // otherwise.
    virtual const TSizeData* CheckedDuplicates() const { return nullptr; }
    // The number of pairs the Similar Folders list shows while its page is
    // active; -1 on any other page.
    virtual int SimilarFoldersShown() const { return -1; }
    // The number of duplicate files the Duplicate Files list holds while its
    // page is active (group rows not counted); -1 on any other page.
    virtual qint64 DuplicateFilesShown() const { return -1; }
    // The number of selected rows of the active page's list, and the total
    // of their sizes (IViewTypeList::SelectedRowsTotal); 0 without a list.
    virtual int SelectedListRows(TSizeData& pTotal) const
    {
        (void)pTotal;
        return 0;
    }
};

// The three displays that tell what is shown and in which state: the window
// caption, the overview panel and the status bar.
class TStateDisplays {
    Q_DECLARE_TR_FUNCTIONS(TStateDisplays)

public:
    explicit TStateDisplays(IStateDisplaysHost& pHost) : fHost(pHost) {}

    // Caption, overview panel and status bar.
    void ReloadStateViews();
    void UpdateCaption();
    void ReloadOverViewPanel();
    void UpdateStatusBar();
    void UpdateSelectionStatus();
    // Panel 3, then the selection figures.
    void ShowStatusText(const QString& pText);
    void ShowDatabaseInStatusBar(const QString& pDatabaseText);
    void LayoutStatusPanels();
    // The application's hints: a hint goes to panel 3, an empty one puts the
    // root's cluster text back; nothing while the connection is lost.
    void ShowHint(const QString& pHint);
    // Panels 0, 1 and 3 emptied (the tree became empty).
    void ClearStatusPanels();

    // The caption for a root: title, view type, root title, and the scan
    // state and search filter when they apply. A scan that waits for a scan
    // service that does not run says so, scanned before or not.
    static QString CaptionText(const QString& pApplicationTitle, TViewType pViewType,
                               const QString& pRootTitle, bool pScanned, bool pScanning,
                               const QString& pSearchInformation, bool pServiceStopped = false);
    static const QString NoScanServiceText;
    // "%s: %s (of: %s)" with "Free space".
    static QString FreeSpaceText(qint64 pFreeSpace, qint64 pCapacity);
    // "%.0n %s": the count with thousands separators, then the word.
    static QString CountText(qint64 pCount, const QString& pWord);
    // A size total as panel 2 shows it: by the current view type (a size
    // change as the size; a percentage of the selected element's size).
    QString SizeTotalText(const TSizeData& pTotal) const;

private:
    IStateDisplaysHost& fHost;
};
