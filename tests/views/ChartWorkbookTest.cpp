// Charts placed on sheets of a workbook, read back by openpyxl.
#include "ChartBasePresenter.h"
#include "ChartAssemblyInstalled.h"
#include "ChartWorkbook.h"
#include "KOVXLSReadWrite.h"
#include "KovCharts.h"
#include "Path.h"
#include "ProgramOptionsGuard.h"
#include "OfficeReaders.h"
#include "ScriptedDialogPresenter.h"
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The sheets of a workbook with their pictures, as openpyxl reads them.
QJsonArray SheetsWithImages(const QString& pFile)
{
    QString error;
    const QJsonArray sheets = OfficeReaders::XlsxSheetImages(pFile, &error);
    // A failed read is recorded here without ending the test, and the list is returned all the
    // same, so callers check its size before they index into it.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return sheets;
}

// TChartAssemblyInstalled is the first base, so it is constructed before the charts and presenters
// below and destroyed after them. Moving it behind the members' lifetime would build them without
// it.
class ChartWorkbook : private TChartAssemblyInstalled, public ::testing::Test {
protected:
    void SetUp() override
    {
        fDir = TestEnv::makeTempDir(QStringLiteral("chart-workbook"));
        // Gives three slices of 10, 20 and 30. The shift binds tighter than the or, so the colours
        // are 0xFFFF0000, 0xFFFFFF00 and 0xFF00FFFF; without the or, the alpha byte would be
        // shifted out to 0 for the second and third slice.
        for (int i = 0; i < 3; ++i)
            fPie.AddValue(i, 10 * (i + 1), QStringLiteral("part %1").arg(i), 0xFFFF0000 >> (8 * i) | 0xFF000000);
        fBar.AddValue(0, 5, QStringLiteral("one"), 0xFF0000FF);
    }
    void TearDown() override
    {
        QDir(fDir).removeRecursively();
    }
    // Charts' images waiting in the private temporary folder.
    static QStringList LeftImages()
    {
        // The filter takes files only, so a folder whose name also starts with chart- is not
        // counted as a left image.
        return QDir(TPath::GetTempPath()).entryList({QStringLiteral("chart-*")}, QDir::Files);
    }

    TProgramOptionsGuard fOptions;
    // Keeps the texts of dialogs shown during a test; the last test looks there for the path that
    // could not be written.
    TScriptedDialogs fDialogs;
    QString fDir;
    TKovPieChart fPie;
    TKovBarChart fBar;
    // The presenters take the addresses of the charts, so they stay declared after them: members
    // are destroyed in reverse order and each chart outlives its presenter.
    TKovChartBasePresenter fPiePresenter{&fPie};
    TKovChartBasePresenter fBarPresenter{&fBar};
};

TEST_F(ChartWorkbook, EachChartGetsASheetWithItsImageInFrontOfTheSheetsThere)
{
    const QString file = fDir + QStringLiteral("/report.xlsx");
    QString error;
    // The workbook does not exist yet, so this call also creates it.
    ASSERT_TRUE(SaveChartsToWorkbook(file, {{QStringLiteral("Tree"), &fBarPresenter}}, 300, 200,
                                     QStringLiteral("Harrowmere"), error))
        << error.toStdString();
    // A second call adds in front; a name already there gets a number.
    ASSERT_TRUE(SaveChartsToWorkbook(file,
                                     {{QStringLiteral("Folders pie chart"), &fPiePresenter},
                                      {QStringLiteral("tree"), &fBarPresenter}},
                                     -1, -1, QStringLiteral("Harrowmere"), error))
        << error.toStdString();

    const QJsonArray sheets = SheetsWithImages(file);
    ASSERT_EQ(sheets.size(), 3);
    // The order is that of the second call's list, followed by the sheet from the first call.
    // Passing -1 for both sides gives 800 by 800, while Tree keeps its earlier 300 by 200. The
    // names tree and Tree differ only in case and still count as equal, hence tree (2).
    const struct {
        const char* Name;
        int Width, Height;
    } expected[] = {{"Folders pie chart", 800, 800}, {"tree (2)", 800, 800}, {"Tree", 300, 200}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].Name);
        const QJsonObject sheet = sheets[i].toObject();
        EXPECT_EQ(sheet["name"].toString(), QString::fromUtf8(expected[i].Name));
        const QJsonArray images = sheet["images"].toArray();
        ASSERT_EQ(images.size(), 1);
        const QJsonObject image = images[0].toObject();
        EXPECT_EQ(image["col"].toInt(), 0);
        EXPECT_EQ(image["row"].toInt(), 0);
        EXPECT_EQ(OfficeReaders::PictureFormatAndSize(image), std::make_pair(QByteArray("jpeg"), QSize(expected[i].Width, expected[i].Height)));
        // A chart's sheet holds the picture alone, with no cell values beside it.
        EXPECT_EQ(sheet["cells"].toInt(), 0);
    }
    EXPECT_TRUE(LeftImages().isEmpty()) << LeftImages().join(u' ').toStdString();
}

