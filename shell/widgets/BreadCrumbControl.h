#pragma once

#include "CustomBreadCrumbControl.h"

#include <QPointer>

class QAction;
class QMenu;

// The breadcrumb bar with drop-down menus under the crumbs' buttons (moving
// the mouse over another crumb while a menu is open opens that crumb's menu),
// a read-only mode and the desktop's font.
class TBreadCrumbControl : public TCustomBreadCrumbControl {
public:
    using TItemClickEvent =
        std::function<void(TBreadCrumbControl*, TBreadCrumbItem*, bool button, bool clicked, bool& handled)>;
    using TMenuItemClickEvent = std::function<void(TBreadCrumbControl*, QAction*, TBreadCrumbItem*)>;

    explicit TBreadCrumbControl(QWidget* parent = nullptr);
    ~TBreadCrumbControl() override;

    bool ReadOnly = false;
    bool UseSystemFont() const { return fUseSystemFont; }
    void SetUseSystemFont(bool value);
    // The crumb whose menu is open; nullptr when none.
    TBreadCrumbItem* DropDownItem() const { return fDropDownItem; }
    // The open (or last filled) menu; nullptr when none.
    QMenu* DropDownMenu() const { return fDropDownMenu.data(); }
    void CloseMenu();

    TItemClickEvent OnItemClick;
    TMenuItemClickEvent OnMenuItemClick;

protected:
    int GetControlHeight() const override;
    void Click() override;
    void DoComboClick() override;
    void DoBreadCrumbClick(TBreadCrumbItem* item, bool button, bool clicked) override;
    void DoBeginEdit() override;
    virtual QMenu* GetDropDownMenu();
    virtual void DoMenuItemClick(QAction* action, TBreadCrumbItem* item);
    virtual void ItemClick(TBreadCrumbItem* item, bool button, bool clicked);
    virtual void FillDropDownMenu(QMenu* menu, TBreadCrumbItem* item);
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Adds an entry to a crumb's menu; a click on it runs DoMenuItemClick.
    QAction* AddMenuItem(QMenu* menu, TBreadCrumbItem* item, const QString& caption, const QIcon& icon);

private:
    void popupMenu(TBreadCrumbItem* item, QPointer<QMenu> menu);
    void menuClosed(QMenu* menu);

    bool fUseSystemFont = true;
    TBreadCrumbItem* fDropDownItem = nullptr;
    QPointer<QMenu> fDropDownMenu;
    QPointer<QMenu> fShownMenu;
};
