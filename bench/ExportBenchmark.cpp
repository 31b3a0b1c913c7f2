// harrowmere-bench-export: the GUI side of "harrowmere-bench export". Reads
// the connection string from standard input (it may hold a password), loads
// the root of FOLDER as the directory tree does and exports it to OUTPUT:
// CSV with a line for every folder and file, or the XML report at the full
// level. The export (with the loading of the levels it walks) is timed.
//
//   harrowmere-bench-export FOLDER OUTPUT --format csv|xml
//
// prints "elements=N bytes=N seconds=S peak_mib=N".

#include "BenchRootOf.h"
#include "CustomRootData.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "GUIDataBase.h"
#include "HRMXMLExport.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "OptionObjects.h"
#include "OptionsTreeNodeHost.h"
#include "PasswordMask.h"
#include "RootList.h"
#include "TextExport.h"
#include "TreeNodeHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

namespace {

class TBenchHost : public TOptionsTreeNodeHost {
public:
    INodeTree* RootTree(const TCustomRootData*) override { return &View; }
    TMemoryNodeTree View;
};

// Counts the records it writes.
template <typename TExporter> class TCounting : public TExporter {
public:
    using TExporter::TExporter;
    qint64 Elements = 0;

protected:
    bool ExportElement(IHierarchicalElement* pElement) override
    {
        if (this->MediaType() == cmXML ||
            this->MediaSettings().fIncludedObjectTypes.Contains(pElement->GetHierarchicalObjectType()))
            ++Elements;
        return TExporter::ExportElement(pElement);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 4 || args[2] != QLatin1String("--format") ||
        (args[3] != QLatin1String("csv") && args[3] != QLatin1String("xml"))) {
        std::fprintf(stderr,
                     "usage: harrowmere-bench-export FOLDER OUTPUT --format csv|xml (connection string on "
                     "standard input)\n");
        return 2;
    }
    const QString folder = QFileInfo(args[0]).canonicalFilePath();
    const QString output = args[1];
    const bool xml = args[3] == QLatin1String("xml");
    const QString cs = QTextStream(stdin).readLine().trimmed();
    TBenchHost host;
    SetTreeNodeHost(&host);
    int exitCode = 0;
    try {
        TGUIDataBase db(cs);
        db.Connect();
        TRootList roots(db.GetDBConnection(), nullptr, &db);
        TCustomRootData* root = BenchRootOf(roots, folder);
        std::unique_ptr<TFolderDataHM> top = db.QueryRootFolderByRoot(root, false, true);
        if (!top)
            throw EKovException("The root folder of " + folder + " cannot be read");
        top->AddToTree(host.View, true);

        QElapsedTimer timer;
        timer.start();
        qint64 elements = 0;
        bool written = false;
        if (xml) {
            TCounting<THRMXMLExport> exporter;
            written = exporter.Export(top.get(), output, TRecursionLevel::Full(), nullptr, nullptr);
            elements = exporter.Elements;
        } else {
            // A line for each element: the files' lines are made off the walk.
            TCSVExport exporter;
            TMediaSettings settings(cmCSV);
            settings.fIncludeHeader = false;
            settings.fIncludedObjectTypes = {htFolder, htFile};
            exporter.SetMediaSettings(settings);
            written = exporter.Export(top.get(), output, TRecursionLevel::AllFiles(), nullptr, nullptr);
            elements = exporter.LinesWritten();
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        if (!written)
            throw EKovException("The export to " + output + " failed");
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        std::printf("elements=%lld bytes=%lld seconds=%.3f peak_mib=%ld\n", elements,
                    QFileInfo(output).size(), seconds, usage.ru_maxrss / 1024);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "harrowmere-bench-export: %s\n",
                     qPrintable(PasswordMask::MaskPasswords(ExceptionMessage(e))));
        exitCode = 1;
    }
    SetTreeNodeHost(nullptr);
    return exitCode;
}
