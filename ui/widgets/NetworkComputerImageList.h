#pragma once

#include "GraphicsUtils.h"
#include "NetworkComputerImages.h"

// The images of the entries of the computer enumerators (their image list
// NetworkComputerImageList): one list for all of them, made on first use,
// holding the resources named after TNetworkComputerImages in its order.
class TNetworkComputerImageList : public TKovRessourceImageList {
public:
    static TNetworkComputerImageList& Instance();

protected:
    void LoadImages() override;

private:
    TNetworkComputerImageList() = default;
};
