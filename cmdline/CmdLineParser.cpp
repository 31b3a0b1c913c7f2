/*
 * Turns the command line into option fields and those into the ordered list of automation calls.
 * Parse walks the arguments once, matching plain flags, then switches with a path, then chart
 * switches, then help and version, and takes what remains as the root folder. It then checks the
 * outputs as a whole: at least one must exist, their paths are made absolute, and no two may reach
 * the same file. Calls reads the fields Parse has filled, so it is meant to run after Parse
 * returned true. When Parse returns false, the messages and the exit code say why.
 */
#include "CmdLineParser.h"

#include "FileNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// A switch whose next argument is stored in one field of the parser.
struct TPathSwitch {
    const char* Name;
    // The message shown when the switch is the last argument and has no value.
    const char* Missing;
    // Null when the field depends on the value, as with /SAVE; Parse then chooses it.
    QString HarrowmereCmdLineParser::*Target;
};

const TPathSwitch PathSwitches[] = {
    {"/SIZEUNIT", "Can not find Size Unit!", &HarrowmereCmdLineParser::SizeUnit},
    {"/FILTER", "Can not find Filter string!", &HarrowmereCmdLineParser::FilterPattern},
    {"/EXCEL", "Can not find Excel export path!", &HarrowmereCmdLineParser::ExcelPath},
    {"/HTML", "Can not find HTML export path!", &HarrowmereCmdLineParser::HtmlPath},
    {"/SAVE", "Can not find Text export path!", nullptr},
    {"/XML", "Can not find XML export path!", &HarrowmereCmdLineParser::XmlPath},
    {"/EXTENSIONSLIST", "Can not find Extensions export path!", &HarrowmereCmdLineParser::ExtensionsPath},
    {"/USERSLIST", "Can not find Users export path!", &HarrowmereCmdLineParser::UsersPath},
    {"/TOPFILESLIST", "Can not find Top Files export path!", &HarrowmereCmdLineParser::TopFilesPath},
    {"/DUPLICATESLIST", "Can not find Duplicate Files export path!",
     &HarrowmereCmdLineParser::DuplicatesPath},
};

// A chart switch with its two names: Chart goes into the list for the HTML report, ExportName into
// the ChartExport call.
struct TChartSwitch {
    const char* Name;
    const char* Missing;
    const char* Chart;
    const char* ExportName;
};

// The position in this table is also the index into ChartPaths, and the outputs table in Parse
// names the switches in the same order. A new or moved row has to be followed in all three places,
// and in the loops that count to 6.
const TChartSwitch ChartSwitches[] = {
    {"/PIECHART", "Can not find Pie chart export path!", "piechart", "PIE"},
    {"/BARCHART", "Can not find Bar chart export path!", "barchart", "BAR"},
    {"/TREEMAP", "Can not find Treemap chart export path!", "treemap", "TREEMAP"},
    {"/HISTORYCHART", "Can not find History graph export path!", "historychart", "HISTORY"},
    {"/FILEAGESCHART", "Can not find File Ages graph export path!", "ageoffileschart", "FILEAGES"},
    {"/SIZEDISTRIBUTION", "Can not find Size Distribution graph export path!", "sizeoffileschart",
     "SIZEDIST"},
};

// A switch is written with "/" or "-" before its name, in any letter case
// ("/XML", "-xml").
bool Is(const QString& pArgument, const char* pSwitch)
{
    // The whole rest of the word is compared, so "/H" does not match "/HTML". The first character
    // of pSwitch is skipped, which lets "-xml" match "/XML".
    return pArgument.size() > 1 && (pArgument[0] == u'/' || pArgument[0] == u'-') &&
           QStringView(pArgument).mid(1).compare(QLatin1String(pSwitch + 1), Qt::CaseInsensitive) == 0;
}

bool IsHelpRequest(const QString& pArgument)
{
    // "--help" needs its own test: Is removes one dash only and would compare "-help" with "HELP".
    return pArgument == QStringLiteral("--help") || Is(pArgument, "/HELP") || Is(pArgument, "/H") ||
           Is(pArgument, "/?");
}

bool IsVersionRequest(const QString& pArgument)
{
    return pArgument == QStringLiteral("--version") || Is(pArgument, "/VERSION");
}

