#pragma once

#include <QString>
#include <QStringList>

// The desktop's software centre ("Add/Remove Software"), where one is
// installed: found by the desktop entry of a known centre in the XDG
// application folders (its Exec program) or, without one, by the centre's
// program on the search path.
class TSoftwareCentre {
public:
    TSoftwareCentre() = delete;

    // The program that opens the centre; empty when none is installed.
    static QString Program();
    static bool Available() { return !Program().isEmpty(); }
    // Starts the centre on its own (argument vector, no shell); false when
    // there is none or it could not be started.
    static bool Open();

    // Where the centre is looked for; empty lists restore the system's
    // folders (tests point them at folders of their own).
    static void SetSearchFolders(const QStringList& pApplicationFolders, const QStringList& pProgramFolders);
};
