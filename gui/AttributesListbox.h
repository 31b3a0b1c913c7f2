#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QListWidget;
class QRadioButton;

enum TFilesFolders { ffFilesOnly, ffFoldersOnly, ffFilesAndFolders };

// File attributes to test, as a frame: "set" or "not set", a checkable list
// of attributes (each item stands for one attribute bit) and, when shown, a
// row choosing files, folders or both (at least one stays chosen).
class TAttributesListbox : public QWidget {
    Q_OBJECT
public:
    explicit TAttributesListbox(QWidget* pParent = nullptr);

    // The or of the masks of the checked items.
    int Attributes() const;
    // Checks exactly the items whose bit is set, then notifies.
    void SetAttributes(int pValue);
    bool NegateAttributes() const;
    void SetNegateAttributes(bool pValue);
    // ffFilesOnly while the file/folder row is hidden.
    TFilesFolders FilesAndFolders() const;
    // Only while the row is shown.
    void SetFilesAndFolders(TFilesFolders pValue);
    bool ShowDirectoryAttribute() const { return fShowDirectoryAttribute; }
    void SetShowDirectoryAttribute(bool pValue);

    // The item captions and their attribute masks, in list order.
    static int ItemCount();
    static int ItemMask(int pIndex);

    QListWidget* List() const { return fList; }
    QRadioButton* SetRadio() const { return fSet; }
    QRadioButton* NotSetRadio() const { return fNotSet; }
    QCheckBox* IncludeFiles() const { return fIncludeFiles; }
    QCheckBox* IncludeFolders() const { return fIncludeFolders; }

signals:
    // Every change of the items, the radios or the file/folder row.
    void Changed();

private:
    void FilesFoldersClicked(QCheckBox* pClicked);

    QListWidget* fList;
    QRadioButton* fSet;
    QRadioButton* fNotSet;
    QWidget* fDirectoryRow;
    QCheckBox* fIncludeFiles;
    QCheckBox* fIncludeFolders;
    bool fShowDirectoryAttribute = true;
    bool fUpdating = false;
};
