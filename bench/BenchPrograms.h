#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// What the benchmarks that run the system's own programs share.
namespace BenchPrograms {

// How long one run of a program may take.
constexpr int RunTimeoutMs = 600000;

// The program of that name beside the benchmark, else in the build tree's
// gui folder; raises when neither holds it.
QString Beside(const QString& pName);

// The folders the GUI and the engine use while the benchmark runs: all
// below pTemp, set before the engine is first used, so that the programs
// started from here share them.
void UseFoldersBelow(const QString& pTemp);

// Runs the program to its end; its seconds. A run that fails raises with
// its output.
double TimedRun(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput,
                const QProcessEnvironment& pEnvironment, const QString& pWhat);

// Stores the connection string for the GUI program's later starts (in the
// folders UseFoldersBelow set); the environment those starts run in
// (offscreen).
QProcessEnvironment StoreConnectionString(const QString& pProgram, const QString& pConnectionString);

// The seconds of one run of "ncdu -0 -o OUTPUT FOLDER"; -1 when it cannot run.
double NcduSeconds(const QString& pFolder, const QString& pOutput);

} // namespace BenchPrograms
