// The automation members and the front end on a folder scanned into an
// embedded database, against the real program on a private bus.
#include "ProgramRun.h"
#include "ApplicationCall.h"
#include "ChildProcess.h"
#include "DriverParams.h"
#include "FileNames.h"
#include "FirebirdEmbedded.h"
#include "FormatSettings.h"
#include "InstanceHoldsFile.h"
#include "KOVXLSReadWrite.h"
#include "OfficeReaders.h"
#include "TestEnv.h"
#include "TestSessionBus.h"
#include "XlsxWorkbook.h"
#include "XlsxWorkbookReader.h"

#include <QRegularExpression>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QPrinterInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <pwd.h>
#include <unistd.h>

namespace {

// The scan's programs write what the tests read to standard output.
int RunTool(const QString& pProgram, const QStringList& pArguments, const QByteArray& pInput = QByteArray(),
            QString* pOutput = nullptr)
{
    return RunProgram(pProgram, pArguments, pInput, pOutput, 120000, true);
}

// Runs the front end with arguments that may hold any bytes (a name is
// written as FileNames decodes it); its exit code and what it printed.
int RunFrontEnd(const QStringList& pArguments, QString& pOutput)
{
    ChildProcess::TSpawnSpec spec;
    spec.Program = TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser");
    spec.Arguments = pArguments;
    spec.PipeOutput = true;
    ChildProcess::TSpawned child;
    if (ChildProcess::Spawn(spec, child) != 0)
        return -1;
    QByteArray output, errors;
    ChildProcess::DrainPipes(child.Output, -1, output, errors);
    ChildProcess::WaitHandle(child.Handle, -1);
    const std::optional<int> code = ChildProcess::HandleExitCode(child.Handle);
    ChildProcess::CloseHandle(child.Handle);
    pOutput = FileNames::Decode(output);
    return code.value_or(-1);
}

class ScannedRootBus : public ::testing::Test {
protected:
    // The folder that is scanned.
    virtual void MakeTree()
    {
        TestEnv::writeFile(fRoot + QStringLiteral("/a&b.txt"), QByteArray(1000, 'a'));
        TestEnv::writeFile(fRoot + QStringLiteral("/<lt> \"q\".txt"), QByteArray(2000, 'b'));
        TestEnv::writeFile(fRoot + QStringLiteral("/sub/one.txt"), QByteArray(3000, 'c'));
        TestEnv::writeFile(fRoot + QStringLiteral("/sub/deep/two.bin"), QByteArray(4000, 'd'));
        // A name that is no UTF-8.
        const QByteArray raw = QFile::encodeName(fRoot) + "/bad\xff.txt";
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "12345", 5), 5);
        ::close(fd);
    }

    void SetUp() override
    {
        fRoot = TestEnv::makeTempDir(QStringLiteral("scanned"));
        MakeTree();
        if (HasFatalFailure())
            return;

        const QString connection =
            DefaultFirebirdConnectionString(TestEnv::makeTempDir(QStringLiteral("db")));
        fConnection = connection;
        QString output;
        fScanDays.first = QDate::currentDate();
        ASSERT_EQ(RunTool(QStringLiteral(HM_BENCH_PROGRAM),
                             {QStringLiteral("scan"), fRoot, QStringLiteral("--db"), connection}, {},
                             &output),
                  0)
            << output.toStdString();
        fScanDays.second = QDate::currentDate();
        const QString program = TestEnv::binDir() + QStringLiteral("/Harrowmere");
        ASSERT_EQ(RunTool(program, {QStringLiteral("/CONNECTIONSTRING"), QStringLiteral("-")},
                             connection.toUtf8()),
                  0);
        ASSERT_EQ(RunTool(program, {QStringLiteral("-REGSERVER")}), 0);
        fOut = TestEnv::makeTempDir(QStringLiteral("reports"));
    }
    void TearDown() override
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        RunTool(TestEnv::binDir() + QStringLiteral("/Harrowmere"), {QStringLiteral("-UNREGSERVER")});
    }

    QDBusMessage Call(const QString& pMember, const QVariantList& pArguments = {})
    {
        return CallApplication(fBus.Address(), pMember, pArguments);
    }

    bool InstanceRuns() const
    {
        return fBus.Connection().interface()->isServiceRegistered(QStringLiteral("Harrowmere.Application"));
    }
    // Whether the client's instance has left the bus within a minute (it
    // closes its database first, slowly on a loaded machine).
    bool InstanceEnds() const
    {
        QDeadlineTimer deadline(60000);
        while (InstanceRuns() && !deadline.hasExpired())
            QThread::msleep(50);
        return !InstanceRuns();
    }
    // The outside client (Debian's python with its D-Bus module) in a mode.
    void StartClient(QProcess& pClient, const QString& pMode) const
    {
        pClient.start(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral(HM_TREE_WALK_CLIENT), pMode, fBus.Address(), fRoot,
                       fOut + QStringLiteral("/filtered.xml")});
    }

    TTestSessionBus fBus;
    QString fRoot;
    QString fOut;
    QString fConnection;
    // The days before and after the scan: the same unless a midnight
    // passed while it ran (the cases may run on a later day).
    std::pair<QDate, QDate> fScanDays;
};

// Whether an ISO date lies between two days.
bool DayWithin(const QString& pDay, const std::pair<QDate, QDate>& pDays)
{
    const QDate day = QDate::fromString(pDay, Qt::ISODate);
    return day.isValid() && day >= pDays.first && day <= pDays.second;
}

// The same root scanned again ten days later (the scanning program's clock
// moved forward), a file grown and one deleted in between.
class GrowthBus : public ScannedRootBus {
protected:
    void SetUp() override
    {
        ScannedRootBus::SetUp();
        if (HasFatalFailure())
            return;
        fBefore = Du();
        TestEnv::writeFile(fRoot + QStringLiteral("/sub/one.txt"), QByteArray(9000, 'c'));
        ASSERT_TRUE(QFile::remove(fRoot + QStringLiteral("/a&b.txt")));
        qputenv("HARROWMERE_CLOCK_OFFSET_DAYS", "10");
        QString output;
        fLaterScanDays.first = QDate::currentDate().addDays(10);
        const int code = RunTool(QStringLiteral(HM_BENCH_PROGRAM),
                                    {QStringLiteral("scan"), fRoot, QStringLiteral("--db"), fConnection,
                                     QStringLiteral("--again")},
                                    {}, &output);
        fLaterScanDays.second = QDate::currentDate().addDays(10);
        qunsetenv("HARROWMERE_CLOCK_OFFSET_DAYS");
        ASSERT_EQ(code, 0) << output.toStdString();
        fAfter = Du();
    }
    // What `du -sb` counts for the files.
    qint64 Du() const
    {
        qint64 sum = 0;
        QDirIterator it(fRoot, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            sum += QFileInfo(it.next()).size();
        return sum;
    }
    qint64 fBefore = 0;
    qint64 fAfter = 0;
    // The days the later scan's clock showed before and after it.
    std::pair<QDate, QDate> fLaterScanDays;
};

TEST_F(ScannedRootBus, MembersShowTheRootAndWriteItsReports)
{
    const QString root = fRoot + QLatin1Char('/');
    const struct {
        const char* Member;
        QVariantList Arguments;
        QString Error;
        QVariant Result;
    } cases[] = {
        {"SetVisible", {false}, {}, {}},
        {"RootCount", {}, {}, 1},
        {"GetRootID", {root}, {}, 0},
        {"GetRootID", {QStringLiteral("/no/such/root/")}, QStringLiteral("Harrowmere.Error.Code87"), {}},
        {"RootPaths", {1}, QStringLiteral("Harrowmere.Error.Code0"), {}},
        {"GetRootProperty", {0, QStringLiteral("ScanUser")}, QStringLiteral("Harrowmere.Error.Code87"), {}},
        {"SetRootDirectory", {fRoot + QStringLiteral("/sub/deep")}, {}, {}},
        {"RootDirectory", {}, {}, fRoot + QStringLiteral("/sub/deep")},
        {"TextExport", {fOut + QStringLiteral("/deep.txt"), true, true, true, false}, {}, {}},
        {"SetRootDirectory", {fRoot + QStringLiteral("/sub")}, {}, {}},
        {"ExportAllFiles", {fOut + QStringLiteral("/files.txt"), false}, {}, {}},
        {"ExportAllFiles",
         {fOut + QStringLiteral("/missing/files.txt"), false},
         QStringLiteral("Harrowmere.Error.Code3"),
         {}},
        {"SetRootDirectory", {fRoot}, {}, {}},
        {"RootDirectory", {}, {}, root},
        {"ExpandToLevel", {2}, {}, {}},
        {"ExpandToSize", {0}, {}, {}},
        {"XMLExport", {fOut + QStringLiteral("/r.xml")}, {}, {}},
        {"HTMLExport", {fOut + QStringLiteral("/r.html"), false, true, true, QString()}, {}, {}},
        {"TextExport", {fOut + QStringLiteral("/r.txt"), true, true, true, false}, {}, {}},
        {"CSVExport", {fOut + QStringLiteral("/r.csv"), true, true, true, false}, {}, {}},
        // The date goes into the file name before the extension while asked.
        {"SetIncludeDate", {true}, {}, {}},
        {"CSVExport", {fOut + QStringLiteral("/dated.csv"), true, true, true, false}, {}, {}},
        {"SetIncludeDate", {false}, {}, {}},
        {"XMLExport",
         {fOut + QStringLiteral("/missing/r.xml")},
         QStringLiteral("Harrowmere.Error.Code0"),
         {}},
        {"RemoveRootFromDatabase",
         {QStringLiteral("/no/such/root")},
         QStringLiteral("Harrowmere.Error.Code87"),
         {}},
        {"RootCount", {}, {}, 1},
        {"RemoveRootFromDatabase", {fRoot}, {}, {}},
        {"RootCount", {}, {}, 0},
        {"RootDirectory", {}, {}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Member);
        const QDBusMessage reply = Call(QString::fromUtf8(c.Member), c.Arguments);
        if (!c.Error.isEmpty()) {
            EXPECT_EQ(reply.errorName(), c.Error) << reply.errorMessage().toStdString();
            continue;
        }
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (c.Result.isValid()) {
            EXPECT_EQ(reply.arguments().value(0), c.Result);
        }
    }
    EXPECT_FALSE(QFileInfo::exists(fOut + QStringLiteral("/missing")));
    const QStringList dated = QDir(fOut).entryList({QStringLiteral("dated*")}, QDir::Files);
    ASSERT_EQ(dated.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dated_\\d\\d-\\d\\d-\\d\\d_\\d{4}\\.csv$"))
                    .match(dated.first())
                    .hasMatch())
        << dated.first().toStdString();

    // The report's totals are the bytes, files and folders written above.
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(TestEnv::readFile(fOut + QStringLiteral("/r.xml"))));
    const QDomElement totals = xml.documentElement()
                                   .firstChildElement(QStringLiteral("Folder"))
                                   .firstChildElement(QStringLiteral("SizeData"));
    EXPECT_EQ(totals.attribute(QStringLiteral("Size")), QStringLiteral("10005"));
    EXPECT_EQ(totals.attribute(QStringLiteral("Files")), QStringLiteral("5"));
    EXPECT_EQ(totals.attribute(QStringLiteral("Folders")), QStringLiteral("2"));
    EXPECT_EQ(TestEnv::readFile(fOut + QStringLiteral("/files.txt")),
              QFile::encodeName(fRoot + QStringLiteral("/sub/deep/two.bin\n") + fRoot +
                                QStringLiteral("/sub/one.txt\n")));
    // A folder below the root is what the window selects and reports.
    const QString deep = QString::fromUtf8(TestEnv::readFile(fOut + QStringLiteral("/deep.txt")));
    EXPECT_TRUE(deep.contains(QStringLiteral("deep")) && !deep.contains(QStringLiteral("/sub/one")))
        << deep.toStdString();
    for (const char* report : {"/r.html", "/r.txt", "/r.csv"}) {
        const QString text = QString::fromUtf8(TestEnv::readFile(fOut + QString::fromUtf8(report)));
        EXPECT_TRUE(text.contains(fRoot + QStringLiteral("/sub/deep"))) << report;
    }
}

