/*
 * Checks the command line parser on its own, with no program started. Each case splits a text into
 * words, gives them to a new parser and compares what it holds afterwards: the calls when Parse
 * returns true, the messages and the exit code when it returns false. False covers faults as well
 * as help and version, and the exit code tells them apart. Relative report paths come out
 * absolute, so expected values are built on the working folder.
 */
#include "CmdLineParser.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A call as one line: member and arguments joined by "|", the working
// folder at the start of an argument written "$PWD".
QStringList Lines(const QList<TAutomationCall>& pCalls)
{
    QStringList lines;
    for (const TAutomationCall& call : pCalls) {
        QStringList arguments;
        for (const QVariant& argument : call.Arguments) {
            QString text = argument.toString();
            // The slash is part of the test so that a neighbour folder is not cut: with /work/a as
            // the working folder, /work/ab/r.xml stays whole.
            if (text.startsWith(QDir::currentPath() + QLatin1Char('/')))
                text.replace(0, QDir::currentPath().size(), QStringLiteral("$PWD"));
            arguments << text;
        }
        // A call with no argument or one empty argument leaves a blank after the member, hence the
        // expected "Filter " and "SetRootDirectory ".
        lines << call.Member + QLatin1Char(' ') + arguments.join(QLatin1Char('|'));
    }
    return lines;
}

