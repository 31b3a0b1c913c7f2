#pragma once

#include "GlobalOptions.h"

#include <QString>

#include <functional>

// The action through which any part of the program tells the views to
// refresh: it carries an update level and a status text. Executing it hands
// it to every registered handler (the forms, the view presenters); each
// reads the level and the text. Triggered off the main thread it is queued
// there and the caller goes on at once.
class TUpdateStatusAction {
public:
    TUpdateStatusAction(TUpdateActionLevel pUpdateLevel, const QString& pStatusText);

    TUpdateActionLevel UpdateLevel() const { return fUpdateLevel; }
    QString StatusText() const { return fStatusText; }
    // The hint the application shows while the action runs.
    QString Hint;

    // A handler answers whether it handled the action.
    using THandler = std::function<bool(const TUpdateStatusAction&)>;
    static int AddHandler(THandler pHandler);
    static void RemoveHandler(int pId);

    // Hands the action to every handler; true when one of them handled it.
    bool Execute() const;
    static void Trigger(TUpdateActionLevel pUpdateLevel, const QString& pStatusText = QString());
    // The options store triggers the action whenever its options change.
    static void InstallAsOptionsNotifier();

private:
    TUpdateActionLevel fUpdateLevel;
    QString fStatusText;
};
