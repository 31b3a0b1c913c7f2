// The main window on a scanned folder under a German locale: every text it
// shows on its pages (title, overview band, lists and their headers, the
// list of scans, the status bar, the charts and the treemap's legend) is in
// German; none of the program's English words is left.
#include "PopupTexts.h"
#include "ScannedWindowFixture.h"

#include "MainStatusBar.h"
#include "StandardFileTypes.h"

#include "ProgramStartup.h"
#include "Translation.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QLegendMarker>
#include <QMutex>
#include <QPieSlice>
#include <QRegularExpression>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextStream>
#include <QTranslator>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

using WidgetTest::WaitFor;

// Every text a view's rows show: its headers, then the display texts of its
// rows and of their children, as far as a person scrolls at a glance.
void AddViewTexts(const QAbstractItemView* pView, QStringList& pTexts)
{
    const QAbstractItemModel* model = pView->model();
    if (!model)
        return;
    for (int column = 0; column < model->columnCount(); ++column)
        pTexts << model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    std::function<void(const QModelIndex&, int)> rows = [&](const QModelIndex& pParent, int pDepth) {
        const int count = std::min(model->rowCount(pParent), 40);
        for (int row = 0; row < count; ++row) {
            for (int column = 0; column < model->columnCount(pParent); ++column)
                pTexts << model->index(row, column, pParent).data(Qt::DisplayRole).toString();
            if (pDepth < 2)
                rows(model->index(row, 0, pParent), pDepth + 1);
        }
    };
    rows(QModelIndex(), 0);
}

void AddChartTexts(QChart* pChart, QStringList& pTexts)
{
    pTexts << pChart->title();
    for (QAbstractAxis* axis : pChart->axes()) {
        pTexts << axis->titleText();
        if (auto* categories = qobject_cast<QBarCategoryAxis*>(axis))
            pTexts << categories->categories();
    }
    for (QLegendMarker* marker : pChart->legend()->markers())
        pTexts << marker->label();
}

// What the window shows of its visible widgets.
QStringList ShownTexts(QWidget* pWindow)
{
    QStringList texts{pWindow->windowTitle()};
    for (QWidget* widget : pWindow->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(pWindow))
            continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            texts << button->text();
        else if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        } else if (auto* group = qobject_cast<QGroupBox*>(widget))
            texts << group->title();
        else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < combo->count(); ++i)
                texts << combo->itemText(i);
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget))
            AddViewTexts(view, texts);
        else if (auto* chartView = qobject_cast<QChartView*>(widget))
            AddChartTexts(chartView->chart(), texts);
    }
    return texts;
}

