/*
 * Shows one drop-down menu at a time and hands it from crumb to crumb. A crumb click reaches
 * ItemClick unless OnItemClick handles it; ItemClick fills the menu and queues popupMenu, and
 * menuClosed clears the state once the menu hides. fDropDownMenu is the menu being filled or open,
 * fShownMenu the one popupMenu last put on screen. While fButtonDownLock is set, menuClosed leaves
 * the pressed state alone, since another menu is about to open.
 */
#include "BreadCrumbControl.h"

#include "ShellControlHelper.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

TBreadCrumbControl::TBreadCrumbControl(QWidget* parent) : TCustomBreadCrumbControl(parent)
{
    SetUseSystemFont(true);
}

TBreadCrumbControl::~TBreadCrumbControl()
{
    // Hides the menu while this object is still whole, so that menuClosed runs with its members
    // alive.
    CloseMenu();
}

void TBreadCrumbControl::SetUseSystemFont(bool value)
{
    // Passing false leaves the current font as it is; just the height is worked out again.
    fUseSystemFont = value;
    if (value) {
        QFont f = font();
        TShellControlHelper::ApplyExplorerFont(f);
        setFont(f);
    }
    ApplyControlHeight();
}

void TBreadCrumbControl::changeEvent(QEvent* event)
{
    TCustomBreadCrumbControl::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        fNeedMetrics = true;
        ApplyControlHeight();
    }
}

int TBreadCrumbControl::GetControlHeight() const
{
    // Takes the tallest of scroll bar extent, text and images, then adds 7: with 17, 15 and 16 the
    // bar is 24 high. The sample text has an accent above and a descender below, so it spans the
    // full height of a line.
    int height = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    height = qMax(height, fontMetrics().boundingRect(QStringLiteral("\u00C4y")).height());
    if (Images())
        height = qMax(height, Images()->Size.height());
    return height + 7;
}

void TBreadCrumbControl::Click()
{
    if (!ReadOnly)
        BeginEdit();
}

void TBreadCrumbControl::DoComboClick()
{
    TCustomBreadCrumbControl::DoComboClick();
    if (ReadOnly)
        return;
    BeginEdit();
    if (!EditMode())
        return;
    // Once the click is over, the editor's list drops down with the focus.
    QTimer::singleShot(0, this, [this] {
        // Checked again because editing may have ended before the timer fired. An editor that is
        // not a QComboBox simply gets no list.
        if (!EditMode())
            return;
        if (auto* combo = qobject_cast<QComboBox*>(fEditor->GetControl())) {
            combo->setFocus();
            combo->showPopup();
        }
    });
}

void TBreadCrumbControl::DoBreadCrumbClick(TBreadCrumbItem* item, bool button, bool clicked)
{
    TCustomBreadCrumbControl::DoBreadCrumbClick(item, button, clicked);
    bool handled = false;
    // The handler gets handled by reference; setting it to true suppresses ItemClick, and with it
    // the menu.
    if (OnItemClick)
        OnItemClick(this, item, button, clicked, handled);
    if (!handled)
        ItemClick(item, button, clicked);
}

void TBreadCrumbControl::DoBeginEdit()
{
    CloseMenu();
    TCustomBreadCrumbControl::DoBeginEdit();
}

void TBreadCrumbControl::CloseMenu()
{
    if (!fDropDownMenu)
        return;
    QMenu* menu = fDropDownMenu;
    // Cleared before hide(), which runs menuClosed synchronously, so the menu already counts as
    // gone there. Deletion is deferred because this can be reached from the menu's own mouse
    // event, passed on by eventFilter.
    fDropDownMenu = nullptr;
    menu->removeEventFilter(this);
    menu->hide();
    menu->deleteLater();
    update();
}

QMenu* TBreadCrumbControl::GetDropDownMenu()
{
    if (!fDropDownMenu) {
        fDropDownMenu = new QMenu(this);
        fDropDownMenu->setObjectName(QStringLiteral("BreadCrumbMenu"));
    }
    return fDropDownMenu;
}

