/*
 * Reads the extension totals of one element in DoWork and passes them on in the terminate handler,
 * with fDone telling the handler whether there is a result.
 */
#include "ExtensionStatisticsWorkItem.h"

#include "BaseDataHM.h"
#include "CustomRootData.h"
#include "GUIDataBase.h"

TExtensionStatisticsWorkItem::TExtensionStatisticsWorkItem(const TBaseDataHM& pElement,
                                                           TGUIDataBase* pDBAccess)
    : fRead(pElement, false, TreeNodeHost().SearchFilter()),
      fDBAccess(pDBAccess ? pDBAccess->Clone() : nullptr)
{
    SetTag(pElement.GetNodeID());
    SetGroupTag(pElement.GetRoot() ? pElement.GetRoot()->RootID() : 0);
    SetOnTerminate([this](TBasicWorkItem*) {
        if (TerminateRequested() || !fDone)
            return;
        TBaseDataHM* element = TBaseDataHM::TreeMapIDToBaseData(Tag());
        // Totals the element has loaded in the meantime are kept.
        if (element && !element->ExtensionSizeArrayLoaded())
            element->SetExtensionTotals(fTotals);
    });
}

TExtensionStatisticsWorkItem::~TExtensionStatisticsWorkItem() = default;

void TExtensionStatisticsWorkItem::DoWork()
{
    if (Terminated() || !fDBAccess)
        return;
    try {
        fTotals = fRead.Read(fDBAccess->GetDBConnection());
    } catch (...) {
        // A failed read shows no extensions, as the element's own read would.
        fTotals.clear();
    }
    // Stays false after a stop, so the handler drops the result; a read that threw still counts as
    // done and hands over empty totals.
    fDone = !Terminated();
}