// The value of a member's first result.
QVariant ValueOf(const QDBusMessage& pReply)
{
    const QVariant value = pReply.arguments().value(0);
    return value.canConvert<QDBusVariant>() ? qvariant_cast<QDBusVariant>(value).variant() : value;
}

// A connection string that names no usable database is refused and the
// window keeps its database and its shown root: an empty one too, which
// once answered success and left the window without a database, after which
// the next refused string ended the program.
TEST_F(ScannedRootBus, UnusableConnectionStringsAreRefusedAndChangeNothing)
{
    QString missingFile = fConnection;
    missingFile.replace(QRegularExpression(QStringLiteral("[^;=\"]*\\.fdb")), QStringLiteral("/no/such/x.fdb"));
    ASSERT_NE(missingFile, fConnection);
    const struct {
        QString Value;
        const char* Error;
    } cases[] = {
        {QString(), "Harrowmere.Error.Code87"},
        {QStringLiteral("  "), "Harrowmere.Error.Code87"},
        {QStringLiteral("-1"), "Harrowmere.Error.Code0"},
        {QStringLiteral("Provider=Nothing;Data Source=x"), "Harrowmere.Error.Code0"},
        {QStringLiteral("Provider=MSDASQL.1;Extended Properties=\"Driver={No Such Driver}\""),
         "Harrowmere.Error.Code0"},
        {missingFile, "Harrowmere.Error.Code0"},
        {QString(), "Harrowmere.Error.Code87"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value.toStdString());
        const QDBusMessage shown = Call(QStringLiteral("SetRootDirectory"), {fRoot});
        ASSERT_EQ(shown.type(), QDBusMessage::ReplyMessage) << shown.errorMessage().toStdString();
        const QDBusMessage reply = Call(QStringLiteral("SetConnectionString"), {c.Value});
        EXPECT_EQ(reply.errorName(), QString::fromUtf8(c.Error)) << reply.errorMessage().toStdString();
        ASSERT_TRUE(InstanceRuns());
        EXPECT_EQ(ValueOf(Call(QStringLiteral("ConnectionString"))).toString(), fConnection);
        EXPECT_EQ(ValueOf(Call(QStringLiteral("RootDirectory"))).toString(), fRoot + QLatin1Char('/'));
    }
    EXPECT_EQ(ValueOf(Call(QStringLiteral("RootCount"))).toInt(), 1);
}

// The captions of a report's column header row: the row that names the
// whole path's column.
QStringList HeaderRow(const QList<QStringList>& pRows)
{
    for (const QStringList& row : pRows)
        if (row.contains(QStringLiteral("Full Path")))
            return row;
    return {};
}

QStringList CsvHeader(const QString& pFile)
{
    QList<QStringList> rows;
    for (const QString& line : QString::fromUtf8(TestEnv::readFile(pFile)).split(QStringLiteral("\r\n"))) {
        QStringList cells = line.split(QRegularExpression(QStringLiteral("[;,\t]")));
        for (QString& cell : cells)
            cell = cell.trimmed().remove(u'"');
        rows << cells;
    }
    return HeaderRow(rows);
}

QStringList WorkbookHeader(const QString& pFile)
{
    QString error;
    const auto book = TKOVXLSReadWrite::CreateForFile(pFile, QStringLiteral("test"), error);
    if (!book || book->Workbook().Sheets.empty())
        return {QStringLiteral("unreadable: ") + error};
    QList<QStringList> rows;
    for (const auto& [row, cells] : book->Workbook().Sheets.front()->Rows) {
        QStringList texts;
        for (const auto& [column, cell] : cells)
            texts << cell.Text;
        rows << texts;
    }
    return HeaderRow(rows);
}

// What a client asks of a report reaches its writer: the header and the
// units of the text, CSV and HTML reports, and the columns chosen for the
// CSV and Excel reports.
TEST_F(ScannedRootBus, ReportsFollowTheHeaderUnitAndColumnsTheClientChose)
{
    for (const auto& [member, arguments] :
         QList<QPair<QString, QVariantList>>{{QStringLiteral("SetVisible"), {false}},
                                             {QStringLiteral("SetSizeUnit"), {QStringLiteral("KB")}},
                                             {QStringLiteral("SetRootDirectory"), {fRoot}}}) {
        const QDBusMessage reply = Call(member, arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    for (const QString& member :
         {QStringLiteral("TextExport"), QStringLiteral("CSVExport"), QStringLiteral("HTMLExport")}) {
        for (const bool asked : {false, true}) {
            SCOPED_TRACE(
                (member + (asked ? QStringLiteral(" with") : QStringLiteral(" without"))).toStdString());
            const QString file = fOut + QLatin1Char('/') + member + QString::number(asked) +
                                 (member == QStringLiteral("HTMLExport")  ? QStringLiteral(".html")
                                  : member == QStringLiteral("CSVExport") ? QStringLiteral(".csv")
                                                                          : QStringLiteral(".txt"));
            const QVariant last =
                member == QStringLiteral("HTMLExport") ? QVariant(QString()) : QVariant(false);
            const QDBusMessage reply = Call(member, {file, true, asked, asked, last});
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            // The HTML document's title names the report either way.
            QString text = QString::fromUtf8(TestEnv::readFile(file));
            text = text.mid(text.indexOf(QStringLiteral("<BODY")));
            EXPECT_EQ(text.contains(QStringLiteral(" Report, ")), asked) << text.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral(" KB")), asked) << text.toStdString();
        }
    }

    // Size hidden and Extension shown on the CSV (4) and Excel (1) media;
    // the text medium (0) keeps its columns.
    for (const int medium : {4, 1}) {
        EXPECT_EQ(ValueOf(Call(QStringLiteral("ColumnVisible"), {medium, 2})), QVariant(true)) << medium;
        EXPECT_EQ(ValueOf(Call(QStringLiteral("ColumnVisible"), {medium, 15})), QVariant(false)) << medium;
        for (const auto& [column, visible] : {QPair<int, bool>{2, false}, QPair<int, bool>{15, true}}) {
            ASSERT_EQ(Call(QStringLiteral("SetColumnVisible"), {medium, column, visible}).type(),
                      QDBusMessage::ReplyMessage);
            EXPECT_EQ(ValueOf(Call(QStringLiteral("ColumnVisible"), {medium, column})), QVariant(visible));
        }
    }
    const QString csv = fOut + QStringLiteral("/columns.csv");
    const QString text = fOut + QStringLiteral("/columns.txt");
    const QString book = fOut + QStringLiteral("/columns.xlsx");
    ASSERT_EQ(Call(QStringLiteral("CSVExport"), {csv, true, true, true, false}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("TextExport"), {text, true, true, true, false}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("ExcelExport"), {book, QStringLiteral("Columns"), true, true, true, false})
                  .type(),
              QDBusMessage::ReplyMessage);
    for (const QStringList& header : {CsvHeader(csv), WorkbookHeader(book)}) {
        EXPECT_FALSE(header.contains(QStringLiteral("Size"))) << header.join(u'|').toStdString();
        EXPECT_TRUE(header.contains(QStringLiteral("Extension"))) << header.join(u'|').toStdString();
    }
    const QStringList kept = CsvHeader(text);
    EXPECT_TRUE(kept.contains(QStringLiteral("Size"))) << kept.join(u'|').toStdString();
    EXPECT_FALSE(kept.contains(QStringLiteral("Extension"))) << kept.join(u'|').toStdString();
}

TEST_F(GrowthBus, GrowthValuesAndTheHistoryIntervalAnswer)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("SetSizeUnit"), {QStringLiteral("Byte")}).type(),
              QDBusMessage::ReplyMessage);
    const int top = ValueOf(Call(QStringLiteral("RootFolderID"))).toInt();
    ASSERT_GT(top, 0);
    const int growth = 33; // the size change's information type
    EXPECT_EQ(ValueOf(Call(QStringLiteral("GetFolderInformation"), {top, growth, true})).toDouble(),
              double(fAfter - fBefore));
    EXPECT_EQ(ValueOf(Call(QStringLiteral("GetFolderInformationByPath"), {fRoot + "/sub", growth, true}))
                  .toDouble(),
              6000.0);

    // The interval runs from the first scan's day to the last's.
    const QString today = ValueOf(Call(QStringLiteral("HistoryIntervalBegin"))).toString();
    const QString later = ValueOf(Call(QStringLiteral("HistoryIntervalEnd"))).toString();
    EXPECT_TRUE(DayWithin(today, fScanDays)) << today.toStdString();
    EXPECT_TRUE(DayWithin(later, fLaterScanDays)) << later.toStdString();
    // An empty interval: no growth any more.
    ASSERT_EQ(Call(QStringLiteral("SetHistoryIntervalBegin"), {later}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(QStringLiteral("HistoryIntervalBegin"))).toString(), later);
    EXPECT_EQ(ValueOf(Call(QStringLiteral("GetFolderInformation"), {top, growth, true})).toDouble(), 0.0);
    // Back to the first day, and a date that is none.
    ASSERT_EQ(Call(QStringLiteral("SetHistoryIntervalBegin"), {today}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(QStringLiteral("GetFolderInformation"), {top, growth, true})).toDouble(),
              double(fAfter - fBefore));
    EXPECT_EQ(Call(QStringLiteral("SetHistoryIntervalEnd"), {QStringLiteral("2020-13-45")}).errorName(),
              QStringLiteral("Harrowmere.Error.Code87"));
    EXPECT_EQ(ValueOf(Call(QStringLiteral("HistoryIntervalEnd"))).toString(), later);

    // The Details list's flat mode, as the option stands.
    for (const bool flat : {true, false}) {
        ASSERT_EQ(Call(QStringLiteral("SetDetailsShowFilesOfAllSubfolders"), {flat}).type(),
                  QDBusMessage::ReplyMessage);
        EXPECT_EQ(ValueOf(Call(QStringLiteral("DetailsShowFilesOfAllSubfolders"))).toBool(), flat);
    }
}

