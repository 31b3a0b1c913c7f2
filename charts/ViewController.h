#pragma once

#include "ViewContracts.h"

#include <QList>

// Routes print, export and copy to the views of the active tab.
class TViewController {
public:
    TViewController();
    ~TViewController();
};
