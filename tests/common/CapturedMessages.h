#pragma once

#include "MessageHandler.h"

#include <QStringList>

// A message handler that keeps every line written to it (message and
// exception text), for tests that check what was logged.
class TCapturedMessages : public TAbstractMessageHandler {
public:
    TCapturedMessages() { SetMessageLevel(mlDebug); }
    QStringList lines;

protected:
    void WriteMessage(const QString& pMessage, const QString& pException, TMessageLevel, const QString&) override
    {
        lines.append(pMessage + " " + pException);
    }
};