// Asked before the program's translator for every text the window
// translates: keeps those the German texts have no entry for, and leaves
// the answer to the program's translator. Values and the system's type
// names are looked up as they come (a user "root", "PNG-Bild"): only the
// few that are the program's words have an entry.
class TMissingGerman : public QTranslator {
public:
    // The German texts of the bundle the program registered.
    bool Load() { return fGerman.load(QStringLiteral(":/harrowmere-language/harrowmere_de.qm")); }
    QString translate(const char* pContext, const char* pSource, const char* pDisambiguation, int pN) const override
    {
        const QLatin1String context(pContext ? pContext : "");
        if (context == QLatin1String("TShownValues") || context == QLatin1String("MimeTypeNames"))
            return QString();
        if (pSource && *pSource && fGerman.translate(pContext, pSource, pDisambiguation, pN).isNull()) {
            const QMutexLocker lock(&fLock);
            fMissing << QStringLiteral("%1: %2").arg(QLatin1String(pContext), QString::fromUtf8(pSource));
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
    QStringList Missing() const
    {
        const QMutexLocker lock(&fLock);
        QStringList missing = fMissing;
        missing.removeDuplicates();
        return missing;
    }

private:
    QTranslator fGerman;
    mutable QMutex fLock;
    mutable QStringList fMissing;
};

// The texts a page cuts: a column header narrower than its text, a value
// word ("(nicht verfügbar)") wider than its column, a status bar panel
// narrower than its text.
QStringList CutTexts(QWidget* pWindow)
{
    QStringList cut;
    for (auto* view : pWindow->findChildren<QTreeView*>()) {
        if (!view->isVisibleTo(pWindow) || !view->model() || view->isHeaderHidden())
            continue;
        QHeaderView* header = view->header();
        const QAbstractItemModel* model = view->model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (header->isSectionHidden(column) || header->sectionSize(column) == 0)
                continue;
            const QString caption = model->headerData(column, Qt::Horizontal).toString();
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            if (header->sectionSize(column) < header->fontMetrics().horizontalAdvance(caption) + 2 * margin)
                cut << view->objectName() + QStringLiteral(" header: ") + caption;
            for (int row = 0; row < std::min(model->rowCount(), 20); ++row) {
                const QString text = model->index(row, column).data().toString();
                if (text.startsWith(u'(') &&
                    view->fontMetrics().horizontalAdvance(text) + 8 > header->sectionSize(column))
                    cut << view->objectName() + QStringLiteral(" ") + caption + QStringLiteral(": ") + text;
            }
        }
    }
    if (auto* bar = pWindow->findChild<TMainStatusBar*>())
        for (int panel = 0; panel < TMainStatusBar::PanelCount; ++panel) {
            QLabel* label = bar->Panel(panel);
            if (panel != 3 && panel != 4 && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
                cut << QStringLiteral("status bar: ") + label->text();
        }
    return cut;
}

class GermanWindow : public TScannedWindowFixture {
protected:
    void SetUp() override
    {
        saved = qgetenv("LC_ALL");
        qputenv("LC_ALL", "de_DE.UTF-8");
        TTranslation::Reset();
        // The file groups as an options file written by a run in English
        // holds them.
        TStandardFileTypes english;
        TStartupEnvironment environment;
        environment.ProgramFolder = QStringLiteral(HM_PROGRAM_FOLDER);
        THarrowmereStartup::LoadLanguage(environment);
        ASSERT_TRUE(TTranslation::IsTranslationAvailable());
        ASSERT_TRUE(missing.Load());
        QCoreApplication::installTranslator(&missing);
        TScannedWindowFixture::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        options().fFileTypes->Assign(english);
        folder = base + "/Ordner";
        for (const auto& [name, size] : {std::pair{"a.txt", 1000}, std::pair{"lied.mp3", 70000},
                                         std::pair{"unter/c.txt", 20000}, std::pair{"unter/bild.png", 9000},
                                         std::pair{"unter/seite.1", 3000}})
            WriteFile(folder + "/" + name, size);
        ScanWithBench(folder, cs);
        Open(folder);
    }
    void TearDown() override
    {
        TScannedWindowFixture::TearDown();
        QCoreApplication::removeTranslator(&missing);
        TTranslation::Reset();
        if (saved.isNull())
            qunsetenv("LC_ALL");
        else
            qputenv("LC_ALL", saved);
    }

    QByteArray saved;
    QString folder;
    TMissingGerman missing;
};

TEST_F(GermanWindow, NoPageShowsTheProgramsEnglishWords)
{
    // Words of the program's own English texts that the window showed
    // untranslated; a German text has none of them as a whole word.
    static const QRegularExpression english(
        QStringLiteral("\\b(Files|Folders|Size|Allocated|Level|Last Modified|Last Accessed|not available|of:|"
                       "Free space|Owner|Extension|Percent|Others|Objects|Path|Scanned|Total|"
                       "Unknown|Deleted|Average|Miscellaneous|Manual page|image|document|remaining|Windows Explorer)\\b"));
    QStringList found, cut;
    QString dump;
    for (int page = 0; page < TMainForm::PageCount; ++page) {
        if (!form->MainPageControl->isTabVisible(page))
            continue;
        form->MainPageControl->setCurrentIndex(page);
        WaitFor([] { return false; }, 600);
        for (const QString& text : CutTexts(form.get()))
            cut << QString::number(page) + QStringLiteral(": ") + text;
        for (const QString& text : ShownTexts(form.get())) {
            dump += QString::number(page) + u'\t' + text + u'\n';
            if (english.match(text).hasMatch() && !text.contains(folder))
                found << QString::number(page) + QStringLiteral(": ") + text;
        }
    }
    if (const QString out = qEnvironmentVariable("HM_DUMP_TEXTS"); !out.isEmpty()) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly))
            file.write(dump.toUtf8());
    }
    if (!WidgetTest::ScreenshotDir().isEmpty()) {
        form->resize(1280, 760);
        for (const auto& [page, name] : {std::pair{int(TMainForm::ChartSheet), "main_window_german_charts"},
                                         std::pair{int(TMainForm::DetailsSheet), "main_window_german_details"}}) {
            form->MainPageControl->setCurrentIndex(page);
            WaitFor([] { return false; }, 700);
            WidgetTest::SaveScreenShot(form.get(), name);
        }
    }
    // The root's menu, as a right click on its row opens it.
    QAbstractItemView* tree = form->DirectoryTree();
    form->MainPageControl->setCurrentIndex(TMainForm::ChartSheet);
    const QPoint at = tree->visualRect(tree->model()->index(0, 0)).center();
    const QStringList menu = PopupTexts([&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(tree->viewport(), &event);
    });
    EXPECT_TRUE(menu.contains("Windows-Explorer")) << menu.join(" | ").toStdString();
    for (const QString& text : menu)
        if (english.match(text).hasMatch())
            found << QStringLiteral("menu: ") + text;
    found.removeDuplicates();
    EXPECT_TRUE(found.isEmpty()) << found.join(u'\n').toStdString();
    cut.removeDuplicates();
    EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    // Every text the window translated has its German.
    EXPECT_TRUE(missing.Missing().isEmpty()) << missing.Missing().join(u'\n').toStdString();
}

} // namespace