// Blanks are the only separators and quotes mean nothing, so no argument in the tables can hold a
// blank. An empty text gives an empty list, which the first fault case needs.
QStringList Split(const char* pText)
{
    return QString::fromUtf8(pText).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The calls follow a fixed order, not that of the switches: visibility, root, expansion, size
// unit, filter, reports, printing. With /XML r.xml /SAVE out.csv r, CSVExport comes before
// XMLExport.
TEST(CmdLineParser, CommandLinesBecomeCallsInTheirOrder)
{
    const struct {
        // Switches are read in either letter case, file endings are not: out.csv gives CSVExport
        // but out.CSV gives TextExport, and b.PNG after /BARCHART is no image path but a root. Of
        // several roots the last one counts, so b.PNG replaces r, and "first second" gives second.
        const char* Arguments;
        // Without /EXPAND the level is 1. A plain number goes to ExpandToLevel and a number with
        // MB to ExpandToSize, so 500MB becomes ExpandToSize 500. Pie and bar charts also reach the
        // HTML report as a list such as piechart;barchart; and p.png shows that an image file of
        // its own does not take a chart off that list.
        QStringList Calls;
    } cases[] = {
        {"/ROOT/A /PRINT",
         {"SetVisible true", "SetRootDirectory /ROOT/A", "ExpandToLevel 1", "Print false|true|true"}},
        {"/nogui /EXPAND 500MB first second /PRINT",
         {"SetVisible false", "SetRootDirectory second", "ExpandToSize 500", "Print false|true|true"}},
        {"/EXPAND 500mb r -xml r.xml",
         {"SetVisible true", "SetRootDirectory r", "ExpandToSize 500", "XMLExport $PWD/r.xml"}},
        {"/EXPAND 3 /SIZEUNIT KB /FILTER *.txt r /XML r.xml",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 3", "SetSizeUnit KB", "Filter ",
          "SetIncludePattern *.txt", "XMLExport $PWD/r.xml"}},
        // A "/" word with a folder part or naming something that exists is a root.
        {"/XML r.xml /srv/nowhere/x",
         {"SetVisible true", "SetRootDirectory /srv/nowhere/x", "ExpandToLevel 1", "XMLExport $PWD/r.xml"}},
        {"/XML r.xml /tmp",
         {"SetVisible true", "SetRootDirectory /tmp", "ExpandToLevel 1", "XMLExport $PWD/r.xml"}},
        {"/SAVE out.csv /XML r.xml r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1",
          "CSVExport $PWD/out.csv|false|true|true|false", "XMLExport $PWD/r.xml"}},
        // Both reports of /SAVE append; the other reports do not take it.
        {"/SAVE t.txt /append /SAVE out.csv /XML r.xml r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1", "TextExport $PWD/t.txt|false|true|true|true",
          "CSVExport $PWD/out.csv|false|true|true|true", "XMLExport $PWD/r.xml"}},
        {"/SAVE out.CSV r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1",
          "TextExport $PWD/out.CSV|false|true|true|false"}},
        {"/PIECHART p.png r /HTML h.html",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1", "ChartExport $PWD/p.png|PIE",
          "HTMLExport $PWD/h.html|false|true|true|piechart;"}},
        {"/PIECHART r /BARCHART b.PNG /HTML h.html",
         {"SetVisible true", "SetRootDirectory b.PNG", "ExpandToLevel 1",
          "HTMLExport $PWD/h.html|false|true|true|piechart;barchart;"}},
        {"/PRINT /DUPLICATESLIST d.txt /USERSLIST u.txt /TREEMAP t.bmp /EXCEL x.xlsx r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1",
          "ListExport $PWD/u.txt|USERS|true|false|false", "ListExport $PWD/d.txt|DUPFILES|true|false|false",
          "ChartExport $PWD/t.bmp|TREEMAP", "ExcelExport $PWD/x.xlsx|%DATE% %TIME%|false|true|true|false",
          "Print false|true|true"}},
        {"/XML r.xml", {"SetVisible true", "SetRootDirectory ", "ExpandToLevel 1", "XMLExport $PWD/r.xml"}},
        // A whole path goes as it is; the levels' range ends are taken.
        {"/EXPAND -128 /XML /srv/out/r.xml /SAVE sub/../r.xml.txt r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel -128",
          "TextExport $PWD/sub/../r.xml.txt|false|true|true|false", "XMLExport /srv/out/r.xml"}},
        {"/EXPAND 127 /PRINT r", {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 127", "Print false|true|true"}},
        // Without a window the XML report alone, which holds the whole root,
        // leaves the tree unexpanded; any other report still expands it.
        {"/NOGUI /EXPAND 3 /XML r.xml r", {"SetVisible false", "SetRootDirectory r", "XMLExport $PWD/r.xml"}},
        {"/NOGUI /EXPAND 500MB /FILTER *.txt /XML r.xml r",
         {"SetVisible false", "SetRootDirectory r", "Filter ", "SetIncludePattern *.txt", "XMLExport $PWD/r.xml"}},
        {"/NOGUI /XML r.xml /SAVE out.csv r",
         {"SetVisible false", "SetRootDirectory r", "ExpandToLevel 1", "CSVExport $PWD/out.csv|false|true|true|false",
          "XMLExport $PWD/r.xml"}},
        {"/NOGUI /XML r.xml /PRINT r",
         {"SetVisible false", "SetRootDirectory r", "ExpandToLevel 1", "XMLExport $PWD/r.xml", "Print false|true|true"}},
        {"/NOGUI /XML r.xml /TOPFILESLIST t.txt r",
         {"SetVisible false", "SetRootDirectory r", "ExpandToLevel 1", "ListExport $PWD/t.txt|TOPFILES|true|false|false",
          "XMLExport $PWD/r.xml"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        HarrowmereCmdLineParser parser;
        ASSERT_TRUE(parser.Parse(Split(c.Arguments)));
        EXPECT_EQ(Lines(parser.Calls()), c.Calls);
    }
}

TEST(CmdLineParser, CommandLinesNotUnderstoodGiveTheirMessages)
{
    // This is the second message for faults of /EXPAND; hint is the second one for an empty line,
    // an unknown switch or a run with nothing to write. The other faults have a single message.
    const QString usage = QStringLiteral("Usage: \"... /EXPAND <directory level to expand> ...\"");
    const QString hint = QStringLiteral(
        "To get a list of valid command line options please call \"HarrowmereCmdLineParser --help\".");
    const QString range = QStringLiteral("The expand level %1 is out of range: /EXPAND takes a level from -128 to "
                                         "127 (below 0: every level) or a size in megabytes (\"500MB\").");
    // The switches are not named as typed: /XML f /HTML f gives (/HTML and /XML), the order in
    // which these reports run. Paths are compared with . and .. resolved, so sub/../t.txt and
    // ./t.txt clash, but the message shows the path unresolved.
    const QString twice =
        QStringLiteral("The file \"%1\" is given for two reports (%2 and %3): each report needs a file of its own.");
    const QString here = QDir::currentPath();
    const struct {
        // A slash word with no folder part that names nothing existing is taken for a switch, so
        // /CSV is refused, while /srv/data is a root. One dash works like the slash, but two
        // dashes do not make a report switch, as --xml shows.
        const char* Arguments;
        QStringList Messages;
    } cases[] = {
        {"", {"You can not call HarrowmereCmdLineParser without command line options.", hint}},
        {"r /EXPAND", {"Can not find Expand level!", usage}},
        {"/EXPAND abc r",
         {"Error while converting \"abc\" to integer: \"abc\" is not a whole number", usage}},
        {"/SIZEUNIT", {"Can not find Size Unit!"}},
        {"/FILTER", {"Can not find Filter string!"}},
        {"/XML r.xml r /SAVE", {"Can not find Text export path!"}},
        {"/DUPLICATESLIST", {"Can not find Duplicate Files export path!"}},
        {"r /SIZEDISTRIBUTION", {"Can not find Size Distribution graph export path!"}},
        // Mistyped switches are named, not taken for a root.
        {"/CSV out.csv /srv/data", {"Unknown switch \"/CSV\".", hint}},
        {"/srv/data /XML r.xml --xml r.xml", {"Unknown switch \"--xml\".", hint}},
        {"-NOGUII /XML r.xml r", {"Unknown switch \"-NOGUII\".", hint}},
        // The first fault ends the walk.
        {"/XML r.xml /SAVEE t.txt /nope r", {"Unknown switch \"/SAVEE\".", hint}},
        // A run that would write nothing starts nothing.
        {"/NOGUI /EXPAND 2 /srv/data",
         {"Nothing to do: no report switch (/XML, /HTML, /SAVE, /EXCEL, a list, a chart with an image path) "
          "and no /PRINT was given.",
          hint}},
        {"/PIECHART /srv/data",
         {"Nothing to do: no report switch (/XML, /HTML, /SAVE, /EXCEL, a list, a chart with an image path) "
          "and no /PRINT was given.",
          hint}},
        // The program takes levels from -128 to 127 only.
        {"/EXPAND 99999 /XML r.xml r", {range.arg(99999), usage}},
        {"/EXPAND -129 /XML r.xml r", {range.arg(-129), usage}},
        // One file for two reports: the second would overwrite the first.
        {"/XML f /HTML f r", {twice.arg(here + "/f", "/HTML", "/XML")}},
        {"/SAVE sub/../t.txt /TOPFILESLIST ./t.txt r", {twice.arg(here + "/sub/../t.txt", "/SAVE", "/TOPFILESLIST")}},
        {"/PIECHART p.png /BARCHART p.png r", {twice.arg(here + "/p.png", "/PIECHART", "/BARCHART")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        HarrowmereCmdLineParser parser;
        EXPECT_FALSE(parser.Parse(Split(c.Arguments)));
        EXPECT_EQ(parser.Messages(), c.Messages);
        EXPECT_EQ(parser.ExitCode(), HarrowmereCmdLineParser::ParseFailure);
    }
}

// Parse returns false here although nothing is wrong: there are no calls to make, only messages to
// print. A help word also wins over a report switch before it, as in /XML r.xml -help.
TEST(CmdLineParser, HelpAndVersionAnswerWithExitZeroUnderTheNameCalled)
{
    const struct {
        const char* Arguments;
        const char* FirstLine;
    } cases[] = {
        {"--help", "Usage: hmcli [switches] ROOT"},
        {"-h", "Usage: hmcli [switches] ROOT"},
        {"/?", "Usage: hmcli [switches] ROOT"},
        {"/HELP", "Usage: hmcli [switches] ROOT"},
        {"/XML r.xml -help", "Usage: hmcli [switches] ROOT"},
        {"--version", "hmcli " HM_VERSION},
        {"/version", "hmcli " HM_VERSION},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        HarrowmereCmdLineParser parser;
        // Set before Parse, because the name goes into the messages; in the fault messages above,
        // where it is not set, it reads HarrowmereCmdLineParser.
        parser.ProgramName = QStringLiteral("hmcli");
        EXPECT_FALSE(parser.Parse(Split(c.Arguments)));
        EXPECT_EQ(parser.ExitCode(), 0);
        // value gives an empty text when there is no message, so a failure is reported instead of
        // reading past the end.
        EXPECT_EQ(parser.Messages().value(0), QString::fromUtf8(c.FirstLine));
    }
    // The usage names every switch the parser knows.
    HarrowmereCmdLineParser parser;
    const QString usage = parser.Usage().join(QLatin1Char('\n'));
    // The blank added after each name makes sure that the name ends there: /SAVE is not found in a
    // longer word such as /SAVEE.
    for (const char* name :
         {"/NOGUI", "/PRINT", "/EXPAND", "/SIZEUNIT", "/FILTER", "/EXCEL", "/HTML", "/SAVE", "/XML",
          "/EXTENSIONSLIST", "/USERSLIST", "/TOPFILESLIST", "/DUPLICATESLIST", "/PIECHART", "/BARCHART",
          "/TREEMAP", "/HISTORYCHART", "/FILEAGESCHART", "/SIZEDISTRIBUTION"})
        EXPECT_TRUE(usage.contains(QLatin1String(name) + QLatin1Char(' '))) << name;
}

} // namespace
