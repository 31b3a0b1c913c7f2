#pragma once

#include "BackgroundMenuHost.h"

class TKovShellList;

// What the background menu asks of the folder list it serves: the list's
// folder, view styles, columns, refreshing, folder verbs and editing.
class TShellListMenuHost final : public IKovBackgroundMenuHost {
public:
    explicit TShellListMenuHost(TKovShellList* list) : fList(list) {}

    QWidget* HostWidget() const override;
    QString Path() const override;
    TViewMode ViewMode() const override;
    void SetViewMode(TViewMode mode) override;
    QList<QPair<int, QString>> VisibleColumns() const override;
    int SortColumn() const override;
    void SetSortColumn(int column) override;
    void FullRefresh() override;
    void SmartRefresh() override;
    bool InvokeCommandOnFolder(const QString& verb) override;
    void CreateNewFolder() override;
    void SelectAndEdit(const QString& fullPath) override;
    bool ShowErrorMessages() const override;

private:
    TKovShellList* fList;
};