TEST_F(ScannedRootBus, AClientWalksTheTreeByIdsAndReadsItsValues)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("SetSizeUnit"), {QStringLiteral("Byte")}).type(),
              QDBusMessage::ReplyMessage);
    const int top = ValueOf(Call(QStringLiteral("RootFolderID"))).toInt();
    ASSERT_GT(top, 0);
    EXPECT_EQ(top % 2, 0);
    // Folder paths and their sizes in bytes, walked depth first.
    QMap<QString, double> sizes;
    std::function<void(int)> walk = [&](int id) {
        for (int child = ValueOf(Call(QStringLiteral("FirstChildID"), {id})).toInt(); child != 0;
             child = ValueOf(Call(QStringLiteral("NextSiblingID"), {child})).toInt()) {
            if (!ValueOf(Call(QStringLiteral("IsFolder"), {child})).toBool())
                continue;
            const QString path =
                ValueOf(Call(QStringLiteral("GetFolderInformation"), {child, 1, false})).toString();
            sizes[path] = ValueOf(Call(QStringLiteral("GetFolderInformation"), {child, 2, true})).toDouble();
            walk(child);
        }
    };
    sizes[fRoot] = ValueOf(Call(QStringLiteral("GetFolderInformation"), {top, 2, true})).toDouble();
    walk(top);
    EXPECT_EQ(sizes.value(fRoot), 10005.0);
    EXPECT_EQ(sizes.value(fRoot + QStringLiteral("/sub")), 7000.0);
    EXPECT_EQ(sizes.value(fRoot + QStringLiteral("/sub/deep")), 4000.0);

    const int deep =
        ValueOf(Call(QStringLiteral("GetIdByPath"), {fRoot + QStringLiteral("/sub/deep")})).toInt();
    EXPECT_EQ(ValueOf(Call(QStringLiteral("GetFolderInformation"), {deep, 7, true})).toDouble(), 1.0);
    // Percent of the parent (its allocated space, as the options say), as a number of percent.
    EXPECT_NEAR(ValueOf(Call(QStringLiteral("GetFolderInformation"), {deep, 4, true})).toDouble(), 50.0,
                0.01);
    const struct {
        int Id;
        const char* Error;
    } invalid[] = {{0, "Harrowmere.Error.Code87"}, {1000002, "Harrowmere.Error.Code87"}};
    for (const auto& c : invalid) {
        EXPECT_EQ(Call(QStringLiteral("FirstChildID"), {c.Id}).errorName(), QString::fromUtf8(c.Error))
            << c.Id;
        EXPECT_EQ(Call(QStringLiteral("GetFolderInformation"), {c.Id, 2, true}).errorName(),
                  QString::fromUtf8(c.Error));
    }
    EXPECT_EQ(ValueOf(Call(QStringLiteral("FirstChildID"), {3})).toInt(), 0);
    // A state after the scan is the current one; bad dates fail.
    const struct {
        const char* TimeStamp;
        const char* Error;
        double Size;
    } history[] = {{"", "", 4000}, {"2999-12-31", "", 4000}, {"2020-13-45", "Harrowmere.Error.Code87", 0}};
    for (const auto& c : history) {
        const QDBusMessage reply = Call(QStringLiteral("GetHistoricalFolderInformation"),
                                        {deep, 2, true, QString::fromUtf8(c.TimeStamp)});
        EXPECT_EQ(reply.errorName(), QString::fromUtf8(c.Error)) << c.TimeStamp;
        if (!*c.Error) {
            EXPECT_EQ(ValueOf(reply).toDouble(), c.Size) << c.TimeStamp;
        }
    }
    // The caption as the tree shows it, with the value.
    const QString caption = ValueOf(Call(QStringLiteral("GetCaption"), {deep})).toString();
    EXPECT_TRUE(caption.endsWith(QStringLiteral("deep")) && caption.contains(QLatin1Char('4')))
        << caption.toStdString();

    // Every file falls into one class of each distribution (sizes as the view type says).
    ASSERT_EQ(Call(QStringLiteral("SetSortType"), {2}).type(), QDBusMessage::ReplyMessage);
    for (const char* member : {"GetFileAgesValue", "GetSizeDistributionValue"}) {
        const QString count = QString::fromUtf8(member).startsWith(QStringLiteral("GetFile"))
                                  ? QStringLiteral("FileAgesCount")
                                  : QStringLiteral("SizeDistributionCount");
        const int classes = ValueOf(Call(count)).toInt();
        ASSERT_GT(classes, 0) << member;
        double size = 0;
        int files = 0;
        for (int i = 0; i < classes; ++i) {
            const QDBusMessage reply = Call(QString::fromUtf8(member), {top, i});
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            size += ValueOf(reply).toDouble();
            files += qvariant_cast<QDBusVariant>(reply.arguments().value(1)).variant().toInt();
        }
        EXPECT_EQ(size, 10005.0) << member;
        EXPECT_EQ(files, 5) << member;
        EXPECT_EQ(Call(QString::fromUtf8(member), {top, classes}).errorName(),
                  QStringLiteral("Harrowmere.Error.Code87"));
        EXPECT_EQ(Call(QString::fromUtf8(member), {0, 0}).errorName(),
                  QStringLiteral("Harrowmere.Error.Code87"));
    }

    // Every root leaves the tree, and its IDs with it; the database keeps it.
    ASSERT_EQ(Call(QStringLiteral("FlushAllRootDirectories")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(Call(QStringLiteral("RootFolderID"))).toInt(), 0);
    EXPECT_EQ(ValueOf(Call(QStringLiteral("RootDirectory"))).toString(), QString());
    EXPECT_EQ(Call(QStringLiteral("GetCaption"), {deep}).errorName(),
              QStringLiteral("Harrowmere.Error.Code0"));
    EXPECT_EQ(ValueOf(Call(QStringLiteral("RootCount"))).toInt(), 1);
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Call(QStringLiteral("IsFolder"), {deep}).errorName(),
              QStringLiteral("Harrowmere.Error.Code87"));
}

TEST_F(ScannedRootBus, AClientChecksFoldersByIdAndReadsTheirAncestorsMixed)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    const int top = ValueOf(Call(QStringLiteral("RootFolderID"))).toInt();
    const int sub = ValueOf(Call(QStringLiteral("GetIdByPath"), {fRoot + QStringLiteral("/sub")})).toInt();
    const int deep =
        ValueOf(Call(QStringLiteral("GetIdByPath"), {fRoot + QStringLiteral("/sub/deep")})).toInt();
    ASSERT_GT(top, 0);
    ASSERT_GT(sub, 0);
    ASSERT_GT(deep, 0);
    const auto set = [&](int id, bool state) {
        const QDBusMessage reply = Call(QStringLiteral("SetCheckState"), {id, state});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    };
    const auto states = [&] {
        QList<int> all;
        for (int id : {top, sub, deep})
            all << ValueOf(Call(QStringLiteral("GetCheckState"), {id})).toInt();
        return all;
    };
    // Unchecked 3, checked 2, mixed 4.
    EXPECT_EQ(states(), QList<int>({3, 3, 3}));
    set(deep, true);
    EXPECT_EQ(states(), QList<int>({4, 4, 2}));
    set(top, true);
    EXPECT_EQ(states(), QList<int>({2, 2, 2}));
    // Unchecking below a checked folder leaves the rest checked.
    set(deep, false);
    EXPECT_EQ(states(), QList<int>({4, 4, 3}));
    set(top, false);
    EXPECT_EQ(states(), QList<int>({3, 3, 3}));
    // No element: 1; an ID naming nothing fails.
    EXPECT_EQ(ValueOf(Call(QStringLiteral("GetCheckState"), {0})).toInt(), 1);
    EXPECT_EQ(ValueOf(Call(QStringLiteral("GetCheckState"), {1000001})).toInt(), 1);
    EXPECT_EQ(Call(QStringLiteral("GetCheckState"), {1000002}).errorName(),
              QStringLiteral("Harrowmere.Error.Code87"));
    EXPECT_EQ(Call(QStringLiteral("SetCheckState"), {1000002, true}).errorName(),
              QStringLiteral("Harrowmere.Error.Code87"));
}

