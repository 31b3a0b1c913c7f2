#pragma once

#include "FileFilters.h"
#include "GlobalOptions.h"
#include "OptionObjects.h"
#include "OptionTypes.h"
#include "ProgressControl.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>

class IHierarchicalElement;
class IScanRoots;
class QAction;
class QAbstractItemView;

// The right-hand side of the main window is model, view and presenter: the
// main window is the view, each chart, the treemap and the directory tree has
// a presenter that fills its control from the folder model, and the one view
// controller knows every presenter by its view type. A presenter offers what
// it can do (export, print, copy) by also deriving from those contracts; the
// controller asks for them with dynamic_cast.

// The chart views: the kinds 0 to 9 and the similar folders.
inline constexpr quint32 ChartViewsMask = 0x403FF;
inline constexpr int DiskSpaceViewTypeCount = dvtSimilarFolders + 1;

// What one image export of a view writes. A size of -1 means the
// presenter's default size.
struct TExportOptions {
    QString FilePath;
    TFileFilter FileType = TFileFilter::ffUndefined;
    int ImageWidth = -1;
    int ImageHeight = -1;

    // ffUndefined takes the kind from the path's extension.
    static TExportOptions Create(const QString& pFilePath, TFileFilter pFileType = TFileFilter::ffUndefined,
                                 int pImageWidth = -1, int pImageHeight = -1);
};

class IPresenter {
public:
    virtual ~IPresenter() = default;
    virtual void Update(TUpdateActionLevel pUpdateLevel) = 0;
};
using IPresenterPtr = std::shared_ptr<IPresenter>;

class IChartPresenter : public IPresenter {
public:
    virtual void UpdateChart(IHierarchicalElement* pFolder) = 0;
    virtual void ApplyUserSettings() = 0;
    virtual void PrintChart(const QStringList& pHeader) = 0;
    virtual bool WasDataPointClicked() const = 0;
    virtual QColor GetColorizeColor() const = 0;
    virtual void SetColorizeColor(const QColor& pColor) = 0;
};

// Writes the view as an image file.
class IExportable {
public:
    virtual ~IExportable() = default;
    virtual bool Export(const TExportOptions& pExportOptions) = 0;
};

class IPrintable {
public:
    virtual ~IPrintable() = default;
    virtual bool Print(bool pShowPrintDialog, bool pFirstPageOnly) = 0;
};

// Copies the view as an image.
class IToClipboardCopyable {
public:
    virtual ~IToClipboardCopyable() = default;
    virtual bool CopyToClipboard() = 0;
};

// The main window as the controller sees it.
class IDiskSpaceManagementView {
public:
    virtual ~IDiskSpaceManagementView() = default;
    // True when the user sees that view now.
    virtual bool IsVisible(TDiskSpaceManagementViewType pViewType) const = 0;
    virtual void ShowStatusText(const QString& pText) = 0;
};

// Starts a file search; the controller only keeps it.
class ISearch {
public:
    virtual ~ISearch() = default;
    virtual void StartSearch() = 0;
};

// The options dialog as the controller hands it out: opened on a page,
// answering 1 (OK) or 2 (Cancel).
class IOptionsUI {
public:
    virtual ~IOptionsUI() = default;
    virtual int ShowModal(int pPageIndex) = 0;
};
using IOptionsUIPtr = std::shared_ptr<IOptionsUI>;

// A drop target of the shell that a drag operation holds.
class IShellDropTarget {
public:
    virtual ~IShellDropTarget() = default;
    virtual void DragLeave() = 0;
};
using IShellDropTargetPtr = std::shared_ptr<IShellDropTarget>;

class IDiskSpaceManagementController {
public:
    virtual ~IDiskSpaceManagementController() = default;
    virtual void SetCurrentFolder(IHierarchicalElement* pFolder) = 0;
    virtual IHierarchicalElement* GetCurrentFolder() = 0;
    virtual IKovProgressControl* GetProgressForm() = 0;
    virtual IOptionsUIPtr GetOptionsUI() = 0;
    virtual IScanRoots* GetScanRoots() = 0;
    virtual void RegisterPresenter(TDiskSpaceManagementViewType pChartType,
                                   const IPresenterPtr& pPresenter) = 0;
    virtual IPresenterPtr GetPresenter(TDiskSpaceManagementViewType pChartType) const = 0;
    virtual bool PerformExport(IHierarchicalElement* pFolder, const QString& pFileName, TMediaType pMediaType,
                               const TRecursionLevel& pRecursionLevel,
                               const TDiskSpaceManagementViewTypes& pEmailExportChartAttachments) = 0;
    virtual bool UIExport(IHierarchicalElement* pFolder, const TMediaTypes& pMediaTypes,
                          QAction* pCustomAction, const QString& pFileName) = 0;
    // Mails the rows of a list view (pFilter: which rows, as the list's
    // export takes it) with the chart images of the set attached.
    virtual bool PerformEmailListExport(QAbstractItemView* pList, const QString& pScanPath,
                                        const QString& pTitle,
                                        const TDiskSpaceManagementViewTypes& pEmailExportChartAttachments,
                                        int pFilter) = 0;
    virtual void UpdatePresenters(TUpdateActionLevel pUpdateLevel,
                                  const TDiskSpaceManagementViewTypes& pDSMViewTypes) = 0;
    virtual QStringList Export(const TExportOptions& pExportOptions,
                               const TDiskSpaceManagementViewTypes& pDSMViewTypes,
                               bool pAddViewTypeToFileName) = 0;
    virtual bool Print(const TDiskSpaceManagementViewTypes& pDSMViewTypes, bool pShowPrintDialog,
                       bool pFirstPageOnly) = 0;
    virtual bool CopyToClipboard(TDiskSpaceManagementViewType pDSMViewType) = 0;
    virtual void ShowStatusText(const QString& pText) = 0;
    virtual void DragLeave() = 0;
    virtual IShellDropTargetPtr GetShellDropTarget() = 0;
    virtual void SetShellDropTarget(const IShellDropTargetPtr& pTarget) = 0;
    virtual ISearch* GetSearch() const = 0;
    virtual void SetSearch(ISearch* pSearch) = 0;
};
