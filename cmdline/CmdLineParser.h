#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// One call of the run on the automation objects: the member, the object
// ("/Application" or the filter) and the arguments in order.
struct TAutomationCall {
    QString Member;
    QVariantList Arguments;
    bool OnFilter = false;
    bool operator==(const TAutomationCall&) const = default;
};

// The switches of the console front end and the calls they turn into.
class HarrowmereCmdLineParser {
public:
    // Exit code of a command line that was not understood (nothing started).
    static constexpr int ParseFailure = 160;
    // The levels /EXPAND takes (below 0: every level).
    static constexpr int MinExpandLevel = -128;
    static constexpr int MaxExpandLevel = 127;

    // The program's name as it was called; the messages name it.
    QString ProgramName = QStringLiteral("HarrowmereCmdLineParser");

    // Reads every argument (without the program name); true when the run is
    // to start. The report paths are whole paths then, a relative one taken
    // from the working folder. False with the message lines and the exit code when a line
    // was not understood, asks for no report, or asks for help or the version.
    bool Parse(const QStringList& pArguments);
    const QStringList& Messages() const { return fMessages; }
    // 0 after a help or version request, ParseFailure otherwise.
    int ExitCode() const { return fExitCode; }
    // The usage text, one line an entry.
    QStringList Usage() const;
    // The calls of the run in their order, after a successful Parse.
    QList<TAutomationCall> Calls() const;

    bool NoGui = false;
    bool PrintFlag = false;
    // The text and CSV reports go after what their files already hold.
    bool AppendFlag = false;
    int ExpandLevel = 1;
    int ExpandSize = -1;
    QString SizeUnit, FilterPattern;
    QString ExcelPath, HtmlPath, TextPath, CsvPath, XmlPath;
    QString ExtensionsPath, UsersPath, TopFilesPath, DuplicatesPath;
    // Image paths of the charts in the order of the run: pie, bar, treemap,
    // history, file ages, size distribution.
    QString ChartPaths[6];
    QString ChartList;
    QString RootDirectory;

private:
    bool Stop(const QStringList& pLines);

    QStringList fMessages;
    int fExitCode = ParseFailure;
};
