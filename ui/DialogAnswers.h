#pragma once

#include "Dialog.h"

#include <QString>

// The answers a user asked never to be asked again for, per dialog key, kept
// in a small settings file of the user ("Harrowmere/DialogAnswers.ini" below
// the per-user settings folder).
class TDialogAnswers {
public:
    TDialogAnswers() = delete;

    static bool Get(const QString& key, TKovDialogResult& result);
    static void Store(const QString& key, TKovDialogResult result);
    static void Remove(const QString& key);
    static QString FilePath();
};