// The root folder is the one plain argument. Absolute paths start with "/"
// as switches do: a "/" word is a path when it names something that exists
// or has a folder part ("/srv/data"), so that a mistyped switch ("/CSV") is
// not taken for a root. A word starting with "-" is never a path.
bool IsRootArgument(const QString& pArgument)
{
    if (pArgument.startsWith(u'-'))
        return false;
    // "/srv/data" has a second slash at index 4 and passes without a look at the disk. "/srv" has
    // none and passes only if it exists, while a word without a leading slash, such as "data",
    // passes as it is.
    return !pArgument.startsWith(u'/') || pArgument.indexOf(u'/', 1) > 0 || QFileInfo::exists(pArgument);
}

bool IsImagePath(const QString& pText)
{
    // The extension is compared in exact case, so "map.png" is an image path and "map.PNG" is not.
    for (const char* extension : {".bmp", ".jpg", ".jpeg", ".png"})
        if (pText.endsWith(QLatin1String(extension), Qt::CaseSensitive))
            return true;
    return false;
}

// The folder the run was started in, keeping every byte of its name.
QString WorkingFolder()
{
    std::vector<char> buffer(PATH_MAX);
    // Only ERANGE means that the buffer was too small, and a doubled one is tried. Any other
    // error, such as a working folder that has been deleted, gives "/".
    while (!::getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE)
            return QStringLiteral("/");
        buffer.resize(buffer.size() * 2);
    }
    return FileNames::Decode(buffer.data());
}

// The file a write to the path reaches: a symbolic link followed, the
// folder's own links, "." and ".." resolved where it exists.
QString ReachedFile(const QString& pPath)
{
    const QFileInfo file(QDir::cleanPath(pPath));
    if (file.exists())
        return file.canonicalFilePath();
    // The file does not exist yet, so only its folder can be resolved. If the folder is missing
    // too, the cleaned path is used as written.
    const QString folder = file.dir().canonicalPath();
    return folder.isEmpty() ? file.filePath() : folder + QLatin1Char('/') + file.fileName();
}

bool SameTarget(const QString& pA, const QString& pB)
{
    // An empty pB never matches; the caller checks pA. The cheap text comparison comes first, and
    // the file system is asked only when the texts differ.
    return !pB.isEmpty() && (pA == pB || ReachedFile(pA) == ReachedFile(pB));
}

const QString ExpandUsage = QStringLiteral("Usage: \"... /EXPAND <directory level to expand> ...\"");

// A message in the language the language bundle gives.
QString Text(const char* pSource)
{
    return QCoreApplication::translate("HarrowmereCmdLineParser", pSource);
}

} // namespace

// Returns false so that Parse can leave with "return Stop(...)" in one statement. The exit code is
// not touched here.
bool HarrowmereCmdLineParser::Stop(const QStringList& pLines)
{
    fMessages = pLines;
    return false;
}

