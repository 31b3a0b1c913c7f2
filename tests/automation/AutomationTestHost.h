#pragma once

#include "AutomationObject.h"
#include "DBExceptions.h"
#include "ProgramOptionsGuard.h"

#include <functional>

// The program as the automation objects see it, without a main window: the
// options in temporary folders and a count of the reloads asked for.
class TAutomationTestHost : public IAutomationHost {
public:
    TGlobalOptionsHM* Options() const override { return fOptions.Get(); }
    QString SelectedPath() const override { return QString(); }
    void RefreshViews() override {}
    void ReloadAllRoots() override { ++Reloads; }
    TCustomRootData* CurrentRoot() const override { return nullptr; }
    bool Connected() override { return false; }
    TMainForm* Form() const override { return nullptr; }

    int Reloads = 0;

private:
    TProgramOptionsGuard fOptions;
};

// The number and message of a member's failure; code -1 when it succeeded.
inline std::pair<qint64, QString> FailureOf(const std::function<void()>& pCall)
{
    try {
        pCall();
    } catch (const EOleException& e) {
        return {e.ErrorCode(), e.Message()};
    }
    return {-1, QString()};
}