TEST_F(ScannedRootBus, WorkbookPdfPrintAndChartsCheckTheirInputBeforeWriting)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    const QString workbook = fOut + QStringLiteral("/report.xlsx");
    TestEnv::writeFile(workbook, "old");
    const QString missing = fOut + QStringLiteral("/missing");
    const struct {
        const char* Member;
        QVariantList Arguments;
        const char* Error; // empty: success
    } cases[] = {
        {"ExcelExport",
         {fOut + QStringLiteral("/tree.xlsx"), QStringLiteral("Tree"), true, true, true, false},
         ""},
        // No path: the workbook of the last Excel export again.
        {"ExcelExport", {QString(), QStringLiteral("Again"), true, true, true, false}, ""},
        {"ExcelExport",
         {missing + QStringLiteral("/t.xlsx"), QString(), true, true, true, false},
         "Harrowmere.Error.Code3"},
        // Names and views are checked before the old workbook is touched.
        {"ExcelReport", {workbook, QStringLiteral("scantree;piechrat"), true}, "Harrowmere.Error.Code87"},
        {"ExcelReport", {workbook, QStringLiteral(";"), true}, "Harrowmere.Error.Code87"},
        {"ExcelReport",
         {missing + QStringLiteral("/r.xlsx"), QStringLiteral("scantree"), true},
         "Harrowmere.Error.Code3"},
        {"PDFExport", {fOut + QStringLiteral("/r.pdf"), true, true, true}, ""},
        {"PDFExport", {missing + QStringLiteral("/r.pdf"), true, true, true}, "Harrowmere.Error.Code3"},
        {"PDFExport", {QString(), true, true, true}, "Harrowmere.Error.Code87"},
        {"ChartExport",
         {fOut + QStringLiteral("/c.png"), QStringLiteral("piechrat")},
         "Harrowmere.Error.Code87"},
        {"ChartExport",
         {fOut + QStringLiteral("/c.png"), QStringLiteral("detailslist")},
         "Harrowmere.Error.Code87"},
        {"ChartExport",
         {fOut + QStringLiteral("/c.png"), QStringLiteral("barchart;pie")},
         "Harrowmere.Error.Code87"},
        {"ChartExportEx",
         {fOut + QStringLiteral("/c.txt"), QStringLiteral("pie"), 200, 100},
         "Harrowmere.Error.Code123"},
        {"ExcelReport", {workbook, QStringLiteral("ScanTree"), true}, ""},
        // A list's sheet is named by its plain title.
        {"ExcelReport", {workbook, QStringLiteral("scantree;piechart;userslist"), true}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Member) + " " + c.Arguments.value(1).toString().toStdString());
        const QDBusMessage reply = Call(QString::fromUtf8(c.Member), c.Arguments);
        if (*c.Error) {
            EXPECT_EQ(reply.errorName(), QString::fromUtf8(c.Error)) << reply.errorMessage().toStdString();
        }
        else
            EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // A refused report leaves the old workbook as it was until the last case replaces it.
        if (QString::fromUtf8(c.Member) == QStringLiteral("ExcelReport") && *c.Error) {
            EXPECT_EQ(TestEnv::readFile(workbook), QByteArray("old"));
        }
    }
    EXPECT_TRUE(TestEnv::readFile(workbook).startsWith("PK"));
    TXlsxWorkbook book;
    QString error;
    ASSERT_TRUE(TXlsxWorkbookReader::Read(workbook, book, error)) << error.toStdString();
    QStringList sheets;
    for (const auto& sheet : book.Sheets)
        sheets << sheet->Name;
    EXPECT_TRUE(sheets.contains(QStringLiteral("Users list"))) << sheets.join(u',').toStdString();
    EXPECT_TRUE(sheets.contains(QStringLiteral("Directory tree"))) << sheets.join(u',').toStdString();
    EXPECT_TRUE(TestEnv::readFile(fOut + QStringLiteral("/tree.xlsx")).startsWith("PK"));
    EXPECT_TRUE(TestEnv::readFile(fOut + QStringLiteral("/r.pdf")).startsWith("%PDF"));
    EXPECT_FALSE(QFileInfo::exists(missing));
    // Nothing but the three reports: no partial workbook, no chart image.
    QStringList written = QDir(fOut).entryList(QDir::Files | QDir::Hidden);
    written.sort();
    EXPECT_EQ(written, QStringList({QStringLiteral("r.pdf"), QStringLiteral("report.xlsx"),
                                    QStringLiteral("tree.xlsx")}));

    // A folder that cannot be written gets no file (root writes anywhere).
    if (::geteuid() != 0) {
        const QString locked = TestEnv::makeTempDir(QStringLiteral("locked"));
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(Call(QStringLiteral("ExcelExport"),
                       {locked + QStringLiteral("/t.xlsx"), QString(), true, true, true, false})
                      .errorName(),
                  QStringLiteral("Harrowmere.Error.Code0"));
        EXPECT_EQ(Call(QStringLiteral("PDFExport"), {locked + QStringLiteral("/r.pdf"), true, true, true})
                      .errorName(),
                  QStringLiteral("Harrowmere.Error.Code0"));
        EXPECT_TRUE(QDir(locked).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Without a default printer the report is not printed, and says why.
    if (QPrinterInfo::defaultPrinterName().isEmpty()) {
        const QDBusMessage printed = Call(QStringLiteral("Print"), {false, true, true});
        EXPECT_EQ(printed.errorName(), QStringLiteral("Harrowmere.Error.Code0"));
        EXPECT_EQ(printed.errorMessage(), QStringLiteral("There is no default printer currently selected."));
    }
}

// The charts of the window as files: images of each type at the asked size,
// text of the charts that have one, workbook sheets and report pictures.
TEST_F(ScannedRootBus, ChartsAreWrittenAsImagesTextSheetsAndReportPictures)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    const auto succeeds = [this](const char* pMember, const QVariantList& pArguments) {
        const QDBusMessage reply = Call(QString::fromUtf8(pMember), pArguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage)
            << pMember << ": " << reply.errorName().toStdString() << " " << reply.errorMessage().toStdString();
    };
    // The history from ten days before the scan to the day after it. The
    // interval begins on the scan's day until it is set.
    const QString scanDay = ValueOf(Call(QStringLiteral("HistoryIntervalBegin"))).toString();
    ASSERT_TRUE(DayWithin(scanDay, fScanDays)) << scanDay.toStdString();
    const QDate today = QDate::fromString(scanDay, Qt::ISODate);
    succeeds("SetHistoryIntervalBegin", {today.addDays(-10).toString(Qt::ISODate)});
    succeeds("SetHistoryIntervalEnd", {today.addDays(1).toString(Qt::ISODate)});
    const struct {
        const char* Chart;
        const char* File;
        int Width, Height;
        QByteArray Format;
        QSize Size;
    } images[] = {
        {"piechart", "pie.png", 320, 240, "png", {320, 240}},
        {"PIE", "pie.jpg", 300, 200, "jpeg", {300, 200}},
        {"barchart", "bar.bmp", 200, 300, "bmp", {200, 300}},
        {"sizeoffileschart", "sizes.gif", 250, 150, "gif", {250, 150}},
        {"ageoffileschart", "ages.png", 400, 100, "png", {400, 100}},
        {"historychart", "history.png", 500, 300, "png", {500, 300}},
        {"extensionspiechart", "extensions.png", 300, 300, "png", {300, 300}},
        {"usersbarchart", "users.jpeg", 300, 100, "jpeg", {300, 100}},
        // Without a size: the chart's own.
        {"piechart", "own.png", -1, -1, "png", {800, 800}},
    };
    for (const auto& c : images) {
        SCOPED_TRACE(c.File);
        const QString file = fOut + QLatin1Char('/') + QString::fromUtf8(c.File);
        if (c.Width < 0)
            succeeds("ChartExport", {file, QString::fromUtf8(c.Chart)});
        else
            succeeds("ChartExportEx", {file, QString::fromUtf8(c.Chart), c.Width, c.Height});
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), c.Format);
        EXPECT_EQ(reader.read().size(), c.Size) << reader.errorString().toStdString();
    }

    // Text: the distributions and the history, read back by a CSV reader.
    for (const char* chart : {"historychart", "sizeoffileschart"}) {
        SCOPED_TRACE(chart);
        const QString file = fOut + QLatin1Char('/') + QString::fromUtf8(chart) + QStringLiteral(".csv");
        succeeds("ChartExport", {file, QString::fromUtf8(chart)});
        QString error;
        // The CSV medium's separator: the locale's list separator, as the program reads it.
        const QList<QStringList> rows = PythonReaders::CsvRows(file, QString(FormatSettings().ListSeparator), &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_GE(rows.size(), 2) << TestEnv::readFile(file).toStdString();
        if (QByteArray(chart) == "historychart") {
            // A point about every day, none before the scan, the scan's total
            // on its day; then the period's last day, after the scan: the
            // line continued, drawn whatever the time of day the scan ran.
            EXPECT_TRUE(rows.contains(QStringList({QStringLiteral("Date"), QStringLiteral("Allocated")})) ||
                        rows.contains(QStringList({QStringLiteral("Date"), QStringLiteral("Size")})))
                << TestEnv::readFile(file).toStdString();
            ASSERT_GE(rows.size(), 3);
            EXPECT_EQ(rows.last().value(0), today.addDays(1).toString(Qt::ISODate));
            const QStringList& scanned = rows[rows.size() - 2];
            EXPECT_EQ(scanned.value(0), today.toString(Qt::ISODate));
            EXPECT_GT(scanned.value(1).toDouble(), 0);
            const auto before = std::find_if(rows.begin(), rows.end(), [&](const QStringList& pRow) {
                return pRow.value(0) == today.addDays(-5).toString(Qt::ISODate);
            });
            ASSERT_NE(before, rows.end());
            EXPECT_EQ(before->value(1).toDouble(), 0);
        }
    }
    const QDBusMessage pieText = Call(QStringLiteral("ChartExport"), {fOut + QStringLiteral("/pie.csv"), QStringLiteral("piechart")});
    EXPECT_EQ(pieText.errorName(), QStringLiteral("Harrowmere.Error.Code123"));
    EXPECT_FALSE(QFileInfo::exists(fOut + QStringLiteral("/pie.csv")));

    // A folder that refuses the file: the member fails naming it and leaves nothing.
    const QString locked = ::geteuid() == 0 ? QStringLiteral("/proc") : TestEnv::makeTempDir(QStringLiteral("locked"));
    if (::geteuid() != 0)
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    const QString refused = locked + QStringLiteral("/pie.png");
    const QDBusMessage failed = Call(QStringLiteral("ChartExport"), {refused, QStringLiteral("piechart")});
    EXPECT_EQ(failed.errorName(), QStringLiteral("Harrowmere.Error.Code0"));
    EXPECT_TRUE(failed.errorMessage().contains(refused)) << failed.errorMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(refused));
    for (const auto& [member, arguments] : {
             std::pair<const char*, QVariantList>{"ExcelReport", {locked + QStringLiteral("/r.xlsx"), QStringLiteral("piechart;scantree"), true}},
             {"HTMLExport", {locked + QStringLiteral("/r.html"), false, true, true, QStringLiteral("piechart")}}}) {
        const QDBusMessage reply = Call(QString::fromUtf8(member), arguments);
        EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code0")) << member;
        EXPECT_TRUE(reply.errorMessage().contains(locked + QStringLiteral("/r"))) << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(QDir(locked).entryList({QStringLiteral("r*"), QStringLiteral(".r*")}, QDir::Files | QDir::Hidden).isEmpty());
    if (::geteuid() != 0)
        QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A workbook: a sheet per chart with its picture, the tree's sheet between, in the order named.
    const QString workbook = fOut + QStringLiteral("/charts.xlsx");
    succeeds("ExcelReport", {workbook, QStringLiteral("piechart;scantree;historychart;barchart"), true});
    QString error;
    const QJsonArray sheets = OfficeReaders::XlsxSheetImages(workbook, &error);
    ASSERT_EQ(sheets.size(), 4) << error.toStdString();
    const char* names[] = {"Folders pie chart", "Directory tree", "History chart", "Folders bar chart"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        const QJsonObject sheet = sheets[i].toObject();
        EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8(names[i]));
        const QJsonArray pictures = sheet["images"].toArray();
        if (i == 1) {
            EXPECT_TRUE(pictures.isEmpty());
            EXPECT_GT(sheet["cells"].toInt(), 5);
            continue;
        }
        ASSERT_EQ(pictures.size(), 1);
        EXPECT_EQ(pictures[0]["col"].toInt(), 0);
        EXPECT_EQ(pictures[0]["row"].toInt(), 0);
        EXPECT_EQ(OfficeReaders::PictureFormatAndSize(pictures[0]).first, QByteArray("jpeg"));
    }

    // A report with its charts: each picture beside it and shown by it.
    const QString report = fOut + QStringLiteral("/report.html");
    succeeds("HTMLExport", {report, false, true, true, QStringLiteral("barchart;piechart")});
    const QJsonObject document = OfficeReaders::HtmlDocument(report);
    QStringList shown;
    for (const QJsonValue& source : document["imgs"].toArray())
        shown << QUrl::fromPercentEncoding(source.toString().toUtf8());
    EXPECT_EQ(shown, QStringList({QStringLiteral("report_Folders pie chart.jpg"),
                                  QStringLiteral("report_Folders bar chart.jpg")}));
    for (const QString& picture : shown)
        EXPECT_EQ(QImageReader(fOut + QLatin1Char('/') + picture).read().size(), QSize(800, 800)) << picture.toStdString();
    EXPECT_FALSE(document["rows"].toArray().isEmpty());
    // An unknown chart name: nothing written.
    EXPECT_EQ(Call(QStringLiteral("HTMLExport"), {fOut + QStringLiteral("/no.html"), false, true, true, QStringLiteral("piechart;detailslist")}).errorName(),
              QStringLiteral("Harrowmere.Error.Code87"));
    EXPECT_FALSE(QFileInfo::exists(fOut + QStringLiteral("/no.html")));

    // The front end asks for the same: a chart image, and the report with that chart.
    QString output;
    EXPECT_EQ(RunTool(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"),
                         {QStringLiteral("/NOGUI"), QStringLiteral("/PIECHART"), fOut + QStringLiteral("/front.png"),
                          QStringLiteral("/HTML"), fOut + QStringLiteral("/front.html"), fRoot},
                         {}, &output),
              0)
        << output.toStdString();
    EXPECT_FALSE(QImageReader(fOut + QStringLiteral("/front.png")).read().isNull());
    EXPECT_EQ(OfficeReaders::HtmlDocument(fOut + QStringLiteral("/front.html"))["imgs"].toArray().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(fOut + QStringLiteral("/front_Folders pie chart.jpg")));
}