// Charts put into an Excel 97 report: the report's cells read in xlrd as
// before, our reader finds each chart's picture at the first cell of its
// sheet, and so does the office suite when it converts the workbook.
TEST_F(ChartWorkbook, AnExcel97ReportCarriesTheChartsPictures)
{
    const QString file = fDir + QStringLiteral("/report.xls");
    QString error;
    {
        // The inner scope destroys the writer before other readers open the file.
        auto book = TKOVXLSReadWrite::CreateForFile(file, QStringLiteral("Harrowmere"), error);
        ASSERT_TRUE(book) << error.toStdString();
        TXlsxSheet* sheet = book->AddSheetWithUniqueName(QStringLiteral("Report"));
        // Four cells are written in total, the number looked for again at the end in the converted
        // workbook.
        book->WriteText(sheet, 0, 0, QStringLiteral("Folder"));
        book->WriteText(sheet, 1, 0, QStringLiteral("Size"));
        book->WriteText(sheet, 0, 1, QStringLiteral("/srv/data"));
        book->WriteNumber(sheet, 1, 1, 42.5);
        ASSERT_TRUE(book->WriteSecure(error)) << error.toStdString();
    }
    const QJsonObject before = OfficeReaders::XlsSheets(file);
    // Without this check the comparison of the Report sheet below could succeed on two missing
    // values.
    ASSERT_FALSE(before.value(QStringLiteral("Report")).toObject().value(QStringLiteral("cells")).toArray().isEmpty());
    ASSERT_TRUE(SaveChartsToWorkbook(file,
                                     {{QStringLiteral("Pie"), &fPiePresenter}, {QStringLiteral("Bar"), &fBarPresenter}},
                                     300, 200, QStringLiteral("Harrowmere"), error))
        << error.toStdString();
    const QJsonObject after = OfficeReaders::XlsSheets(file);
    EXPECT_EQ(after.value(QStringLiteral("order")).toArray(), (QJsonArray{"Pie", "Bar", "Report"}));
    EXPECT_EQ(after.value(QStringLiteral("Report")), before.value(QStringLiteral("Report")));

    // Opens the finished file again through the class that wrote it, now to look sheets up by
    // name.
    std::unique_ptr<TKOVXLSReadWrite> read = TKOVXLSReadWrite::CreateForFile(file, QString(), error);
    ASSERT_TRUE(read) << error.toStdString();
    for (const QString& name : {QStringLiteral("Pie"), QStringLiteral("Bar")}) {
        SCOPED_TRACE(name.toStdString());
        const TXlsxSheet* sheet = read->GetSheetByName(name);
        ASSERT_TRUE(sheet);
        ASSERT_EQ(sheet->Images.size(), 1u);
        EXPECT_EQ(sheet->Images[0].Row, 0u);
        EXPECT_EQ(sheet->Images[0].Col, 0u);
        EXPECT_TRUE(sheet->Images[0].Data.startsWith("\xFF\xD8")) << "a JPEG";
        // A scale of 1 shows the picture at its own size. The tolerance lets 1.015 pass, but not
        // 1.03.
        EXPECT_NEAR(sheet->Images[0].XScale, 1, 0.02);
        EXPECT_NEAR(sheet->Images[0].YScale, 1, 0.02);
    }
    EXPECT_TRUE(LeftImages().isEmpty());

    // The conversion comes last because skipping returns from the test at once: on a machine
    // without the office suite the checks above have still run, and a failure among them still
    // counts.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "no office suite to convert the workbook";
    // The folder is deleted with this object, so the converted file has to be read before the test
    // ends.
    QTemporaryDir out;
    const QString converted = OfficeReaders::OfficeConvert(file, QStringLiteral("xlsx"), out.path());
    ASSERT_FALSE(converted.isEmpty());
    const QJsonArray sheets = SheetsWithImages(converted);
    ASSERT_EQ(sheets.size(), 3);
    // The first two sheets are the charts; the third is the report, which has no picture to check.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject sheet = sheets[i].toObject();
        SCOPED_TRACE(sheet[QStringLiteral("name")].toString().toStdString());
        const QJsonArray images = sheet[QStringLiteral("images")].toArray();
        ASSERT_EQ(images.size(), 1);
        EXPECT_EQ(images[0][QStringLiteral("col")].toInt(), 0);
        EXPECT_EQ(images[0][QStringLiteral("row")].toInt(), 0);
        // Only the size is compared, leaving open which image format the converted file holds.
        EXPECT_EQ(OfficeReaders::PictureFormatAndSize(images[0]).second, QSize(300, 200));
    }
    EXPECT_EQ(sheets[2].toObject()[QStringLiteral("cells")].toInt(), 4);
}