// Adds nothing here; descendants override it and call AddMenuItem. ItemClick has already cleared
// the menu.
void TBreadCrumbControl::FillDropDownMenu(QMenu*, TBreadCrumbItem*) {}

QAction* TBreadCrumbControl::AddMenuItem(QMenu* menu, TBreadCrumbItem* item, const QString& caption,
                                         const QIcon& icon)
{
    QAction* action = menu->addAction(icon, caption);
    // The entry holds a plain pointer to the crumb, so the crumb must outlive the entry.
    connect(action, &QAction::triggered, this, [this, action, item] {
        DoMenuItemClick(action, item);
        ResetState();
    });
    return action;
}

void TBreadCrumbControl::DoMenuItemClick(QAction* action, TBreadCrumbItem* item)
{
    if (OnMenuItemClick)
        OnMenuItemClick(this, action, item);
}

void TBreadCrumbControl::ItemClick(TBreadCrumbItem* item, bool button, bool clicked)
{
    // Moving from crumb A to B locks the pressed state first, so that closing A's menu does not
    // release it. menuClosed drops the lock again, which is why it is set once more below before
    // B's popup is queued.
    if (item != fDropDownItem) {
        if (button || !clicked)
            fButtonDownLock = true;
        CloseMenu();
    }
    if (button) {
        if (item == fDropDownItem && fDropDownMenu && fDropDownMenu->isVisible())
            return;
        fDropDownItem = item;
        QMenu* menu = GetDropDownMenu();
        menu->clear();
        FillDropDownMenu(menu, item);
        fButtonDownLock = true;
        QPointer<QMenu> guarded(menu);
        QTimer::singleShot(0, this, [this, item, guarded] { popupMenu(item, guarded); });
    } else if (clicked) {
        SetButtonDown(false);
    }
}

void TBreadCrumbControl::popupMenu(TBreadCrumbItem* item, QPointer<QMenu> menu)
{
    // The request may be stale by now: the menu closed or replaced, or the crumb removed. IndexOf
    // compares addresses without dereferencing, so a deleted crumb is merely not found.
    if (!menu || menu != fDropDownMenu || Items().IndexOf(item) < 0)
        return;
    fDropDownItem = item;
    fMenuItem = item;
    SetButtonDown(true);
    fButtonDownLock = false;
    // The menu hands the mouse moves over the bar back to it, so that the
    // crumbs keep tracking and another crumb's menu can take over.
    menu->installEventFilter(this);
    connect(menu, &QMenu::aboutToHide, this, [this, menu] { menuClosed(menu); });
    fShownMenu = menu;
    // The menu starts 48 pixels left of the crumb's right edge and one below its bottom: right 200
    // and bottom 22 give (152, 23) in the bar's coordinates.
    menu->popup(mapToGlobal(QPoint(item->BoundsRect.right() - 48, item->BoundsRect.bottom() + 1)));
}

void TBreadCrumbControl::menuClosed(QMenu* menu)
{
    // fShownMenu is cleared on the first pass, so a repeated signal for the same menu does
    // nothing.
    if (menu != fShownMenu)
        return;
    fShownMenu = nullptr;
    menu->removeEventFilter(this);
    fDropDownItem = nullptr;
    fMenuItem = nullptr;
    update();
    if (!fButtonDownLock) {
        SetButtonDown(false);
        ResetState();
    }
    fButtonDownLock = false;
}

bool TBreadCrumbControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == fShownMenu && event->type() == QEvent::MouseMove) {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // An open popup receives the mouse moves even outside itself. Its geometry is in screen
        // coordinates, whereas TrackMouse is given the bar's own.
        if (!fShownMenu->geometry().contains(global)) {
            const QPoint local = mapFromGlobal(global);
            if (rect().contains(local))
                TrackMouse(local, false);
        }
    }
    return TCustomBreadCrumbControl::eventFilter(watched, event);
}