// Paths below the root (the root itself "") with their kind and size.
QMap<QString, QPair<bool, double>> Elements(const QJsonObject& pWalk, const QString& pRoot)
{
    QMap<QString, QPair<bool, double>> elements;
    for (auto it = pWalk.begin(); it != pWalk.end(); ++it) {
        QString path = it.key();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        const QJsonObject element = it.value().toObject();
        elements[path.mid(pRoot.size())] = {element.value(QStringLiteral("folder")).toBool(),
                                            element.value(QStringLiteral("size")).toDouble()};
    }
    return elements;
}

TEST_F(ScannedRootBus, AnOutsideClientWalksTheRootAndSeesTheFilterShrinkIt)
{
    QProcess client;
    StartClient(client, QStringLiteral("walk"));
    ASSERT_TRUE(client.waitForFinished(120000));
    const QByteArray output = client.readAllStandardOutput();
    ASSERT_EQ(client.exitCode(), 0) << client.readAllStandardError().toStdString();
    const QJsonObject result = QJsonDocument::fromJson(output).object();

    // The sizes the scan wrote into the database for the fixture.
    const QString bad = FileNames::Decode("/bad\xff.txt");
    const QMap<QString, QPair<bool, double>> before = {
        {QString(), {true, 10005}},
        {QStringLiteral("/a&b.txt"), {false, 1000}},
        {QStringLiteral("/<lt> \"q\".txt"), {false, 2000}},
        {bad, {false, 5}},
        {QStringLiteral("/sub"), {true, 7000}},
        {QStringLiteral("/sub/one.txt"), {false, 3000}},
        {QStringLiteral("/sub/deep"), {true, 4000}},
        {QStringLiteral("/sub/deep/two.bin"), {false, 4000}},
    };
    EXPECT_EQ(Elements(result.value(QStringLiteral("before")).toObject(), fRoot), before)
        << output.toStdString();
    // Only the text files count; a folder the filter empties is no longer shown.
    const QMap<QString, QPair<bool, double>> after =
        Elements(result.value(QStringLiteral("after")).toObject(), fRoot);
    EXPECT_EQ(after.value(QString()), qMakePair(true, 6005.0));
    EXPECT_EQ(after.value(QStringLiteral("/sub")), qMakePair(true, 3000.0));
    EXPECT_FALSE(after.contains(QStringLiteral("/sub/deep/two.bin")));
    EXPECT_EQ(after.value(QStringLiteral("/a&b.txt")), qMakePair(false, 1000.0));
    // The report holds what the window shows: the filtered totals.
    QDomDocument xml;
    ASSERT_TRUE(xml.setContent(TestEnv::readFile(fOut + QStringLiteral("/filtered.xml"))));
    const QDomElement totals = xml.documentElement()
                                   .firstChildElement(QStringLiteral("Folder"))
                                   .firstChildElement(QStringLiteral("SizeData"));
    EXPECT_EQ(totals.attribute(QStringLiteral("Size")), QStringLiteral("6005"));
    EXPECT_EQ(totals.attribute(QStringLiteral("Files")), QStringLiteral("4"));
    // The reload replaced the nodes: their earlier IDs name nothing.
    EXPECT_EQ(result.value(QStringLiteral("file")).toInt() % 2, 1);
    EXPECT_EQ(result.value(QStringLiteral("stale")).toVariant().toStringList(),
              QStringList(3, QStringLiteral("Harrowmere.Error.Code87")));
    EXPECT_EQ(result.value(QStringLiteral("quoted")).toDouble(), 0.0);
    EXPECT_EQ(result.value(QStringLiteral("roots")).toInt(), 1);
    // The root reads as filtered only while the pattern leaves files out.
    EXPECT_EQ(result.value(QStringLiteral("filtered")).toVariant().toList(),
              (QVariantList{false, true, false}));
    EXPECT_TRUE(InstanceEnds());
}

TEST_F(ScannedRootBus, AClientKilledMidRunEndsTheInstance)
{
    QProcess client;
    StartClient(client, QStringLiteral("hold"));
    ASSERT_TRUE(client.waitForReadyRead(120000)) << client.readAllStandardError().toStdString();
    ASSERT_TRUE(InstanceRuns());
    ::kill(pid_t(client.processId()), SIGKILL);
    client.waitForFinished(10000);
    EXPECT_TRUE(InstanceEnds());
}

TEST_F(ScannedRootBus, TheFrontEndFailsWhenTheProgramDiesMidRun)
{
    // A root that is not listed keeps the program a second in the member
    // (it waits for the root list once more): the program is killed then,
    // with the front end's call in flight.
    QProcess frontEnd;
    frontEnd.start(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"),
                   {QStringLiteral("/NOGUI"), QStringLiteral("/XML"), fOut + QStringLiteral("/r.xml"),
                    QStringLiteral("/not/listed")});
    QDeadlineTimer deadline(60000);
    while (!InstanceRuns() && !deadline.hasExpired())
        QThread::msleep(5);
    const uint pid =
        fBus.Connection().interface()->servicePid(QStringLiteral("Harrowmere.Application")).value();
    ASSERT_GT(pid, 0u);
    QThread::msleep(400);
    ::kill(pid_t(pid), SIGKILL);
    ASSERT_TRUE(frontEnd.waitForFinished(60000));
    EXPECT_EQ(frontEnd.exitCode(), 1);
    const QString output = QString::fromUtf8(frontEnd.readAllStandardOutput());
    EXPECT_TRUE(output.startsWith(QStringLiteral("org.freedesktop.DBus.Error."))) << output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(fOut + QStringLiteral("/r.xml")));
}