TEST_F(ChartWorkbook, AFileThatCannotBeWrittenIsNamedAndNothingIsLeft)
{
    // A folder nobody may write to: with root's rights only the kernel's own refuses.
    QString folder = fDir + QStringLiteral("/locked");
    // Permission bits do not hold back root, so the folder prepared in the other branch would
    // accept the file. Creating a file in /proc fails for root too.
    if (::geteuid() == 0)
        folder = QStringLiteral("/proc");
    else {
        QDir().mkpath(folder);
        // Read and execute without write let the folder be entered and listed, but no new entry
        // can be made in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    const QString file = folder + QStringLiteral("/report.xlsx");
    QString error;
    EXPECT_FALSE(SaveChartsToWorkbook(file, {{QStringLiteral("Pie"), &fPiePresenter}}, -1, -1,
                                      QStringLiteral("Harrowmere"), error));
    // The message has to carry the full path as it was passed in, not just the file name.
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(LeftImages().isEmpty());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(ChartWorkbook, AMissingChartLeavesTheWorkbookAsItWas)
{
    const QString file = fDir + QStringLiteral("/report.xlsx");
    QString error;
    ASSERT_TRUE(SaveChartsToWorkbook(file, {{QStringLiteral("Bar"), &fBarPresenter}}, 100, 100,
                                     QStringLiteral("Harrowmere"), error));
    const QByteArray before = TestEnv::readFile(file);
    // The usable chart stands before the null one on purpose: a save that changed the workbook
    // chart by chart would already have added Pie when it reached None.
    EXPECT_FALSE(SaveChartsToWorkbook(file, {{QStringLiteral("Pie"), &fPiePresenter}, {QStringLiteral("None"), nullptr}},
                                      100, 100, QStringLiteral("Harrowmere"), error));
    EXPECT_TRUE(error.contains(file)) << error.toStdString();
    // Compared byte by byte, so even rewriting the workbook with the same sheets could show up as
    // a difference.
    EXPECT_EQ(TestEnv::readFile(file), before);
    EXPECT_TRUE(LeftImages().isEmpty());
}

// What the presenters write on their own: each image type at the asked size
// (the chart's default without one), and no file in a folder that refuses it.
TEST_F(ChartWorkbook, PresentersWriteEachImageTypeAtTheAskedSize)
{
    // Format is the name the image reader reports, which for jpg is jpeg. The last case uses the
    // same path as the first, so reading 800 by 800 instead of 640 by 480 also shows that an
    // existing image is replaced.
    const struct {
        const char* Extension;
        QByteArray Format;
        int Width, Height;
        QSize Read;
    } cases[] = {{"png", "png", 640, 480, {640, 480}}, {"jpg", "jpeg", 320, 200, {320, 200}},
                 {"bmp", "bmp", 200, 300, {200, 300}},  {"gif", "gif", 150, 100, {150, 100}},
                 {"png", "png", -1, -1, {800, 800}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Extension);
        const QString path = fDir + QStringLiteral("/pie.") + QString::fromUtf8(c.Extension);
        ASSERT_TRUE(fPiePresenter.Export(TExportOptions::Create(path, TFileFilter::ffUndefined, c.Width, c.Height)));
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), c.Format);
        EXPECT_EQ(reader.read().size(), c.Read) << reader.errorString().toStdString();
    }
    // Gives /proc/pie.png for root and //pie.png for others, which Linux takes as a file in the
    // root folder. The dialog text is searched for this same spelling, double slash included.
    const QString refused = (::geteuid() == 0 ? QStringLiteral("/proc") : QStringLiteral("/")) + QStringLiteral("/pie.png");
    EXPECT_FALSE(fPiePresenter.Export(TExportOptions::Create(refused, TFileFilter::ffUndefined, 100, 100)));
    EXPECT_FALSE(QFile::exists(refused));
    // Export returns just a bool, so the reason for a failure reaches the user through a dialog,
    // whose text was recorded by the fixture.
    const QString shown = fDialogs.Presenter->Texts.join(u'\n');
    EXPECT_TRUE(shown.contains(refused)) << shown.toStdString();
}

} // namespace
