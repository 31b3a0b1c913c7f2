#pragma once

#include "ItemIdList.h"
#include "KovBaseComponent.h"

#include <functional>
#include <memory>
#include <vector>

class TKovShellLink;
class TKovSelectionList;

enum class TRefreshLevel { rfFull, rfSmart, rfCheckboxes };

// A shell control that follows a shell link.
class IKovShellControl {
public:
    virtual ~IKovShellControl() = default;
    // Registers the control with the new link (and leaves the old one).
    virtual void SetShellLink(TKovShellLink* link) = 0;
    virtual TKovShellLink* GetShellLink() const = 0;
    virtual void PathChanged(const IItemIdList& pidl) = 0;
    virtual void FileChanged(const IItemIdList& folderPidl, const IItemIdList& filePidl) = 0;
    virtual void SelectAll() = 0;
    virtual void Refresh(TRefreshLevel level, const IItemIdList& pidl) = 0;
    virtual bool GoUp() = 0;
};

// Keeps several shell controls on one folder and one check-box selection:
// what one control reports, the others are told.
class TKovShellLink : public TKovBaseComponent {
public:
    TKovShellLink();
    ~TKovShellLink() override;
    TKovShellLink(const TKovShellLink&) = delete;
    TKovShellLink& operator=(const TKovShellLink&) = delete;
    QString ClassName() const override { return QStringLiteral("TKovShellLink"); }

    void RegisterShellControl(IKovShellControl* control);
    void UnregisterShellControl(IKovShellControl* control);
    // Moves a control from the link it is on (`current`, none or the same)
    // to `next`; false when nothing changed.
    static bool Relink(IKovShellControl* control, TKovShellLink*& current, TKovShellLink* next);
    int ControlCount() const { return int(fControls.size()); }

    void PathChanged(IKovShellControl* sender, const IItemIdList& pidl);
    void FileChanged(IKovShellControl* sender, const IItemIdList& folderPidl, const IItemIdList& filePidl);
    void SelectAll(IKovShellControl* sender = nullptr);
    void Refresh(IKovShellControl* sender, TRefreshLevel level, const IItemIdList& pidl);
    void Refresh(TRefreshLevel level, const IItemIdList& pidl = nullptr) { Refresh(nullptr, level, pidl); }
    void GoUp(IKovShellControl* sender = nullptr);

    TKovSelectionList* SelectionList() const { return fSelectionList.get(); }
    // Takes the list over; setting the list held already does nothing.
    void SetSelectionList(TKovSelectionList* value);
    bool ShowParentFolderItem = true;
    IItemIdList CurrentFolderItemIdList() const { return fCurrentFolderItemIdList; }
    IItemIdList CurrentFileItemIdList() const { return fCurrentFileItemIdList; }

    std::function<void(TKovShellLink*)> OnChange;
    void DoChange();

private:
    template <typename F> void broadcast(IKovShellControl* sender, F call);

    std::vector<IKovShellControl*> fControls;
    std::unique_ptr<TKovSelectionList> fSelectionList;
    IItemIdList fCurrentFileItemIdList;
    IItemIdList fCurrentFolderItemIdList;
};