// A stop signal reaches an instance in the middle of a report (sent to it,
// or to the front end, whose end the instance follows): it ends within
// seconds, not once the report is done (hours on a large tree), and leaves
// no unfinished file: a new report is removed, an appended one cut
// back to what it held. Each file waits once it is begun
// (HARROWMERE_UNFINISHED_FILE_PAUSE_MS), as a large tree's report keeps the
// instance busy.
TEST_F(ScannedRootBus, AStopSignalMidReportEndsTheInstanceAndLeavesNoUnfinishedFile)
{
    const struct {
        const char* Name;
        int Signal;
        QStringList Switches;
        QByteArray Held; // what the report file held before the run
        bool ToFrontEnd = false; // the signal ends the front end, which takes its instance along
    } cases[] = {
        {"XML report, SIGTERM", SIGTERM, {"/XML", "r.xml"}, {}},
        {"workbook, SIGTERM", SIGTERM, {"/EXCEL", "r.xlsx"}, {}},
        {"HTML report, SIGINT", SIGINT, {"/HTML", "r.html"}, {}},
        {"appended CSV report, SIGTERM", SIGTERM, {"/APPEND", "/SAVE", "r.csv"}, "earlier;report\r\n"},
        {"XML report, the front end killed", SIGKILL, {"/XML", "r.xml"}, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString out = TestEnv::makeTempDir(QStringLiteral("stopped"));
        QStringList arguments{QStringLiteral("/NOGUI")};
        for (const QString& word : c.Switches)
            arguments << (word.startsWith(QLatin1Char('/')) ? word : out + QLatin1Char('/') + word);
        const QString report = arguments.last();
        if (!c.Held.isEmpty())
            TestEnv::writeFile(report, c.Held);
        QProcess frontEnd;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HARROWMERE_UNFINISHED_FILE_PAUSE_MS"), QStringLiteral("120000"));
        frontEnd.setProcessEnvironment(environment);
        frontEnd.start(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"), arguments << fRoot);
        ASSERT_TRUE(frontEnd.waitForStarted(30000));

        // Mid-report: the instance holds a file of the report's folder open.
        const uint pid = WaitForInstanceHoldingFile(fBus.Connection(), frontEnd,
                                                    QFileInfo(out).canonicalFilePath() + QLatin1Char('/'));
        ASSERT_TRUE(pid) << frontEnd.readAllStandardOutput().toStdString();

        QElapsedTimer stopping;
        stopping.start();
        if (c.ToFrontEnd) {
            ASSERT_EQ(::kill(pid_t(frontEnd.processId()), c.Signal), 0);
            ASSERT_TRUE(frontEnd.waitForFinished(30000));
            // The orphaned instance ends (or stays a zombie until it is reaped).
            const auto running = [pid] {
                const QByteArray stat = TestEnv::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
                return !stat.isEmpty() && !stat.contains(") Z ");
            };
            while (running() && stopping.elapsed() < 150000)
                QThread::msleep(50);
        } else {
            ASSERT_EQ(::kill(pid_t(pid), c.Signal), 0);
            // The front end ends once its instance has ended.
            ASSERT_TRUE(frontEnd.waitForFinished(150000));
            EXPECT_EQ(frontEnd.exitCode(), 1);
            EXPECT_TRUE(frontEnd.readAllStandardOutput().startsWith("org.freedesktop.DBus.Error."));
        }
        EXPECT_LT(stopping.elapsed(), 15000);
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  c.Held.isEmpty() ? QStringList() : QStringList{QStringLiteral("r.csv")});
        if (!c.Held.isEmpty()) {
            EXPECT_EQ(TestEnv::readFile(report), c.Held);
        }
    }
}

// Outside clients find the registered program by its bus name, each call
// starting an instance of its own that ends when its caller leaves.
TEST_F(ScannedRootBus, OutsideToolsStartTheRegisteredProgramAndReadTheRoots)
{
    const QString root = fRoot + QLatin1Char('/');
    const QString rootArgument = QString::fromUtf8(QJsonDocument::fromVariant(QVariantList{fRoot})
                                                       .toJson(QJsonDocument::Compact)
                                                       .mid(1)
                                                       .chopped(1));
    const struct {
        QString Program;
        QStringList Arguments;
        QString Output;
    } cases[] = {
        {QStringLiteral("gdbus"),
         {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"),
          QStringLiteral("Harrowmere.Application"), QStringLiteral("--object-path"), QStringLiteral("/Application"),
          QStringLiteral("--method"), QStringLiteral("Harrowmere.IApplication.GetVersion")},
         QStringLiteral("(<'")},
        {QStringLiteral("busctl"),
         {QStringLiteral("--user"), QStringLiteral("call"), QStringLiteral("Harrowmere.Application"),
          QStringLiteral("/Application"), QStringLiteral("Harrowmere.IApplication"), QStringLiteral("RootCount")},
         QStringLiteral("i 1\n")},
        {QStringLiteral("busctl"),
         {QStringLiteral("--user"), QStringLiteral("call"), QStringLiteral("Harrowmere.Application"),
          QStringLiteral("/Application"), QStringLiteral("Harrowmere.IApplication"), QStringLiteral("RootPaths"),
          QStringLiteral("i"), QStringLiteral("0")},
         QStringLiteral("s ") + rootArgument + QLatin1Char('\n')},
        {QStringLiteral("busctl"),
         {QStringLiteral("--user"), QStringLiteral("call"), QStringLiteral("Harrowmere.Application"),
          QStringLiteral("/Application"), QStringLiteral("Harrowmere.IApplication"), QStringLiteral("GetRootID"),
          QStringLiteral("s"), root},
         QStringLiteral("i 0\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString());
        QString output;
        ASSERT_EQ(RunTool(c.Program, c.Arguments, {}, &output), 0);
        if (c.Program == QStringLiteral("gdbus")) {
            EXPECT_TRUE(output.startsWith(c.Output)) << output.toStdString();
        } else {
            EXPECT_EQ(output, c.Output);
        }
        EXPECT_TRUE(InstanceEnds());
    }
}

TEST_F(ScannedRootBus, TheFrontEndWritesTheReportsOrFailsWithExitOne)
{
    const QString frontEnd = TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser");
    QString output;
    EXPECT_EQ(RunTool(frontEnd,
                         {QStringLiteral("/NOGUI"), QStringLiteral("/EXPAND"), QStringLiteral("3"),
                          QStringLiteral("/SIZEUNIT"), QStringLiteral("KB"), QStringLiteral("/XML"),
                          fOut + QStringLiteral("/r.xml"), QStringLiteral("/HTML"),
                          fOut + QStringLiteral("/r.html"), QStringLiteral("/SAVE"),
                          fOut + QStringLiteral("/r.csv"), fRoot},
                         {}, &output),
              0)
        << output.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), fOut + QStringLiteral("/r.xml")}),
              0);
    EXPECT_TRUE(InstanceEnds());
    for (const char* report : {"/r.xml", "/r.html", "/r.csv"})
        EXPECT_TRUE(QString::fromUtf8(TestEnv::readFile(fOut + QString::fromUtf8(report)))
                        .contains(QStringLiteral("sub")))
            << report;

    EXPECT_EQ(
        RunTool(frontEnd,
                   {QStringLiteral("/XML"), fOut + QStringLiteral("/x.xml"), QStringLiteral("/no/such")}, {},
                   &output),
        1);
    EXPECT_EQ(output, QStringLiteral("Harrowmere.Error.Code87: Root directory \"/no/such/\" not found in database! "
                                     "The folder \"/no/such/\" does not exist.\n"));
    EXPECT_FALSE(QFileInfo::exists(fOut + QStringLiteral("/x.xml")));
    // No root at all.
    EXPECT_EQ(RunTool(frontEnd, {QStringLiteral("/XML"), fOut + QStringLiteral("/x.xml")}, {}, &output),
              1);
    EXPECT_EQ(output,
              QStringLiteral("Harrowmere.Error.Code0: Root directory cannot be empty. Please specify a "
                             "valid root directory first.\n"));
    EXPECT_FALSE(QFileInfo::exists(fOut + QStringLiteral("/x.xml")));
}

// The stored connection names a database outside the data folder (the
// fixture's): the console says which one it opens, once, on its standard
// error; the standard output stays the report's.
TEST_F(ScannedRootBus, TheFrontEndNamesADatabaseOutsideTheDataFolderOnItsStandardError)
{
    QProcess frontEnd;
    frontEnd.start(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"),
                   {QStringLiteral("/NOGUI"), QStringLiteral("/SAVE"), fOut + QStringLiteral("/r.csv"), fRoot});
    ASSERT_TRUE(frontEnd.waitForFinished(120000));
    const QString errors = QString::fromUtf8(frontEnd.readAllStandardError());
    EXPECT_EQ(frontEnd.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(QString::fromUtf8(frontEnd.readAllStandardOutput()), QString());
    const QString database =
        QFileInfo(DriverParamsFromConnectionString(fConnection).DatabaseName).canonicalFilePath();
    EXPECT_EQ(errors, QStringLiteral("The database is \"") + database + QStringLiteral("\", outside the data folder \"") +
                          qEnvironmentVariable("HARROWMERE_DATADIR") + QStringLiteral("\".\n"));
    EXPECT_TRUE(QFileInfo::exists(fOut + QStringLiteral("/r.csv")));
    EXPECT_TRUE(InstanceEnds());
}

// ListExport writes the lists of the window with their titles; names are
// checked before anything is written.
TEST_F(ScannedRootBus, ListExportWritesTheWindowsListsWithTheirTitles)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    const QString details = fOut + QStringLiteral("/details.csv");
    QDBusMessage reply = Call(QStringLiteral("ListExport"), {details, QStringLiteral("DETAILS"), true, false, true});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString text = QString::fromUtf8(TestEnv::readFile(details));
    EXPECT_TRUE(text.contains(QStringLiteral("Details list ")) && text.contains(fRoot)) << text.toStdString();
    for (const char* name : {"sub", "a&b.txt"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << "\n" << text.toStdString();

    const QString plain = fOut + QStringLiteral("/plain.txt");
    reply = Call(QStringLiteral("ListExport"), {plain, QStringLiteral("details"), false, false, false});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_FALSE(QString::fromUtf8(TestEnv::readFile(plain)).contains(QStringLiteral("Details list")));

    const QString refused = fOut + QStringLiteral("/refused.csv");
    for (const char* types : {"details;piechart", "detials", ";"}) {
        reply = Call(QStringLiteral("ListExport"), {refused, QString::fromUtf8(types), true, false, true});
        EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code87")) << types;
        EXPECT_TRUE(reply.errorMessage().startsWith(QStringLiteral("Unknown List Type")));
    }
    EXPECT_FALSE(QFileInfo::exists(refused));
}

// The list of scans is written with its title and the root's row; its
// columns are shown and hidden by the view types of the roots' values.
TEST_F(ScannedRootBus, TheScansListIsWrittenAndItsColumnsFollowColumnVisible)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    const QString file = fOut + QStringLiteral("/scans.txt");
    const QDBusMessage reply =
        Call(QStringLiteral("ListExport"), {file, QStringLiteral("scanslist"), true, false, true});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const QString text = QString::fromUtf8(TestEnv::readFile(file));
    for (const QString& part : {QStringLiteral("List of scans "), QStringLiteral("Allocated"),
                                QStringLiteral("Free Space"), fRoot})
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    // The scans list has no path beside its title.
    EXPECT_FALSE(text.contains(QStringLiteral("List of scans: "))) << text.toStdString();

    // 7 files, 3 allocated, 33 size growth (hidden at first), 2 size (none).
    const struct {
        const char* Member;
        QVariantList Arguments;
        QVariant Result;
    } steps[] = {{"ColumnVisible", {10, 7}, true},           {"ColumnVisible", {10, 3}, true},
                 {"ColumnVisible", {10, 33}, false},         {"ColumnVisible", {10, 2}, false},
                 {"SetColumnVisible", {10, 33, true}, {}},   {"ColumnVisible", {10, 33}, true},
                 {"SetColumnVisible", {10, 3, false}, {}},   {"ColumnVisible", {10, 3}, false},
                 {"SetColumnVisible", {10, 2, true}, {}},    {"ColumnVisible", {10, 2}, false}};
    for (const auto& step : steps) {
        const QDBusMessage answer = Call(QString::fromUtf8(step.Member), step.Arguments);
        ASSERT_EQ(answer.type(), QDBusMessage::ReplyMessage) << step.Member << answer.errorMessage().toStdString();
        if (step.Result.isValid())
            EXPECT_EQ(ValueOf(answer), step.Result) << step.Member << " " << step.Arguments.value(1).toInt();
    }
    // A hidden column is left out of the next export.
    const QString second = fOut + QStringLiteral("/scans2.txt");
    ASSERT_EQ(Call(QStringLiteral("ListExport"), {second, QStringLiteral("scanslist"), true, false, false}).type(),
              QDBusMessage::ReplyMessage);
    const QString header = QString::fromUtf8(TestEnv::readFile(second)).section(u'\n', 0, 0);
    EXPECT_FALSE(header.contains(QStringLiteral("Allocated"))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("Size Growth"))) << header.toStdString();
}

