// Opens a database from its connection string, runs one statement and prints
// the first field of its first row (or the rows it affected).
//   hm_db_peer <connection string> <statement>
#include "DBConnection.h"
#include "DBExceptions.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: hm_db_peer <connection string> <statement>\n");
        return 2;
    }
    try {
        auto connection = TDBConnection::Create(QString::fromUtf8(argv[1]));
        connection->Open();
        const QString sql = QString::fromUtf8(argv[2]);
        qint64 affected = -1;
        auto rows = connection->Execute(sql, {}, true, &affected);
        if (rows && rows->Active())
            std::printf("%s\n", rows->Eof() ? "" : rows->Field(0).toString().toUtf8().constData());
        else
            std::printf("%lld\n", static_cast<long long>(affected));
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toUtf8().constData());
        return 1;
    }
}
