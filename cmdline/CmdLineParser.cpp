#include "CmdLineParser.h"

namespace {

struct TPathSwitch {
    const char* Name;
    const char* Missing;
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

struct TChartSwitch {
    const char* Name;
    const char* Missing;
    const char* Chart;
    const char* ExportName;
};

const TChartSwitch ChartSwitches[] = {
    {"/PIECHART", "Can not find Pie chart export path!", "piechart", "PIE"},
    {"/BARCHART", "Can not find Bar chart export path!", "barchart", "BAR"},
    {"/TREEMAP", "Can not find Treemap chart export path!", "treemap", "TREEMAP"},
    {"/HISTORYCHART", "Can not find History graph export path!", "historychart", "HISTORY"},
    {"/FILEAGESCHART", "Can not find File Ages graph export path!", "ageoffileschart", "FILEAGES"},
    {"/SIZEDISTRIBUTION", "Can not find Size Distribution graph export path!", "sizeoffileschart",
     "SIZEDIST"},
};

bool Is(const QString& pArgument, const char* pSwitch)
{
    return pArgument.compare(QLatin1String(pSwitch), Qt::CaseInsensitive) == 0;
}

bool IsImagePath(const QString& pText)
{
    for (const char* extension : {".bmp", ".jpg", ".jpeg", ".png"})
        if (pText.endsWith(QLatin1String(extension), Qt::CaseSensitive))
            return true;
    return false;
}

const QString ExpandUsage = QStringLiteral("Usage: \"... /EXPAND <directory level to expand> ...\"");

} // namespace

bool HarrowmereCmdLineParser::Parse(const QStringList& pArguments)
{
    fMessages.clear();
    if (pArguments.isEmpty()) {
        fMessages << QStringLiteral(
                         "You can not call HarrowmereCmdLineParser.exe without command line options.")
                  << QStringLiteral(
                         "To get a list of valid command line options please take a look at the "
                         "Harrowmere help file \"Harrowmere.chm\", section \"Command Line Parser\".");
        return false;
    }
    for (int i = 0; i < pArguments.size(); ++i) {
        const QString& argument = pArguments.at(i);
        const bool hasNext = i + 1 < pArguments.size();
        if (Is(argument, "/NOGUI")) {
            NoGui = true;
            continue;
        }
        if (Is(argument, "/PRINT")) {
            PrintFlag = true;
            continue;
        }
        if (Is(argument, "/EXPAND")) {
            if (!hasNext) {
                fMessages << QStringLiteral("Can not find Expand level!") << ExpandUsage;
                return false;
            }
            const QString value = pArguments.at(++i);
            const bool megabytes = value.endsWith(QStringLiteral("MB"), Qt::CaseInsensitive);
            bool ok = false;
            const int number = (megabytes ? value.left(value.size() - 2) : value).toInt(&ok);
            if (!ok) {
                fMessages << QStringLiteral(
                                 "Error while converting \"%1\" to integer: \"%2\" is not a whole number")
                                 .arg(value, megabytes ? value.left(value.size() - 2) : value)
                          << ExpandUsage;
                return false;
            }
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
            if (!hasNext) {
                fMessages << QLatin1String(entry.Missing);
                return false;
            }
            const QString value = pArguments.at(++i);
            if (entry.Target)
                this->*entry.Target = value;
            else if (value.endsWith(QStringLiteral(".csv"), Qt::CaseSensitive))
                CsvPath = value;
            else
                TextPath = value;
            handled = true;
            break;
        }
        for (int chart = 0; !handled && chart < 6; ++chart) {
            const TChartSwitch& entry = ChartSwitches[chart];
            if (!Is(argument, entry.Name))
                continue;
            if (!hasNext) {
                fMessages << QLatin1String(entry.Missing);
                return false;
            }
            if (IsImagePath(pArguments.at(i + 1)))
                ChartPaths[chart] = pArguments.at(++i);
            ChartList += QLatin1String(entry.Chart) + QLatin1Char(';');
            handled = true;
        }
        if (!handled)
            RootDirectory = argument;
    }
    return true;
}

QList<TAutomationCall> HarrowmereCmdLineParser::Calls() const
{
    QList<TAutomationCall> calls;
    calls.append({QStringLiteral("SetVisible"), {!NoGui}});
    calls.append({QStringLiteral("SetRootDirectory"), {RootDirectory}});
    if (ExpandSize != -1)
        calls.append({QStringLiteral("ExpandToSize"), {ExpandSize}});
    else
        calls.append({QStringLiteral("ExpandToLevel"), {ExpandLevel}});
    if (!SizeUnit.isEmpty())
        calls.append({QStringLiteral("SetSizeUnit"), {SizeUnit}});
    if (!FilterPattern.isEmpty()) {
        calls.append({QStringLiteral("Filter"), {}});
        calls.append({QStringLiteral("SetIncludePattern"), {FilterPattern}, true});
    }
    const std::pair<const QString*, const char*> lists[] = {{&ExtensionsPath, "EXTENSIONS"},
                                                            {&UsersPath, "USERS"},
                                                            {&TopFilesPath, "TOPFILES"},
                                                            {&DuplicatesPath, "DUPFILES"}};
    for (const auto& [path, type] : lists)
        if (!path->isEmpty())
            calls.append({QStringLiteral("ListExport"), {*path, QLatin1String(type), true, false, false}});
    for (int chart = 0; chart < 6; ++chart)
        if (!ChartPaths[chart].isEmpty())
            calls.append({QStringLiteral("ChartExport"),
                          {ChartPaths[chart], QLatin1String(ChartSwitches[chart].ExportName)}});
    if (!ExcelPath.isEmpty())
        calls.append({QStringLiteral("ExcelExport"),
                      {ExcelPath, QStringLiteral("%DATE% %TIME%"), false, true, true, false}});
    if (!HtmlPath.isEmpty())
        calls.append({QStringLiteral("HTMLExport"), {HtmlPath, false, true, true, ChartList}});
    if (!TextPath.isEmpty())
        calls.append({QStringLiteral("TextExport"), {TextPath, false, true, true, false}});
    if (!CsvPath.isEmpty())
        calls.append({QStringLiteral("CSVExport"), {CsvPath, false, true, true, false}});
    if (!XmlPath.isEmpty())
        calls.append({QStringLiteral("XMLExport"), {XmlPath}});
    if (PrintFlag)
        calls.append({QStringLiteral("Print"), {false, true, true}});
    return calls;
}