// Returns true when the run can start. The option fields are not reset here, only the messages and
// the exit code, so a parser object serves one command line.
bool HarrowmereCmdLineParser::Parse(const QStringList& pArguments)
{
    fMessages.clear();
    // Set in advance, so each error below only needs its message. It also stays after a successful
    // parse, so the exit code has a meaning only when Parse returned false.
    fExitCode = ParseFailure;
    const QString helpHint =
        Text("To get a list of valid command line options please call \"%1 --help\".").arg(ProgramName);
    if (pArguments.isEmpty())
        return Stop(
            {Text("You can not call %1 without command line options.").arg(ProgramName), helpHint});
    for (int i = 0; i < pArguments.size(); ++i) {
        const QString& argument = pArguments.at(i);
        // Switches that need a value test this before they read the next argument, which keeps the
        // index inside the list.
        const bool hasNext = i + 1 < pArguments.size();
        if (Is(argument, "/NOGUI")) {
            NoGui = true;
            continue;
        }
        if (Is(argument, "/PRINT")) {
            PrintFlag = true;
            continue;
        }
        if (Is(argument, "/APPEND")) {
            AppendFlag = true;
            continue;
        }
        if (Is(argument, "/EXPAND")) {
            if (!hasNext)
                return Stop({QStringLiteral("Can not find Expand level!"), ExpandUsage});
            // The increment consumes the value, so the loop does not see it again as an argument.
            const QString value = pArguments.at(++i);
            const bool megabytes = value.endsWith(QStringLiteral("MB"), Qt::CaseInsensitive);
            bool ok = false;
            // "500MB" loses its last two characters and gives 500, while "3" is converted as it
            // stands. Text that is not a number, a fraction, or a number too large for an int
            // leaves ok false.
            const int number = (megabytes ? value.left(value.size() - 2) : value).toInt(&ok);
            if (!ok)
                return Stop(
                    {QStringLiteral("Error while converting \"%1\" to integer: \"%2\" is not a whole number")
                         .arg(value, megabytes ? value.left(value.size() - 2) : value),
                     ExpandUsage});
            // The program takes a level that fits in a byte: a larger one is
            // refused here, before anything starts.
            if (!megabytes && (number < MinExpandLevel || number > MaxExpandLevel))
                return Stop({QStringLiteral("The expand level %1 is out of range: /EXPAND takes a level from %2 "
                                            "to %3 (below 0: every level) or a size in megabytes (\"500MB\").")
                                 .arg(number)
                                 .arg(MinExpandLevel)
                                 .arg(MaxExpandLevel),
                             ExpandUsage});
            // Size and level are separate fields, so giving one does not clear the other; Calls
            // decides between them.
            if (megabytes)
                ExpandSize = number;
            else
                ExpandLevel = number;
            continue;
        }
        bool handled = false;
        for (const TPathSwitch& entry : PathSwitches) {
            if (!Is(argument, entry.Name))
                continue;
            if (!hasNext)
                return Stop({QLatin1String(entry.Missing)});
            // The value is taken whatever it looks like, because an absolute path starts with "/"
            // just as a switch does.
            const QString value = pArguments.at(++i);
            // Only /SAVE has no target. "list.csv" goes to CsvPath and other names go to TextPath,
            // so two /SAVE switches can ask for a CSV and a text report in one run.
            if (entry.Target)
                this->*entry.Target = value;
            else if (value.endsWith(QStringLiteral(".csv"), Qt::CaseSensitive))
                CsvPath = value;
            else
                TextPath = value;
            handled = true;
            break;
        }
        // Skipped when a path switch has matched; setting handled ends the loop after the first
        // hit.
        for (int chart = 0; !handled && chart < 6; ++chart) {
            const TChartSwitch& entry = ChartSwitches[chart];
            if (!Is(argument, entry.Name))
                continue;
            // The image is optional, but something must follow, at least the root folder.
            if (!hasNext)
                return Stop({QLatin1String(entry.Missing)});
            // The next argument is consumed only if it is an image path. In "/PIECHART /srv/data"
            // it stays in place and becomes the root on the next turn.
            if (IsImagePath(pArguments.at(i + 1)))
                ChartPaths[chart] = pArguments.at(++i);
            // The chart joins the HTML list with or without an image. "/PIECHART a.png /TREEMAP"
            // followed by a root gives "piechart;treemap;" but only one image path.
            ChartList += QLatin1String(entry.Chart) + QLatin1Char(';');
            handled = true;
        }
        if (handled)
            continue;
        if (IsHelpRequest(argument) || IsVersionRequest(argument)) {
            // Help and version also end the parse with false, since nothing is to be started, but
            // with exit code 0 and the text as the message.
            fExitCode = 0;
            return Stop(IsHelpRequest(argument)
                            ? Usage()
                            : QStringList{ProgramName + QLatin1Char(' ') + QStringLiteral(HM_VERSION)});
        }
        // Reached only after the switches were tried, so a word that matches a switch is never
        // taken as a root, even if a folder of that name exists.
        if (!IsRootArgument(argument))
            return Stop({Text("Unknown switch \"%1\".").arg(argument), helpHint});
        RootDirectory = argument;
    }
    // The three checks below all run over this table: something to write, absolute paths, distinct
    // files. It holds pointers to the fields, so a path completed here is changed in the parser
    // itself. An output left out of the table would escape all three. The root is not in it and is
    // passed on as written.
    const std::pair<QString*, const char*> outputs[] = {
        {&ExcelPath, "/EXCEL"},           {&HtmlPath, "/HTML"},           {&TextPath, "/SAVE"},
        {&CsvPath, "/SAVE"},              {&XmlPath, "/XML"},             {&ExtensionsPath, "/EXTENSIONSLIST"},
        {&UsersPath, "/USERSLIST"},       {&TopFilesPath, "/TOPFILESLIST"}, {&DuplicatesPath, "/DUPLICATESLIST"},
        {&ChartPaths[0], "/PIECHART"},    {&ChartPaths[1], "/BARCHART"},  {&ChartPaths[2], "/TREEMAP"},
        {&ChartPaths[3], "/HISTORYCHART"}, {&ChartPaths[4], "/FILEAGESCHART"}, {&ChartPaths[5], "/SIZEDISTRIBUTION"}};
    // A run that would write nothing is refused before anything starts.
    if (!PrintFlag && std::all_of(std::begin(outputs), std::end(outputs),
                                  [](const auto& pOutput) { return pOutput.first->isEmpty(); }))
        return Stop(
            {QStringLiteral("Nothing to do: no report switch (/XML, /HTML, /SAVE, /EXCEL, a list, a chart "
                            "with an image path) and no /PRINT was given."),
             helpHint});
    // The program is told whole paths: it does not share this run's working
    // folder.
    const QString folder = WorkingFolder();
    // Started in "/srv", "a.xml" becomes "/srv/a.xml"; started in "/", it becomes "/a.xml" without
    // a double slash. This comes before the search for duplicates, so a relative and an absolute
    // spelling of one file compare as equal.
    for (const auto& [path, name] : outputs)
        if (!path->isEmpty() && !path->startsWith(u'/'))
            *path = folder + (folder.endsWith(u'/') ? QString() : QStringLiteral("/")) + *path;
    // One file cannot hold two reports: the second would overwrite the first.
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[i].first->isEmpty() && SameTarget(*outputs[i].first, *outputs[j].first))
                return Stop({QStringLiteral("The file \"%1\" is given for two reports (%2 and %3): each report "
                                            "needs a file of its own.")
                                 .arg(FileNames::ForDisplay(*outputs[i].first), QLatin1String(outputs[i].second),
                                      QLatin1String(outputs[j].second))});
    return true;
}