// The front end's list switches write the four lists of the window, each
// with its header.
TEST_F(ScannedRootBus, TheFrontEndWritesTheFourLists)
{
    const QString user = QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    const struct {
        const char* Switch;
        const char* File;
        QString Row; // a text the list shows
    } lists[] = {{"/EXTENSIONSLIST", "/e.csv", QStringLiteral("bin")},
                 {"/USERSLIST", "/u.csv", user},
                 {"/TOPFILESLIST", "/t.csv", QStringLiteral("two.bin")},
                 {"/DUPLICATESLIST", "/d.csv", QString()}};
    QStringList arguments{QStringLiteral("/NOGUI")};
    for (const auto& list : lists)
        arguments << QString::fromUtf8(list.Switch) << fOut + QString::fromUtf8(list.File);
    arguments << fRoot;
    QString output;
    ASSERT_EQ(RunFrontEnd(arguments, output), 0) << output.toStdString();
    EXPECT_TRUE(InstanceEnds());
    for (const auto& list : lists) {
        const QString text = QString::fromUtf8(TestEnv::readFile(fOut + QString::fromUtf8(list.File)));
        EXPECT_FALSE(text.trimmed().isEmpty()) << list.File;
        EXPECT_TRUE(text.contains(list.Row)) << list.File << "\n" << text.toStdString();
    }
}

// A target is written under exactly the name given, variables and all, or
// the run fails naming it and writes nothing under another name.
TEST_F(ScannedRootBus, TheFrontEndWritesEachTargetUnderExactlyItsName)
{
    const QString literal[] = {QStringLiteral("/r ${HOME}.xml"), QStringLiteral("/%HOME% r.csv"),
                               QStringLiteral("/$HOME %DATE%.txt"), QStringLiteral("/${HOME}.html")};
    QString output;
    EXPECT_EQ(RunFrontEnd({QStringLiteral("/NOGUI"), QStringLiteral("/XML"), fOut + literal[0],
                           QStringLiteral("/SAVE"), fOut + literal[1], QStringLiteral("/SAVE"),
                           fOut + literal[2], QStringLiteral("/HTML"), fOut + literal[3], fRoot},
                          output),
              0)
        << output.toStdString();
    QStringList expected;
    for (const QString& name : literal)
        expected << name.mid(1);
    expected.sort();
    QStringList written = QDir(fOut).entryList(QDir::Files);
    written.sort();
    EXPECT_EQ(written, expected);

    // A byte that is not UTF-8 cannot reach a report's writer intact: the
    // run fails naming the target in its display form, and writes nothing.
    const QString folder = TestEnv::makeTempDir(QStringLiteral("bytes"));
    const QString bad = folder + FileNames::Decode(QByteArray("/r\xff.xml"));
    EXPECT_EQ(RunFrontEnd({QStringLiteral("/NOGUI"), QStringLiteral("/XML"), bad, fRoot}, output), 1);
    EXPECT_EQ(output, QStringLiteral("Harrowmere.Error.Code123: The export file name \"%1/r\\xFF.xml\" holds "
                                     "bytes that are not UTF-8: reports are written under UTF-8 names only.\n")
                          .arg(folder));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), QStringList());
}

// With /APPEND the text and CSV reports go after what their files hold;
// without it a run writes each file anew. Read back whole, the file holds
// the first report and then a second one, the same but for the time in its
// header, with no second byte-order mark.
TEST_F(ScannedRootBus, TheFrontEndAppendsASecondTextAndCSVReport)
{
    const QString text = fOut + QStringLiteral("/r.txt");
    const QString csv = fOut + QStringLiteral("/r.csv");
    const auto run = [&](bool pAppend) {
        QStringList arguments{QStringLiteral("/NOGUI"),
                              QStringLiteral("/EXPAND"),
                              QStringLiteral("3"),
                              QStringLiteral("/SAVE"),
                              text,
                              QStringLiteral("/SAVE"),
                              csv,
                              fRoot};
        if (pAppend)
            arguments.prepend(QStringLiteral("/APPEND"));
        QString output;
        EXPECT_EQ(RunFrontEnd(arguments, output), 0) << output.toStdString();
        EXPECT_TRUE(InstanceEnds());
    };
    run(false);
    const QByteArray firstText = TestEnv::readFile(text);
    const QByteArray firstCsv = TestEnv::readFile(csv);
    run(true);
    for (const auto& [file, first] : {std::pair{text, firstText}, std::pair{csv, firstCsv}}) {
        SCOPED_TRACE(file.toStdString());
        ASSERT_TRUE(first.startsWith("\xEF\xBB\xBF"));
        ASSERT_TRUE(first.contains("/sub/deep")) << first.toStdString();
        const QByteArray whole = TestEnv::readFile(file);
        ASSERT_TRUE(whole.startsWith(first));
        const QList<QByteArray> firstLines = first.mid(3).split('\n');
        const QList<QByteArray> secondLines = whole.mid(first.size()).split('\n');
        ASSERT_EQ(secondLines.size(), firstLines.size());
        int differing = 0;
        for (int i = 0; i < firstLines.size(); ++i)
            if (secondLines[i] != firstLines[i]) {
                ++differing;
                EXPECT_LT(i, 5) << "line " << i << ": " << secondLines[i].toStdString();
            }
        EXPECT_LE(differing, 1);
    }
    // Without /APPEND the file holds one report again.
    run(false);
    for (const QString& file : {text, csv}) {
        const QByteArray whole = TestEnv::readFile(file);
        EXPECT_EQ(whole.count("/sub/deep"), 1) << file.toStdString();
        EXPECT_EQ(whole.count("\xEF\xBB\xBF"), 1) << file.toStdString();
    }
}

// The program's own files are never a report's target, under any name that
// reaches them: the console's run fails with the reason and writes nothing
// there, and the database still serves the next report.
TEST_F(ScannedRootBus, TheProgramsOwnFilesAreNeverAReportTarget)
{
    const QString database = DriverParamsFromConnectionString(fConnection).DatabaseName;
    const qint64 size = QFileInfo(database).size();
    ASSERT_GT(size, 0);
    const QString symlink = fOut + QStringLiteral("/link.txt");
    ASSERT_TRUE(QFile::link(database, symlink));
    const QString dangling = fOut + QStringLiteral("/new-log.txt");
    const QString logs = qEnvironmentVariable("HARROWMERE_DATADIR") + QStringLiteral("/eventlog");
    ASSERT_TRUE(QFile::link(logs + QStringLiteral("/Other.evl"), dangling));
    const QString hardLink = fOut + QStringLiteral("/hard.txt");
    ASSERT_EQ(::link(QFile::encodeName(database).constData(), QFile::encodeName(hardLink).constData()), 0);
    const QString options =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Kov Software/Harrowmere/GlobalOptions.config");
    const struct {
        QString Target;
        const char* What;
    } cases[] = {
        {database, "database file"},
        {symlink, "database file"},
        {hardLink, "database file"},
        {fOut + QStringLiteral("/../") + QDir(fOut + QStringLiteral("/..")).relativeFilePath(database),
         "database file"},
        {options, "options file"},
        {logs + QStringLiteral("/Application.evl"), "event log"},
        {dangling, "event log"},
    };
    const QString frontEnd = TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Target.toStdString());
        QString output;
        EXPECT_EQ(RunTool(frontEnd, {QStringLiteral("/NOGUI"), QStringLiteral("/SAVE"), c.Target, fRoot}, {}, &output),
                  1);
        EXPECT_EQ(output, QStringLiteral("Harrowmere.Error.Code5: The file \"%1\" is the program's own %2: the "
                                         "program does not write over it. Choose another file.\n")
                              .arg(c.Target, QLatin1String(c.What)));
        // A text report starts with a byte-order mark.
        EXPECT_FALSE(TestEnv::readFile(c.Target).startsWith("\xEF\xBB\xBF"));
        EXPECT_TRUE(InstanceEnds());
    }
    EXPECT_FALSE(QFileInfo::exists(logs + QStringLiteral("/Other.evl")));
    EXPECT_GE(QFileInfo(database).size(), size);
    // The database still holds the scan.
    QString output;
    EXPECT_EQ(RunTool(frontEnd, {QStringLiteral("/NOGUI"), QStringLiteral("/XML"), fOut + QStringLiteral("/r.xml"),
                                 fRoot},
                      {}, &output),
              0)
        << output.toStdString();
    EXPECT_TRUE(TestEnv::readFile(fOut + QStringLiteral("/r.xml")).contains("deep"));
}

// A relative path would be written against the program's working folder,
// which is not the client's: the member refuses it, naming it. The console
// sends the whole path of a relative name it was given.
TEST_F(ScannedRootBus, ARelativeExportPathIsRefusedAndTheConsoleSendsWholePaths)
{
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    for (const QString& path : {QStringLiteral("-1"), QStringLiteral("out/r.xml"), QStringLiteral("./r.xml")}) {
        const QDBusMessage reply = Call(QStringLiteral("XMLExport"), {path});
        EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code87")) << path.toStdString();
        EXPECT_EQ(reply.errorMessage(),
                  QStringLiteral("The export path \"%1\" is relative: give the file's whole path (starting with "
                                 "\"/\").")
                      .arg(path));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    EXPECT_TRUE(InstanceEnds());

    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(fOut));
    QString output;
    const int code = RunTool(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"),
                             {QStringLiteral("/NOGUI"), QStringLiteral("/XML"), QStringLiteral("rel.xml"), fRoot}, {},
                             &output);
    QDir::setCurrent(before);
    EXPECT_EQ(code, 0) << output.toStdString();
    EXPECT_TRUE(TestEnv::readFile(fOut + QStringLiteral("/rel.xml")).contains("deep"));
}

