#pragma once

#include <QString>

// What a view of the GUI can do for the commands that act on the active view.
class IViewContract {
public:
    virtual ~IViewContract() = default;
};
