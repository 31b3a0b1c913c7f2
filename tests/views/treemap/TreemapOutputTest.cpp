/*
 * Follows a finished chart out of the program: into image files, onto a printed page and onto the
 * clipboard. Each test shows a chart of one red and one blue leaf, sends it out and judges the
 * result by its format, its size and the number of pixels near those two colours. External tools
 * (file, pdfinfo, pdftoppm) inspect what was written, and printing goes to a private CUPS server,
 * without which that test is skipped.
 */
#include "TreemapChart.h"

#include "Exceptions.h"
#include "PrinterHelpers.h"
#include "PrivateCupsd.h"
#include "TreemapTestTree.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImageReader>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Two leaves in pure colours, so that any picture of the chart shows them.
void FillTwoColours(TTreemapTestTree& pSource, TCustomTreemapChart& pChart)
{
    // The colour's lowest byte is red, so 0x0000FF is red and 0xFF0000 blue. With 60 of 100 the
    // red leaf gets the larger part.
    pSource.SetColor(pSource.Add(1, 60, "red"), 0x0000FF);
    pSource.SetColor(pSource.Add(1, 40, "blue"), 0xFF0000);
    pChart.Events = pSource.Events();
}

// How many pixels come close to a colour.
int CountNear(const QImage& pImage, QColor pColor)
{
    int count = 0;
    for (int y = 0; y < pImage.height(); ++y)
        for (int x = 0; x < pImage.width(); ++x) {
            const QColor c = pImage.pixelColor(x, y);
            // Each channel may be off by up to 39, so a pixel passes for red with a red of at
            // least 216 and green and blue of at most 39.
            if (std::abs(c.red() - pColor.red()) < 40 && std::abs(c.green() - pColor.green()) < 40 &&
                std::abs(c.blue() - pColor.blue()) < 40)
                ++count;
        }
    return count;
}

// Returns standard output only. A tool that cannot be started gives an empty string, and the
// callers' checks fail on that.
QString RunTool(const QString& pProgram, const QStringList& pArguments)
{
    QProcess process;
    process.start(pProgram, pArguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

class TreemapOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running without a directory.
        ASSERT_TRUE(Dir.isValid());
        FillTwoColours(Source, Chart);
        Chart.resize(320, 240);
    }
    // Members are destroyed in reverse order, so the chart goes before the source that supplied
    // its events.
    QTemporaryDir Dir;
    TTreemapTestTree Source{100};
    TTreemapChart Chart;
};

} // namespace

TEST_F(TreemapOutputTest, SavingChoosesTheFormatByExtensionAndWritesTheAskedSize)
{
    // The extension is matched without regard to case, and tif is expected to hold a Windows
    // bitmap.
    const struct {
        const char* Name;
        const char* Type;
    } cases[] = {
        {"map.png", "PNG image data"}, {"map.Jpeg", "JPEG image data"}, {"map.JPG", "JPEG image data"},
        {"map.gif", "GIF image data"}, {"map.bmp", "PC bitmap"},        {"map.tif", "PC bitmap"},
    };
    for (const auto& c : cases) {
        const QString path = Dir.filePath(c.Name);
        Chart.SaveToFile(path, 300, 200);
        EXPECT_TRUE(RunTool("file", {"-b", path}).startsWith(c.Type))
            << c.Name << ": " << RunTool("file", {"-b", path}).toStdString();
        QImageReader reader(path);
        // Without this the reader could go by the extension, which does not fit the contents of
        // map.tif.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.size(), QSize(300, 200)) << c.Name;
    }
    // The picture holds the chart above its legend.
    const QImage png(Dir.filePath("map.png"));
    EXPECT_GT(CountNear(png.copy(0, 0, 300, 200 - Chart.LegendHeight()), Qt::red), 300 * 40);
    // Without a size: the control's; without the legend the chart fills it.
    Chart.SetLegend(false);
    Chart.SaveToFile(Dir.filePath("whole.png"));
    const QImage whole(Dir.filePath("whole.png"));
    EXPECT_EQ(whole.size(), QSize(320, 240));
    // The bottom 40 rows, where the legend would otherwise be, now hold part of the red leaf.
    EXPECT_GT(CountNear(whole.copy(0, 200, 320, 40), Qt::red), 0);
}

