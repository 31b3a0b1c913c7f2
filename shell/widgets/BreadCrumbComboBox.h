#pragma once

#include "BreadCrumbEditor.h"
#include "KovCustomFolderCombo.h"

// The editor of the shell breadcrumb bar: a folder combo over the bar with
// completion and the folders the user visited or bookmarked as its list.
// Enter or an entry chosen from the list applies the text; Escape, and the
// focus going anywhere outside the combo and its list, end editing without
// applying.
class TBreadCrumbComboBox : public TKovCustomFolderCombo, public IBreadCrumbEditor {
public:
    explicit TBreadCrumbComboBox(QWidget* parent = nullptr);
    QString ClassName() const override { return QStringLiteral("TBreadCrumbComboBox"); }

    void SetHost(TCustomBreadCrumbControl* host) override { fHost = host; }
    void ShowEditor() override;
    QString GetText() const override { return currentText(); }
    void SetText(const QString& value) override { setEditText(value); }
    void HideEditor() override;
    QWidget* GetControl() override { return this; }

    // The folders of the history and bookmarks, as the list shows them.
    static QStringList HistoryFolders();

protected:
    QString GetSelectedFolder() const override { return currentText(); }
    void DoSetSelectedFolder(const QString& value) override { setEditText(value); }
    void keyPressEvent(QKeyEvent* event) override;
    void Select(int index) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void requestEnd(bool apply);

    TCustomBreadCrumbControl* fHost = nullptr;
    bool fEnding = false;
};