// A path that is empty or blank names no folder: the members that take one
// refuse it and add, scan or remove nothing.
TEST_F(ScannedRootBus, EmptyAndBlankPathsAreRefused)
{
    for (const QString& path : {QString(), QStringLiteral(" "), QStringLiteral("\t ")}) {
        SCOPED_TRACE(path.toStdString());
        const struct {
            const char* Member;
            QVariantList Arguments;
        } cases[] = {
            {"StartScan", {path}},
            {"AddRootToDatabase",
             {path, false, false, false, 0, false, QString(), QStringLiteral("LOCALHOST"), QString(), QString(),
              QString()}},
            {"ScanRootDirectory", {path, QStringLiteral("2030-01-01 10-00")}},
            {"ScheduleScan", {path, QStringLiteral("10-00"), 1, QStringLiteral("2030-01-01")}},
            {"RemoveRootFromDatabase", {path}},
            {"SetRootProperty", {0, QStringLiteral("ScanLocation"), path}},
        };
        for (const auto& c : cases) {
            const QDBusMessage reply = Call(QString::fromUtf8(c.Member), c.Arguments);
            EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code87")) << c.Member;
            EXPECT_EQ(reply.errorMessage(), QStringLiteral("No root directory path has been passed.")) << c.Member;
        }
        EXPECT_EQ(Call(QStringLiteral("SetRootDirectory"), {path}).errorMessage(),
                  QStringLiteral("Root directory cannot be empty. Please specify a valid root directory first."));
        ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
        for (const char* member : {"XMLExport", "ExportAllFiles"}) {
            const QVariantList arguments =
                QByteArray(member) == "XMLExport" ? QVariantList{path} : QVariantList{path, false};
            EXPECT_EQ(Call(QString::fromUtf8(member), arguments).errorMessage(),
                      QStringLiteral("No export path has been passed."))
                << member;
        }
    }
    EXPECT_EQ(ValueOf(Call(QStringLiteral("RootCount"))).toInt(), 1);
    EXPECT_EQ(ValueOf(Call(QStringLiteral("RootPaths"), {0})).toString(), fRoot);
}

// A root of many folders, each with files of sizes that do not follow the
// names' order, and an empty folder last by name beside a level's files.
class ManyFoldersBus : public ScannedRootBus {
protected:
    void MakeTree() override
    {
        for (int i = 0; i < 6; ++i) {
            const QString top = fRoot + QStringLiteral("/d%1").arg(i);
            TestEnv::writeFile(top + QStringLiteral("/f.txt"), QByteArray((7 * i) % 5 * 100 + 1, 'x'));
            for (int j = 0; j < 6; ++j)
                TestEnv::writeFile(top + QStringLiteral("/e%1/g.txt").arg(j),
                                   QByteArray((11 * i + 5 * j) % 13 * 100 + 1, 'y'));
            ASSERT_TRUE(QDir().mkpath(top + QStringLiteral("/z")));
        }
    }

    // Every folder's path and the ID GetIdByPath gives it (0: not found).
    QMap<QString, int> Ids()
    {
        QMap<QString, int> ids;
        QStringList folders{fRoot};
        for (QDirIterator it(fRoot, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext();)
            folders << it.next();
        for (const QString& folder : folders) {
            const QDBusMessage reply = Call(QStringLiteral("GetIdByPath"), {folder});
            ids[folder] = reply.type() == QDBusMessage::ReplyMessage ? ValueOf(reply).toInt() : 0;
        }
        return ids;
    }
};

TEST_F(ManyFoldersBus, AReportOfTheWholeBranchLeavesEveryFolderFoundByPath)
{
    const struct {
        const char* Member;
        QVariantList Arguments;
    } reports[] = {
        {"TextExport", {fOut + QStringLiteral("/r.txt"), true, true, true, false}},
        {"CSVExport", {fOut + QStringLiteral("/r.csv"), true, true, true, false}},
        {"HTMLExport", {fOut + QStringLiteral("/r.html"), true, true, true, QString()}},
        {"XMLExport", {fOut + QStringLiteral("/r.xml")}},
    };
    // Empty folders are shown, so every folder has a node to be found.
    ASSERT_EQ(Call(QStringLiteral("SetHideEmptyFolders"), {false}).type(), QDBusMessage::ReplyMessage);
    // By name, by full path and by size: orders in which a level's files
    // and its empty folder stand at different places among the folders.
    for (const int sortType : {0, 1, 2}) {
        SCOPED_TRACE(sortType);
        ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
        ASSERT_EQ(Call(QStringLiteral("SetSortType"), {sortType}).type(), QDBusMessage::ReplyMessage);
        const QMap<QString, int> before = Ids();
        ASSERT_EQ(before.size(), 49);
        EXPECT_EQ(before.keys(0), QStringList());
        for (const auto& report : reports) {
            SCOPED_TRACE(report.Member);
            const QDBusMessage reply = Call(QString::fromUtf8(report.Member), report.Arguments);
            ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
            EXPECT_EQ(Ids(), before);
            ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
            EXPECT_EQ(Ids(), before);
        }
    }
}

} // namespace

TEST_F(ScannedRootBus, TheFrontEndWritesTheTreemapAsPicture)
{
    // The console's switch calls the chart member with "treemap": a PNG
    // that the file tool names.
    const QString map = fOut + QStringLiteral("/map.png");
    QString output;
    EXPECT_EQ(RunTool(TestEnv::binDir() + QStringLiteral("/HarrowmereCmdLineParser"),
                         {QStringLiteral("/NOGUI"), QStringLiteral("/TREEMAP"), map, fRoot}, {}, &output),
              0)
        << output.toStdString();
    QString kind;
    EXPECT_EQ(RunTool(QStringLiteral("file"), {QStringLiteral("-b"), map}, {}, &kind), 0);
    EXPECT_TRUE(kind.startsWith(QStringLiteral("PNG image data"))) << kind.toStdString();
    EXPECT_TRUE(InstanceEnds());
}

// The file filter's limits over the bus: a file-type group, with its errors
// reaching the client, and an owner; both removed again.
TEST_F(ScannedRootBus, FilterLimitsReachTheTreeAndTheirErrorsTheClient)
{
    auto filter = [&](const QString& pMember, const QVariantList& pArguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            QStringLiteral("Harrowmere.Application"), QStringLiteral("/SearchFilter"),
            QStringLiteral("Harrowmere.ISearchFilter"), pMember);
        message.setArguments(pArguments);
        return QDBusConnection::connectToBus(fBus.Address(), QStringLiteral("client")).call(message);
    };
    ASSERT_EQ(Call(QStringLiteral("SetVisible"), {false}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("SetSizeUnit"), {QStringLiteral("Byte")}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("SetRootDirectory"), {fRoot}).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("SetOption"), {QStringLiteral("GroupExtensionsByFileType"), QStringLiteral("1")})
                  .type(),
              QDBusMessage::ReplyMessage);
    auto topSize = [&] {
        const int top = ValueOf(Call(QStringLiteral("RootFolderID"))).toInt();
        return ValueOf(Call(QStringLiteral("GetFolderInformation"), {top, 2, true})).toDouble();
    };
    const double all = topSize();
    EXPECT_EQ(all, 1000 + 2000 + 3000 + 4000 + 5);

    QDBusMessage reply = Call(QStringLiteral("SetExtensionGroupFilter"), {QStringLiteral("No Such Group")});
    EXPECT_EQ(reply.errorName(), QStringLiteral("Harrowmere.Error.Code0"));
    EXPECT_EQ(reply.errorMessage(), QStringLiteral("No file group with matching name \"No Such Group\" found."));
    reply = Call(QStringLiteral("SetExtensionGroupFilter"), {QStringLiteral("text files")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(topSize(), 1000 + 2000 + 3000 + 5);
    EXPECT_TRUE(ValueOf(Call(QStringLiteral("GetRootProperty"), {0, QStringLiteral("Filtered")})).toBool());
    ASSERT_EQ(Call(QStringLiteral("SetExtensionGroupFilter"), {QStringLiteral("*")}).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_EQ(Call(QStringLiteral("ReloadRoots")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(topSize(), all);

    // The owner limit is the user and the user's groups; nobody of that
    // name owns a file here.
    ASSERT_EQ(Call(QStringLiteral("SetOption"), {QStringLiteral("LimitToUser"), QStringLiteral("nosuchowner")})
                  .type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(filter(QStringLiteral("IncludeUserNamePattern"))).toString(),
              QStringLiteral("nosuchowner\r\n"));
    EXPECT_EQ(topSize(), 0);
    ASSERT_EQ(Call(QStringLiteral("SetOption"), {QStringLiteral("LimitToUser"), QString()}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(ValueOf(filter(QStringLiteral("IncludeUserNamePattern"))).toString(), QString());
    EXPECT_EQ(topSize(), all);
    EXPECT_FALSE(ValueOf(Call(QStringLiteral("GetRootProperty"), {0, QStringLiteral("Filtered")})).toBool());
}

// A client adds a root, shows it and reports it before the service has
// scanned it: the report is written and the instance's database work goes on
// (it once left the connection's transaction unusable on embedded Firebird).
TEST_F(ScannedRootBus, AReportOfARootNotScannedYetLeavesTheDatabaseUsable)
{
    const QString unscanned = TestEnv::makeTempDir(QStringLiteral("unscanned"));
    TestEnv::writeFile(unscanned + QStringLiteral("/b.txt"), QByteArray(500, 'b'));
    const struct {
        const char* Member;
        QVariantList Arguments;
    } calls[] = {
        {"AddRootToDatabase",
         {unscanned + QLatin1Char('/'), false, false, false, 0, false, QString(), QStringLiteral("LOCALHOST"),
          QString(), QString(), QString()}},
        {"SetRootDirectory", {unscanned}},
        {"XMLExport", {fOut + QStringLiteral("/x.xml")}},
        {"StartScan", {fRoot + QLatin1Char('/')}},
        {"AddContainer", {QStringLiteral("GROUP"), fRoot}},
        {"RemoveRootFromDatabase", {unscanned}},
        {"StartScan", {fRoot + QLatin1Char('/')}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.Member);
        const QDBusMessage reply = Call(QLatin1String(c.Member), c.Arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    EXPECT_TRUE(QFileInfo(fOut + QStringLiteral("/x.xml")).size() > 0);
}
