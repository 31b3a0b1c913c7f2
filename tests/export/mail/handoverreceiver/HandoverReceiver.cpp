// Stands in for the GUI program's start in the hand-over tests: the
// standard switches with the mail library's handler installed. A log-on the
// command line asks for is written to the file HM_TEST_LOGON_RECORD instead
// of made.
#include "CommandLineParser.h"
#include "MapiMessage.h"

#include <QCoreApplication>
#include <QFile>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TCommandLineParser::SetParameters(QCoreApplication::arguments());
    TCommandLineParser::SupplyUser = [](const QString& pUser, const QString&) {
        QFile record(qEnvironmentVariable("HM_TEST_LOGON_RECORD"));
        if (record.open(QIODevice::Append))
            record.write(pUser.toUtf8() + "\n");
        return quint32(0);
    };
    TMapiMessage::RegisterCommandLineHandler();
    return TCommandLineParser::HandleStandardOptions() ? 0 : 3;
}
