#include "NetworkComputerImageList.h"

TNetworkComputerImageList& TNetworkComputerImageList::Instance()
{
    static TNetworkComputerImageList* const list = [] {
        auto* made = new TNetworkComputerImageList;
        made->Create();
        return made;
    }();
    return *list;
}

void TNetworkComputerImageList::LoadImages()
{
    // The images come from the icon theme with their own transparency: they
    // are taken as they are, not keyed on a colour.
    for (const TNetworkComputerImages image : {imgCustomServer, imgComputer, imgServer})
        AddPngResource(fImages, NetworkComputerImageResource(image));
}