QStringList HarrowmereCmdLineParser::Usage() const
{
    return QStringList{
        QStringLiteral("Usage: %1 [switches] ROOT").arg(ProgramName),
        QStringLiteral("Writes reports of the scanned folder ROOT through the Harrowmere program beside it."),
        QStringLiteral("ROOT is the folder's path as it was scanned; a later ROOT replaces an earlier one."),
        QStringLiteral("Switches start with \"/\" or \"-\", in any letter case:"),
        QStringLiteral("  /NOGUI                    run without showing the Harrowmere window"),
        QStringLiteral(
            "  /EXPAND LEVEL | SIZEMB    expand the tree to a level (default 1), or the folders of at"),
        QStringLiteral("                            least SIZE megabytes (\"500MB\")"),
        QStringLiteral("  /SIZEUNIT UNIT            Byte, KB, MB, GB, TB or Mixed"),
        QStringLiteral("  /FILTER PATTERN           count only the files that match the pattern (\"*.txt\")"),
        QStringLiteral("  /XML FILE                 XML report"),
        QStringLiteral(
            "  /HTML FILE                HTML report, with the charts named by the chart switches"),
        QStringLiteral("  /SAVE FILE                text report; a CSV report when FILE ends in \".csv\""),
        QStringLiteral("  /APPEND                   the /SAVE reports go after what their files hold"),
        QStringLiteral("  /EXCEL FILE               Excel workbook"),
        QStringLiteral("  /EXTENSIONSLIST FILE      list of extensions"),
        QStringLiteral("  /USERSLIST FILE           list of users"),
        QStringLiteral("  /TOPFILESLIST FILE        list of the largest files"),
        QStringLiteral("  /DUPLICATESLIST FILE      list of duplicate files"),
        QStringLiteral("  /PIECHART [IMAGE]         pie chart; IMAGE ends in .bmp, .jpg, .jpeg or .png"),
        QStringLiteral("  /BARCHART [IMAGE]         bar chart"),
        QStringLiteral("  /TREEMAP [IMAGE]          treemap"),
        QStringLiteral("  /HISTORYCHART [IMAGE]     history chart"),
        QStringLiteral("  /FILEAGESCHART [IMAGE]    file ages chart"),
        QStringLiteral("  /SIZEDISTRIBUTION [IMAGE] size distribution chart"),
        QStringLiteral("  /PRINT                    print the report on the default printer"),
        QStringLiteral("  --help, -h, /?            this text"),
        QStringLiteral("  --version                 the program's version"),
        QStringLiteral("At least one report, list, chart image or /PRINT is needed."),
        QStringLiteral(
            "Exit codes: 0 every step done; 1 a step failed (its error is printed); 160 a command"),
        QStringLiteral("line not understood (nothing started)."),
        QStringLiteral("Example: %1 /NOGUI /XML report.xml /HTML report.html /srv/data").arg(ProgramName),
    };
}

