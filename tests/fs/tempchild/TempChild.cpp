// A program that makes its private temporary folder and a temporary file in
// it, prints the folder, and either ends normally or ("wait") waits to be
// killed.
#include "Path.h"
#include "TemporaryFiles.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString file = TTemporaryFiles::Get(QStringLiteral("txt"));
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return 1;
    f.write("temporary");
    f.close();
    std::printf("%s\n", qPrintable(TPath::GetTempPath()));
    std::fflush(stdout);
    if (argc > 1 && QByteArray(argv[1]) == "wait")
        for (;;)
            ::pause();
    return 0;
}
