/*
 * Lays an editable folder combo over the breadcrumb bar while its path is edited, and tells the
 * bar when editing is over. ShowEditor fills the list, covers the host and takes the focus. Enter,
 * Escape and a lost focus go through requestEnd, which calls the host's EndEdit from the event
 * loop, while Select calls it directly. Both paths first check that the host is still in edit
 * mode.
 */
#include "BreadCrumbComboBox.h"

#include "CustomBreadCrumbControl.h"
#include "RecentlyUsedUrls.h"
#include "SelectionList.h"
#include "ShellControlHelper.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QUrl>

TBreadCrumbComboBox::TBreadCrumbComboBox(QWidget* parent) : TKovCustomFolderCombo(parent)
{
    setObjectName(QStringLiteral("BreadCrumbComboBox"));
    setMaxVisibleItems(13);
    SetEditable(true);
    TShellControlHelper::EnableAutoComplete(lineEdit(), true, true);
    hide();
    // The focus leaving for anything outside the combo and its list ends
    // editing without applying.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null now means that no widget of the application has the focus, as when the user
        // switches to another program, and editing then goes on.
        if (!isVisible() || !fHost || !fHost->EditMode() || !now)
            return;
        // The drop-down list lives in a window of its own, so isAncestorOf on the combo does not
        // cover it and the view is tested separately.
        if (now == this || isAncestorOf(now) || view()->isAncestorOf(now) || now == view() ||
            now->window() == view()->window())
            return;
        requestEnd(false);
    });
}

QStringList TBreadCrumbComboBox::HistoryFolders()
{
    QStringList folders;
    for (const QString& address : TRecentlyUsedUrls::Bookmarks() + TRecentlyUsedUrls::History()) {
        const QUrl url(address);
        const QString path = url.isLocalFile() ? url.toLocalFile() : QString();
        // The first occurrence of a folder wins, so one that is both bookmarked and in the history
        // keeps its place among the bookmarks.
        if (!path.isEmpty() && !folders.contains(path) && TKovSelectionList::IsFolder(path))
            folders << path;
    }
    return folders;
}

void TBreadCrumbComboBox::ShowEditor()
{
    fEnding = false;
    // Filled while the list is empty, so a later call reuses the entries. Clearing the current
    // index also empties the edit, which is why the text is saved before and put back after.
    if (count() == 0) {
        const QSignalBlocker block(this);
        const QString text = currentText();
        for (const QString& folder : HistoryFolders()) {
            auto item = std::make_unique<TKovComboItem>();
            item->SetPath(folder);
            AddComboItem(std::move(item), folder, -1, 0, -1);
        }
        setCurrentIndex(-1);
        setEditText(text);
    }
    if (fHost) {
        setGeometry(fHost->rect());
        SetEditImage(fHost->GetGlyphIndex());
    }
    show();
    raise();
    setFocus();
    lineEdit()->selectAll();
}

void TBreadCrumbComboBox::HideEditor()
{
    hidePopup();
    hide();
}

void TBreadCrumbComboBox::requestEnd(bool apply)
{
    // The first request wins: when Enter is followed by a focus change before the timer fires, the
    // text is still applied.
    if (fEnding)
        return;
    fEnding = true;
    // Ended after the current event, as the editor may still be in use.
    QTimer::singleShot(0, this, [this, apply] {
        fEnding = false;
        if (fHost && fHost->EditMode())
            fHost->EndEdit(apply);
    });
}

void TBreadCrumbComboBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        requestEnd(false);
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        requestEnd(true);
        return;
    }
    TKovCustomFolderCombo::keyPressEvent(event);
}

void TBreadCrumbComboBox::Select(int index)
{
    // The path has to be in the edit before EndEdit(true), because GetText returns whatever the
    // edit holds.
    TKovCustomFolderCombo::Select(index);
    if (const TKovComboItem* item = GetKovComboItem(index))
        setEditText(item->GetPath());
    if (fHost && fHost->EditMode())
        fHost->EndEdit(true);
}

bool TBreadCrumbComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // Escape in the edit ends editing here rather than in the completer.
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            keyPressEvent(key);
            return true;
        }
    }
    return TKovCustomFolderCombo::eventFilter(watched, event);
}
