// harrowmere-bench-export: the GUI side of "harrowmere-bench export". Reads
// the connection string from standard input (it may hold a password), loads
// the root of FOLDER as the directory tree does and exports it to OUTPUT:
// CSV with a line for every folder and file, the XML report at the full
// level, or the expandable HTML report or the workbook of the full branch
// as automation writes them. The export (with the loading of the levels it
// walks) is timed.
//
//   harrowmere-bench-export FOLDER OUTPUT --format csv|xml|html|excel
//
// prints "elements=N bytes=N seconds=S peak_mib=N".

#include "BenchGuiRun.h"
#include "BenchRootOf.h"
#include "ExcelExport.h"
#include "Exceptions.h"
#include "FolderDataHM.h"
#include "HRMXMLExport.h"
#include "HTMLExport.h"
#include "MemoryNodeTree.h"
#include "NodeReads.h"
#include "OptionObjects.h"
#include "OptionsTreeNodeHost.h"
#include "StatisticsCollections.h"
#include "TextExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <sys/resource.h>

#include <cstdio>

namespace {

// As the window's host: the nodes read their statistics from the database.
class TBenchHost : public TOptionsTreeNodeHost {
public:
    INodeTree* RootTree(const TCustomRootData*) override { return &View; }
    TNodeTotals QueryExtensionTotals(const TBaseDataHM* pNode) override
    {
        return ReadNodeTotals(pNode, false, SearchFilter());
    }
    TNodeTotals QueryOwnerTotals(const TBaseDataHM* pNode) override
    {
        return ReadNodeTotals(pNode, true, SearchFilter());
    }
    bool ReadsNodeTotals() override { return true; }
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
    const TBenchGuiRun run(
        "harrowmere-bench-export", "FOLDER OUTPUT --format csv|xml|html|excel", [](const QStringList& pArguments) {
            return pArguments.size() == 4 && pArguments[2] == QLatin1String("--format") &&
                   QStringList{"csv", "xml", "html", "excel"}.contains(pArguments[3]);
        });
    if (!run.ArgumentsFit())
        return 2;
    const QString output = run.Arguments()[1];
    const QString format = run.Arguments()[3];
    const bool xml = format == QLatin1String("xml");
    TBenchHost host;
    return run.Run(host, [&](TGUIDataBase& db) {
        const TBenchRoot root(db, run.Folder());
        std::unique_ptr<TFolderDataHM> top = root.ReadTop();
        top->AddToTree(host.View, true);

        QElapsedTimer timer;
        timer.start();
        qint64 elements = 0;
        bool written = false;
        if (xml) {
            TCounting<THRMXMLExport> exporter;
            written = exporter.Export(top.get(), output, TRecursionLevel::Full(), nullptr, nullptr);
            elements = exporter.Elements;
        } else if (format == QLatin1String("html") || format == QLatin1String("excel")) {
            std::unique_ptr<TBaseExport> exporter;
            if (format == QLatin1String("html"))
                exporter = std::make_unique<TCounting<TDynamicHTMLExport>>();
            else
                exporter = std::make_unique<TCounting<TExcelExport>>();
            written = exporter->Export(top.get(), output, TRecursionLevel::Full(), nullptr, nullptr);
            elements = format == QLatin1String("html")
                           ? static_cast<TCounting<TDynamicHTMLExport>&>(*exporter).Elements
                           : static_cast<TCounting<TExcelExport>&>(*exporter).Elements;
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
        return 0;
    });
}