TEST_F(TreemapOutputTest, AVetoOrAnEmptyPathWritesNothingAndAFailedWriteNamesThePath)
{
    QStringList asked;
    bool allow = false;
    // The flag arrives as true and whatever the handler leaves in it decides; the list records
    // each path asked about.
    Chart.Events.OnBeforeSave = [&](TCustomTreemapChart*, const QString& pPath, bool& pDoSave) {
        EXPECT_TRUE(pDoSave);
        asked << pPath;
        pDoSave = allow;
    };
    const QString vetoed = Dir.filePath("vetoed.png");
    Chart.SaveToFile(vetoed);
    EXPECT_FALSE(QFile::exists(vetoed));
    EXPECT_EQ(asked, QStringList{vetoed});
    Chart.SaveToFile(QString());
    // An empty path ends the save before the handler is asked, so the list still holds one entry.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());

    allow = true;
    // A plain file cannot serve as a directory, so a path below it fails whatever rights the user
    // has.
    QFile blocker(Dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = Dir.filePath("file/map.png");
    try {
        Chart.SaveToFile(unwritable);
        ADD_FAILURE() << "no error";
    } catch (const EOSError& e) {
        EXPECT_TRUE(e.Message().contains(unwritable)) << e.Message().toStdString();
    }
}

// The program's printer on a queue of a print server of the test's own: one
// page that shows the chart's colours.
TEST_F(TreemapOutputTest, PrintingGivesOnePageWithTheChart)
{
    PrivateCupsd server;
    QString why;
    if (!server.StartWithQueue("treemap", why))
        GTEST_SKIP() << why.toStdString();
    // Drops any printer chosen earlier, so that the lookup below meets the server just started.
    // The reset and the cleared variable at the end do the same for later tests.
    TKovPrinter::Reset();
    ASSERT_TRUE(TKovPrinter::PrinterAvailable(false));
    TKovPrinter::Printer().setColorMode(QPrinter::Color);
    Chart.Print();
    ASSERT_TRUE(server.WaitForJob("treemap"));
    const QString pdf = server.Output("treemap");
    // The line end in the pattern keeps 10 or 12 pages from passing as 1.
    EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+1\\n")));
    const QString page = Dir.filePath("page");
    // The singlefile option leaves the page number out of the name, so the picture is exactly
    // page.png; 30 DPI is enough for counting colours.
    RunTool("pdftoppm", {"-png", "-r", "30", "-f", "1", "-l", "1", "-singlefile", pdf, page});
    const QImage image(page + ".png");
    ASSERT_FALSE(image.isNull());
    // The chart fills the page: both items are large there.
    const int area = image.width() * image.height();
    // The leaves hold 60 and 40 percent of the chart; the lower limits leave room for margins,
    // legend and edges.
    EXPECT_GT(CountNear(image, Qt::red), area / 5);
    EXPECT_GT(CountNear(image, Qt::blue), area / 8);
    TKovPrinter::Reset();
    qunsetenv("CUPS_SERVER");
}

// The clipboard of a real X server takes the chart with its legend (run
// under Xvfb as well as offscreen).
TEST(TreemapScreenshots, TheClipboardHoldsTheChart)
{
    TTreemapTestTree source{100};
    TTreemapChart chart;
    FillTwoColours(source, chart);
    chart.resize(320, 240);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    // Emptied first, so that a picture from before cannot pass for the chart.
    QApplication::clipboard()->clear();
    chart.CopyToClipboardBitmap();
    QTest::qWait(100);
    const QImage image = QApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(320, 240));
    EXPECT_GT(CountNear(image, Qt::red), 320 * 60);
    EXPECT_GT(CountNear(image, Qt::blue), 320 * 40);
}