// Builds the calls in the order they have to run: window, root, expansion, unit and filter come
// first, because the exports after them report the state these leave behind. Arguments are passed
// by position, so their order and types have to fit the called method.
QList<TAutomationCall> HarrowmereCmdLineParser::Calls() const
{
    QList<TAutomationCall> calls;
    calls.append({QStringLiteral("SetVisible"), {!NoGui}});
    calls.append({QStringLiteral("SetRootDirectory"), {RootDirectory}});
    // The XML report holds the whole root whatever is expanded: a run
    // without a window that writes only that report leaves the tree as it
    // is, which on a large root saves the walk through every shown level.
    const bool onlyXml = NoGui && !PrintFlag && !XmlPath.isEmpty() && ExcelPath.isEmpty() && HtmlPath.isEmpty() &&
                         TextPath.isEmpty() && CsvPath.isEmpty() && ExtensionsPath.isEmpty() &&
                         UsersPath.isEmpty() && TopFilesPath.isEmpty() && DuplicatesPath.isEmpty() &&
                         std::all_of(std::begin(ChartPaths), std::end(ChartPaths),
                                     [](const QString& pPath) { return pPath.isEmpty(); });
    // A size of -1 stands for none given. A size wins over a level: "/EXPAND 500MB /EXPAND 3"
    // sends ExpandToSize with 500 and no ExpandToLevel.
    if (!onlyXml && ExpandSize != -1)
        calls.append({QStringLiteral("ExpandToSize"), {ExpandSize}});
    else if (!onlyXml)
        calls.append({QStringLiteral("ExpandToLevel"), {ExpandLevel}});
    // Without the switch no call is made, and the program keeps the unit it has.
    if (!SizeUnit.isEmpty())
        calls.append({QStringLiteral("SetSizeUnit"), {SizeUnit}});
    // Two calls in a fixed order: the reply to Filter names the filter object, and the true in the
    // second entry sends SetIncludePattern to that object instead of the application.
    if (!FilterPattern.isEmpty()) {
        calls.append({QStringLiteral("Filter"), {}});
        calls.append({QStringLiteral("SetIncludePattern"), {FilterPattern}, true});
    }
    const std::pair<const QString*, const char*> lists[] = {{&ExtensionsPath, "EXTENSIONS"},
                                                            {&UsersPath, "USERS"},
                                                            {&TopFilesPath, "TOPFILES"},
                                                            {&DuplicatesPath, "DUPFILES"}};
    // Header, not appended, and no title: the console does not ask for one,
    // and a D-Bus call, which has no optional arguments, says so as false.
    for (const auto& [path, type] : lists)
        if (!path->isEmpty())
            calls.append({QStringLiteral("ListExport"), {*path, QLatin1String(type), true, false, false}});
    // A chart switch given without an image makes no call here; it shows up only in the chart list
    // of the HTML report.
    for (int chart = 0; chart < 6; ++chart)
        if (!ChartPaths[chart].isEmpty())
            calls.append({QStringLiteral("ChartExport"),
                          {ChartPaths[chart], QLatin1String(ChartSwitches[chart].ExportName)}});
    // The placeholders in the title are sent as they are; nothing on this side replaces them.
    if (!ExcelPath.isEmpty())
        calls.append({QStringLiteral("ExcelExport"),
                      {ExcelPath, QStringLiteral("%DATE% %TIME%"), false, true, true, false}});
    // The only report that receives ChartList, which is empty when no chart switch was given.
    if (!HtmlPath.isEmpty())
        calls.append({QStringLiteral("HTMLExport"), {HtmlPath, false, true, true, ChartList}});
    // /APPEND reaches the text and the CSV report alike, and no other call.
    if (!TextPath.isEmpty())
        calls.append({QStringLiteral("TextExport"), {TextPath, false, true, true, AppendFlag}});
    if (!CsvPath.isEmpty())
        calls.append({QStringLiteral("CSVExport"), {CsvPath, false, true, true, AppendFlag}});
    if (!XmlPath.isEmpty())
        calls.append({QStringLiteral("XMLExport"), {XmlPath}});
    // Printing comes last, so the files are already written if it fails, as a run ends at the
    // first failed call.
    if (PrintFlag)
        calls.append({QStringLiteral("Print"), {false, true, true}});
    return calls;
}
