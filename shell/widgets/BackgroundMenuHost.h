#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

// What the background menu needs of the folder view it serves (the shell
// list): its folder, views, columns, refresh, verbs, new folders and the
// editing of a new item.
class IKovBackgroundMenuHost {
public:
    // The view entries in menu order.
    enum TViewMode { vmThumbnails, vmLargeIcons, vmList, vmDetails };

    virtual ~IKovBackgroundMenuHost() = default;
    virtual QWidget* HostWidget() const = 0;
    // The shown folder; empty for a virtual one.
    virtual QString Path() const = 0;
    virtual TViewMode ViewMode() const = 0;
    virtual void SetViewMode(TViewMode mode) = 0;
    // The visible columns in column order: index and caption.
    virtual QList<QPair<int, QString>> VisibleColumns() const = 0;
    virtual int SortColumn() const = 0;
    virtual void SetSortColumn(int column) = 0;
    virtual void FullRefresh() = 0;
    virtual void SmartRefresh() = 0;
    // Runs a verb ("paste", "properties") on the shown folder.
    virtual bool InvokeCommandOnFolder(const QString& verb) = 0;
    // A new folder in the shown folder, its caption opened for editing.
    virtual void CreateNewFolder() = 0;
    // Selects the item of a path and opens its caption for editing.
    virtual void SelectAndEdit(const QString& fullPath) = 0;
    virtual bool ShowErrorMessages() const = 0;
};
