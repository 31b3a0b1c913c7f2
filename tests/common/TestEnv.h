#pragma once

#include <QString>

// The private folders every test program runs in. The test main creates them
// before the first test and points the program's data, run-time and settings
// folders at them, so no test touches the machine's own settings.
namespace TestEnv {

// A private temporary folder for the whole test program.
QString root();

// A fresh, empty folder below root() for one test.
QString makeTempDir(const QString& name);

// Writes a file (creating its folders) and returns its path.
QString writeFile(const QString& path, const QByteArray& contents);
// A file's bytes; empty when it cannot be read.
QByteArray readFile(const QString& path);

// The source tree and the build tree's program folder.
QString sourceDir();
QString binDir();

void setup();
void teardown();

} // namespace TestEnv
