#pragma once

#include "IconWorkItem.h"
#include "KovComboItem.h"
#include "KovCustomEditComboBox.h"

#include <functional>
#include <map>
#include <memory>

enum TAutoCompleteOption : quint32 { acoAutoSuggest = 1u << 0, acoAutoAppend = 1u << 1 };
using TAutoCompleteOptions = quint32;

// A combo of folders: each entry's data is a TKovComboItem that knows its
// path and item-id list; icons arrive from the worker pool; typed text is
// matched against the entries when the focus comes and goes.
class TKovCustomFolderCombo : public TKovCustomEditComboBox, public IIconViewer {
public:
    explicit TKovCustomFolderCombo(QWidget* parent = nullptr);
    ~TKovCustomFolderCombo() override;
    QString ClassName() const override { return QStringLiteral("TKovCustomFolderCombo"); }

    TAutoCompleteOptions AutoCompleteOptions = acoAutoSuggest | acoAutoAppend;
    QString SelectedFolder() const { return GetSelectedFolder(); }
    void SetSelectedFolder(const QString& value) { DoSetSelectedFolder(value); }
    void SetEditable(bool value) override;

    // Removes every entry (their items go with them).
    void Clear();
    void Delete(int index);
    // Adds the entry at the end (index < 0 or past the end) or inserts it at
    // index; takes the item. Without an icon number (< 0) the entry shows the
    // folder icon until its own arrives from the pool.
    int AddComboItem(std::unique_ptr<TKovComboItem> item, const QString& caption, int index, int indent,
                     int iconNumber);
    void IconLoaded(int iconIndex, TKovIconType kind, qintptr tag) override;
    // The first entry whose item's path is the path (not the desktop), else
    // whose caption is the text; -1 when none.
    int IndexOfPath(const QString& fullPath) const;
    TKovComboItem* GetKovComboItem(int index) const;
    TKovComboItem* SelectedComboItem() const { return GetKovComboItem(currentIndex()); }
    // True within 100 ms after the list closed: a choice made in the list
    // rather than with the keyboard.
    bool IsClosingUp() const;
    // Unless an entry is selected or text is shown: the entry of "/", else the first.
    void SelectDefaultItem();
    // Selects the entry that matches the text (or the selected path when the
    // text is empty); without one, the text stays and nothing is selected.
    void SyncItemWithText();

    // Milliseconds of a steady clock; tests set their own.
    static std::function<qint64()> Clock;

protected:
    virtual QString GetSelectedFolder() const = 0;
    virtual void DoSetSelectedFolder(const QString& value) = 0;
    void Select(int index) override;
    void CloseUp() override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    bool fUseEditText = false;

private:
    static constexpr int ItemRole = Qt::UserRole + 0x4b02;
    void rowsRemoved(int first, int last);

    qint64 fLastCloseUp = -1000;
    IIconViewer* fIconViewer = nullptr;
    std::map<TKovComboItem*, std::unique_ptr<TKovComboItem>> fItems;
};
