#include "CmdLineParser.h"

#include <gtest/gtest.h>

namespace {

// A call as one line: member and arguments joined by "|".
QStringList Lines(const QList<TAutomationCall>& pCalls)
{
    QStringList lines;
    for (const TAutomationCall& call : pCalls) {
        QStringList arguments;
        for (const QVariant& argument : call.Arguments)
            arguments << argument.toString();
        lines << call.Member + QLatin1Char(' ') + arguments.join(QLatin1Char('|'));
    }
    return lines;
}

QStringList Split(const char* pText)
{
    return QString::fromUtf8(pText).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

TEST(CmdLineParser, CommandLinesBecomeCallsInTheirOrder)
{
    const struct {
        const char* Arguments;
        QStringList Calls;
    } cases[] = {
        {"/ROOT/A", {"SetVisible true", "SetRootDirectory /ROOT/A", "ExpandToLevel 1"}},
        {"/nogui /EXPAND 500MB first second",
         {"SetVisible false", "SetRootDirectory second", "ExpandToSize 500"}},
        {"/EXPAND 500mb r", {"SetVisible true", "SetRootDirectory r", "ExpandToSize 500"}},
        {"/EXPAND 3 /SIZEUNIT KB /FILTER *.txt r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 3", "SetSizeUnit KB", "Filter ",
          "SetIncludePattern *.txt"}},
        {"/SAVE out.csv /XML r.xml r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1",
          "CSVExport out.csv|false|true|true|false", "XMLExport r.xml"}},
        {"/SAVE out.CSV r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1",
          "TextExport out.CSV|false|true|true|false"}},
        {"/PIECHART p.png r /HTML h.html",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1", "ChartExport p.png|PIE",
          "HTMLExport h.html|false|true|true|piechart;"}},
        {"/PIECHART r /BARCHART b.PNG /HTML h.html",
         {"SetVisible true", "SetRootDirectory b.PNG", "ExpandToLevel 1",
          "HTMLExport h.html|false|true|true|piechart;barchart;"}},
        {"/PRINT /DUPLICATESLIST d.txt /USERSLIST u.txt /TREEMAP t.bmp /EXCEL x.xlsx r",
         {"SetVisible true", "SetRootDirectory r", "ExpandToLevel 1",
          "ListExport u.txt|USERS|true|false|false", "ListExport d.txt|DUPFILES|true|false|false",
          "ChartExport t.bmp|TREEMAP", "ExcelExport x.xlsx|%DATE% %TIME%|false|true|true|false",
          "Print false|true|true"}},
        {"/XML r.xml", {"SetVisible true", "SetRootDirectory ", "ExpandToLevel 1", "XMLExport r.xml"}},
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
    const QString usage = QStringLiteral("Usage: \"... /EXPAND <directory level to expand> ...\"");
    const struct {
        const char* Arguments;
        QStringList Messages;
    } cases[] = {
        {"",
         {"You can not call HarrowmereCmdLineParser.exe without command line options.",
          "To get a list of valid command line options please take a look at the Harrowmere help file "
          "\"Harrowmere.chm\", section \"Command Line Parser\"."}},
        {"r /EXPAND", {"Can not find Expand level!", usage}},
        {"/EXPAND abc r",
         {"Error while converting \"abc\" to integer: \"abc\" is not a whole number", usage}},
        {"/SIZEUNIT", {"Can not find Size Unit!"}},
        {"/FILTER", {"Can not find Filter string!"}},
        {"/XML r.xml r /SAVE", {"Can not find Text export path!"}},
        {"/DUPLICATESLIST", {"Can not find Duplicate Files export path!"}},
        {"r /SIZEDISTRIBUTION", {"Can not find Size Distribution graph export path!"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments);
        HarrowmereCmdLineParser parser;
        EXPECT_FALSE(parser.Parse(Split(c.Arguments)));
        EXPECT_EQ(parser.Messages(), c.Messages);
    }
}

} // namespace
