#pragma once

#include "BenchStop.h"
#include "Exceptions.h"
#include "GUIDataBase.h"
#include "PasswordMask.h"
#include "TreeNodeHost.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <functional>

// What the GUI-side programs of the benchmark share around their own
// measurement: the arguments after the program's name (the usage line when
// they do not fit), FOLDER as the first of them, the connection string read
// from standard input (it may hold a password, which a command line would
// show to every user), the nodes' host and a connected gateway, a failure
// named on standard error with its passwords masked, and the end on a stop
// signal (TBenchStop). Made right after the application object.
class TBenchGuiRun {
public:
    // pUsage: what follows the program's name in the usage line.
    TBenchGuiRun(const char* pProgram, const char* pUsage,
                 const std::function<bool(const QStringList&)>& pArgumentsFit)
        : fProgram(pProgram), fArguments(QCoreApplication::arguments().mid(1))
    {
        fFit = pArgumentsFit(fArguments);
        if (!fFit) {
            std::fprintf(stderr, "usage: %s %s (connection string on standard input)\n", pProgram, pUsage);
            return;
        }
        fFolder = QFileInfo(fArguments.value(0)).canonicalFilePath();
    }

    // False after the usage line went out; the program then answers 2.
    bool ArgumentsFit() const { return fFit; }
    const QStringList& Arguments() const { return fArguments; }
    // The first argument as a canonical path.
    const QString& Folder() const { return fFolder; }

    // Sets pHost as the nodes' host, connects the gateway and runs pBody
    // with it: its exit code, or 1 once a failure is named. pFinally runs
    // either way while the host is still set.
    int Run(ITreeNodeHost& pHost, const std::function<int(TGUIDataBase&)>& pBody,
            const std::function<void()>& pFinally = {}) const
    {
        const QString connectionString = QTextStream(stdin).readLine().trimmed();
        SetTreeNodeHost(&pHost);
        int code = 1;
        try {
            TGUIDataBase database(connectionString);
            database.Connect();
            code = pBody(database);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", fProgram,
                         qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
            code = 1;
        }
        if (pFinally)
            pFinally();
        SetTreeNodeHost(nullptr);
        return code;
    }

private:
    TBenchStop fStop;
    const char* fProgram;
    QStringList fArguments;
    QString fFolder;
    bool fFit = false;
};
