// Searches a root's similar folders and stores the result, as the GUI does,
// a number of times in a row; a second program beside a test that stores the
// same root's result at the same time.
//   hm_simscores_store <connection string> <table prefix> <runs>
#include "ConnectionString.h"
#include "Exceptions.h"
#include "SharedConnections.h"
#include "SimilarFolderSearch.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: hm_simscores_store <connection string> <table prefix> <runs>\n");
        return 2;
    }
    const QString cs = QString::fromUtf8(argv[1]);
    int rc = 0;
    try {
        const TSimFolderSearchConfig settings =
            TSimFolderSearchConfig::Create(cs, ConnectionStringToDBType(cs), QString::fromUtf8(argv[2]), 80);
        for (int i = 0, runs = QByteArray(argv[3]).toInt(); i < runs; ++i)
            SearchSimilarFolders(settings);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", ExceptionMessage(e).toUtf8().constData());
        rc = 1;
    }
    TADOConnectionAutoDictionary::FreeGlobalInstance();
    return rc;
}
