#pragma once

#include <QWidget>

#include <memory>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TFileTypeGroupBase;
class TFileTypeGroupList;
class TKovPatternManager;
class TStandardFileTypes;

// The options page part that edits the file-type groups: a tree of the
// groups (all but the fallback group) and a pattern list with the selected
// group's extensions. Extensions are typed as "txt", ".txt" or "*.txt" and
// kept as "*.txt"; a pattern dragged onto another group moves there.
class TFileGroupsEditFrame : public QWidget {
    Q_OBJECT
public:
    explicit TFileGroupsEditFrame(QWidget* pParent = nullptr);
    ~TFileGroupsEditFrame() override;

    bool ConfirmDelete = false;
    TFileTypeGroupList& FileTypeGroups();
    void Assign(const TFileTypeGroupList& pFileTypeGroups);

    QTreeWidget* Tree() const { return fTree; }
    TKovPatternManager* Patterns() const { return fPatterns; }
    QLineEdit* CaptionEdit() const { return fCaption; }

    void RefreshTree();
    void RefreshPatterns();
    // The group of the tree's selected node; null without one.
    TFileTypeGroupBase* SelectedGroup() const;
    TFileTypeGroupBase* GroupByCaption(const QString& pCaption, Qt::CaseSensitivity pCase) const;
    // The caption edit's text as a new group (its description asked for).
    void AddGroup();
    void RemoveGroup();
    void EditGroupDescription();
    // The pattern list's current entry moves from the selected group to the
    // node's group; false when it cannot (same group, missing, present).
    bool DropPatternOn(QTreeWidgetItem* pTarget);

    // "" stays; "*.x" stays; ".*x" and ".x" and "*x" -> "*.x"; "x" -> "*.x".
    static QString FormatExtensionPattern(const QString& pText);

signals:
    void Changed();

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override;

private:
    void BeforeInsert(QString& pInsert, bool& pReject);
    void PatternsChanged();

    std::unique_ptr<TStandardFileTypes> fGroups;
    QTreeWidget* fTree;
    TKovPatternManager* fPatterns;
    QLineEdit* fCaption;
    QPushButton* fAddButton;
    QPushButton* fRemoveButton;
    bool fIsUpdating = false;
};
