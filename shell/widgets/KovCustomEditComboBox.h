#pragma once

#include <QComboBox>

#include <functional>

// A combo box whose entries carry icons and indents, whose list is at least
// 250 pixels wide, which takes the first file name when files are pasted,
// and which knows whether the user cancelled: true after creation, after the
// list opened and after Escape; false after a change or a choice.
class TKovCustomEditComboBox : public QComboBox {
public:
    // The indent level of an entry (8 pixels each in the list).
    static constexpr int IndentRole = Qt::UserRole + 0x4b01;
    static constexpr int MinimumDroppedWidth = 250;

    explicit TKovCustomEditComboBox(QWidget* parent = nullptr);
    virtual QString ClassName() const { return QStringLiteral("TKovCustomEditComboBox"); }
    QString Version() const { return ClassName() + QStringLiteral(" V9.3.1.738"); }

    bool Cancelled() const { return fCancelled; }
    bool UseSystemFont() const { return fUseSystemFont; }
    void SetUseSystemFont(bool value);
    virtual QString GetEditText() const { return currentText(); }
    QString EditText() const { return GetEditText(); }
    void SetEditText(const QString& value) { setEditText(value); }
    virtual void SetEditable(bool value);
    virtual bool GetEditable() const { return isEditable(); }
    int Indent(int index) const { return itemData(index, IndentRole).toInt(); }
    // The icon shown beside the edited text (-1: none).
    void SetEditImage(int iconIndex);

    std::function<void(TKovCustomEditComboBox*)> OnCloseUp;

    void showPopup() override;
    void hidePopup() override;

protected:
    // The user starts to edit the text (the edit takes the focus).
    virtual void DoBeginEdit() {}
    virtual void Change() { fCancelled = false; }
    virtual void Select(int index);
    virtual void CloseUp();
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchEdit();

    bool fCancelled = true;
    bool fUseSystemFont = true;
    QAction* fEditImage = nullptr;
};
