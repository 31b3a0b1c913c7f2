#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs a program to its end with the input on its standard input; its exit
// code, or -1 when it crashed or did not end within the time. The output is
// standard output and error together unless pStandardOutputOnly.
inline int RunProgram(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput = {},
                      QString* pOutput = nullptr, int pTimeoutMs = 300000, bool pStandardOutputOnly = false)
{
    QProcess program;
    if (!pStandardOutputOnly)
        program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(pProgram, pArguments);
    program.write(pInput);
    program.closeWriteChannel();
    if (!program.waitForFinished(pTimeoutMs))
        return -1;
    if (pOutput)
        *pOutput = QString::fromUtf8(program.readAllStandardOutput());
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
}
