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

#include "BenchGuiRun.h"
#include "BenchMedian.h"
#include "BenchRootOf.h"
#include "DuplicatesList.h"
#include "Exceptions.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "GlobalOptionsHM.h"
#include "OptionsTreeNodeHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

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
    const TBenchGuiRun run("harrowmere-bench-duplicates", "FOLDER",
                           [](const QStringList& pArguments) { return pArguments.size() == 1; });
    if (!run.ArgumentsFit())
        return 2;
    QTemporaryDir temp;
    auto options = TKovGlobalOptions::Create<TGlobalOptionsHM>(
        nullptr, sbdNever, true, temp.path() + "/GlobalOptions.config", 0, true);
    // Size and MD5 checksum, every file of at least one byte.
    options->SetDuplicatesCriteria(0x4 | 0x800);
    options->fDuplicatesMinValue = 1;
    options->fDuplicatesExcludePattern.clear();
    TOptionsTreeNodeHost host;
    return run.Run(host, [&](TGUIDataBase& db) {
        const TDBConnectionPtr connection = db.GetDBConnection();
        const TBenchRoot root(db, run.Folder());
        std::unique_ptr<TFolderDataHM> top = root.ReadTop();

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
        RunRmlint(run.Folder(), json);
        std::vector<double> fills, rmlints;
        for (int pass = 0; pass < 5; ++pass) {
            fills.push_back(fillOnce());
            rmlints.push_back(RunRmlint(run.Folder(), json));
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
        std::printf("files=%lld groups=%d duplicates=%lld seconds=%.3f rmlint_seconds=%.3f ratio=%.3f\n",
                    files, list.GroupCount(), files - list.GroupCount(), fill, rmlint,
                    rmlint > 0 ? fill / rmlint : 0.0);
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
        return onlyOurs == 0 && onlyTheirs == 0 ? 0 : 1;
    });
}
