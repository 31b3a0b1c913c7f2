#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class TDetailsList;
class TVirtualStringTreeCopy;
class TVirtualStringTreeSave;

// The Details list's context menu: the list commands, the commands that only
// read (open the containing folder, copy a name) and those that write (move,
// annotate, compress), which are off in restricted mode and while nothing
// carries them out.
class TDetailsPopup : public QObject {
    Q_OBJECT
public:
    explicit TDetailsPopup(TDetailsList* pList);
    ~TDetailsPopup() override;

    // What the commands depend on, taken when the menu opens.
    struct TState {
        bool Restricted = false;
        // A current root whose files this computer writes (not over SSH or
        // from a mail store).
        bool WritableRoot = false;
        int Selected = 0;
        bool AllUnchecked = true;
    };
    void Update(const TState& pState);

    QMenu* Menu() const { return fMenu; }

    QAction* CopyListAction = nullptr;
    TVirtualStringTreeSave* SaveListAction = nullptr;
    QAction* OpenContainingFolderAction = nullptr;
    QAction* CopyFileNameAction = nullptr;
    QAction* MoveDetailsAction = nullptr;
    QAction* EditAnnotationAction = nullptr;
    QAction* CompressAction = nullptr;
    QAction* DecompressAction = nullptr;

    // The writing commands' work, given by the window that has it.
    std::function<void()> OnMoveChecked;
    std::function<void()> OnEditAnnotation;
    std::function<void(bool pCompress)> OnCompression;

private:
    void OpenContainingFolder();
    void CopyFileName();

    TDetailsList* fList;
    QMenu* fMenu;
};
