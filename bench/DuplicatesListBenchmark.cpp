// harrowmere-bench-duplicates: the GUI side of "harrowmere-bench duplicates".
// Reads the connection string from standard input (it may hold a password),
// sets the duplicate criteria to size and MD5 checksum with a minimum size of
// 1 byte, and fills the Duplicate Files list offscreen with every group and
// every group's files, alternating with rmlint finding the duplicate files
// of the same folder (warm: one untimed run of each first).
//
//   harrowmere-bench-duplicates FOLDER
//
// Prints "files=N groups=N duplicates=N seconds=S rmlint_seconds=S ratio=R"
// (medians of 5 runs; ratio: ours over rmlint's) and whether the sets of
// files equal rmlint's.

#include "BenchMedian.h"
#include "BenchRootOf.h"
#include "CustomRootData.h"
#include "DuplicatesList.h"
#include "Exceptions.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "GlobalOptionsHM.h"
#include "OptionsTreeNodeHost.h"
#include "PasswordMask.h"
#include "RootList.h"
#include "TreeNodeHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>
#include <set>
#include <vector>

namespace {

using TSets = std::set<QStringList>;

// rmlint over the folder, duplicate files only, hidden files included; its
// JSON into pOutput. The seconds.
double RunRmlint(const QString& pFolder, const QString& pOutput)
{
    QProcess rmlint;
    rmlint.setStandardOutputFile(QProcess::nullDevice());
    rmlint.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    rmlint.start(QStringLiteral("rmlint"),
                 {QStringLiteral("-T"), QStringLiteral("df"), QStringLiteral("-r"), QStringLiteral("-o"),
                  QStringLiteral("json:") + pOutput, pFolder});
    if (!rmlint.waitForStarted(30000))
        throw EKovException("rmlint did not start (is it installed?): " + rmlint.errorString());
    rmlint.waitForFinished(-1);
    if (rmlint.exitStatus() != QProcess::NormalExit)
        throw EKovException(QStringLiteral("rmlint failed"));
    return timer.nsecsElapsed() / 1e9;
}

// The duplicate sets of rmlint's JSON: files of one checksum.
TSets RmlintSets(const QString& pJson)
{
    QFile file(pJson);
    if (!file.open(QIODevice::ReadOnly))
        throw EKovException("No rmlint output: " + pJson);
    QMap<QString, QStringList> byChecksum;
    for (const QJsonValue& entry : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject object = entry.toObject();
        if (object.value(QStringLiteral("type")).toString() == QLatin1String("duplicate_file"))
            byChecksum[object.value(QStringLiteral("checksum")).toString()]
                << object.value(QStringLiteral("path")).toString();
    }
    TSets sets;
    for (QStringList paths : byChecksum) {
        if (paths.size() < 2)
            continue;
        paths.sort();
        sets.insert(paths);
    }
    return sets;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: harrowmere-bench-duplicates FOLDER (connection string on standard input)\n");
        return 2;
    }
    const QString folder = QFileInfo(args[0]).canonicalFilePath();
    const QString cs = QTextStream(stdin).readLine().trimmed();
    QTemporaryDir temp;
    auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(nullptr, sbdNever, true,
                                                               temp.path() + "/GlobalOptions.config", 0, true);
    // Size and MD5 checksum, every file of at least one byte.
    options->SetDuplicatesCriteria(0x4 | 0x800);
    options->fDuplicatesMinValue = 1;
    options->fDuplicatesExcludePattern.clear();
    TOptionsTreeNodeHost host;
    SetTreeNodeHost(&host);
    try {
        TGUIDataBase db(cs);
        db.Connect();
        const TDBConnectionPtr connection = db.GetDBConnection();
        TRootList roots(connection, nullptr, &db);
        TCustomRootData* root = BenchRootOf(roots, folder);
        std::unique_ptr<TFolderDataHM> top = db.QueryRootFolderByRoot(root, false, true);

        TDuplicatesList list;
        list.resize(1000, 700);
        list.show();
        qint64 files = 0;
        const auto fillOnce = [&] {
            list.Clear();
            QCoreApplication::processEvents();
            QElapsedTimer timer;
            timer.start();
            list.BeginUpdate();
            list.FillGroups(connection, top.get(), nullptr);
            if (!list.LoadAllGroupFiles(connection, top.get(), true))
                throw EKovException(QStringLiteral("The groups' files did not load in one statement"));
            list.EndUpdate();
            list.grab(); // the first paint
            const double seconds = timer.nsecsElapsed() / 1e9;
            files = list.Model()->TotalCount() - list.GroupCount();
            return seconds;
        };
        const QString json = temp.path() + "/rmlint.json";
        fillOnce();
        RunRmlint(folder, json);
        std::vector<double> fills, rmlints;
        for (int run = 0; run < 5; ++run) {
            fills.push_back(fillOnce());
            rmlints.push_back(RunRmlint(folder, json));
        }
        TSets ours;
        for (TVirtualNode* group = list.Model()->Root()->FirstChild(); group; group = group->NextSibling()) {
            QStringList paths;
            for (TFileDataHM* file : list.FilesOf(group))
                paths << file->GetFullPath();
            if (paths.size() < 2)
                continue;
            paths.sort();
            ours.insert(paths);
        }
        const TSets theirs = RmlintSets(json);
        const double fill = Median(fills), rmlint = Median(rmlints);
        std::printf("files=%lld groups=%d duplicates=%lld seconds=%.3f rmlint_seconds=%.3f ratio=%.3f\n", files,
                    list.GroupCount(), files - list.GroupCount(), fill, rmlint, rmlint > 0 ? fill / rmlint : 0.0);
        int onlyOurs = 0, onlyTheirs = 0;
        for (const QStringList& set : ours)
            onlyOurs += !theirs.count(set);
        for (const QStringList& set : theirs)
            onlyTheirs += !ours.count(set);
        if (onlyOurs == 0 && onlyTheirs == 0)
            std::printf("sets agree: %zu\n", ours.size());
        else
            std::printf("sets differ: %d only here, %d only rmlint's\n", onlyOurs, onlyTheirs);
        list.Clear();
        SetTreeNodeHost(nullptr);
        return onlyOurs == 0 && onlyTheirs == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowmere-bench-duplicates: %s\n",
                     qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
        SetTreeNodeHost(nullptr);
        return 1;
    }
}
