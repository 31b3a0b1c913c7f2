/*
 * Drives modal input and file dialogs without a user. A test first registers a handler with
 * OnNextModal, then makes the call that blocks in the dialog; the handler receives the dialog
 * widget, checks it, fills it in and closes it, after which the call returns and the test looks at
 * the result and at the caller's variables. The order matters, because a handler registered after
 * the call would come too late. File dialog tests work in temporary folders.
 */
#include "CheckBoxFileDialog.h"
#include "Dialog.h"
#include "EventLogStore.h"
#include "GlobalOptions.h"
#include "InputQuery.h"
#include "SpinEdit.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"
#include "WindowsEventLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimeEdit>
#include <QTreeView>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;

namespace {

// Matches the caption exactly and gives nullptr when no button has it. pressOk and pressCancel use
// the result directly, so they need a dialog that really shows that caption.
QPushButton* button(QWidget* w, const QString& text)
{
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

void pressOk(QWidget* w) { button(w, "OK")->click(); }
void pressCancel(QWidget* w) { button(w, "Cancel")->click(); }

// Answers the next file dialog with a name and the file type chooseType picks.
void answerFileDialog(const QString& name, std::function<int(QFileDialog*)> chooseType)
{
    // The handler runs after this function has returned, so name and chooseType are captured by
    // value. What chooseType itself captures by reference must live until the dialog call is over.
    OnNextModal([=](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // A failed ASSERT leaves only this handler, not the test that registered it.
        ASSERT_TRUE(dialog);
        // chooseType returns an index into the name filters, which is turned into the filter's
        // text because selectNameFilter takes text.
        dialog->selectNameFilter(dialog->nameFilters().value(chooseType(dialog)));
        // Typed, as a user would.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
        // QFileDialog declares accept as protected, so it is reached by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
}

} // namespace

// Runs the same edit twice, once cancelled and once confirmed, so the only difference between
// "old" and "new" is the button pressed.
TEST(InputQuery, ValuesChangeOnlyOnOk)
{
    QString value = "old";
    OnNextModal([](QWidget* w) {
        w->findChild<QLineEdit*>()->setText("new");
        pressCancel(w);
    });
    EXPECT_FALSE(TInputQuery::QueryString("Caption", "Name:", value));
    EXPECT_EQ(value, "old");
    OnNextModal([](QWidget* w) {
        w->findChild<QLineEdit*>()->setText("new");
        pressOk(w);
    });
    EXPECT_TRUE(TInputQuery::QueryString("Caption", "Name:", value));
    EXPECT_EQ(value, "new");

    QString user = "u", password;
    OnNextModal([](QWidget* w) {
        const auto edits = w->findChildren<QLineEdit*>();
        ASSERT_EQ(edits.size(), 2);
        // The second edit is the password field; the dialog must hide what is typed there while
        // the caller still gets the plain text.
        EXPECT_EQ(edits[1]->echoMode(), QLineEdit::Password);
        edits[1]->setText("secret");
        pressOk(w);
    });
    EXPECT_TRUE(TInputQuery::UserAndPwd("Log on", "User:", "Password:", u'*', user, password));
    EXPECT_EQ(password, "secret");

    int number = 5;
    OnNextModal([](QWidget* w) {
        // 500 lies above the allowed range of 1 to 100, so the caller must get 100 and not the
        // number entered.
        w->findChild<TKOVSpinEdit*>()->SetValue(500);
        pressOk(w);
    });
    EXPECT_TRUE(TInputQuery::QueryInteger("Count", "How many?", number, 1, 100, 1));
    EXPECT_EQ(number, 100);
}

// The query is made on a worker thread, but its dialog has to run on the main thread, which
// therefore must keep handling events while the worker waits for the answer.
TEST(InputQuery, AskedFromAWorkerThreadOnTheMainThread)
{
    QString value = "old";
    // -1 means no answer yet; the worker stores 1 for OK or 0 for Cancel, which ends the loop
    // below.
    std::atomic<int> result{-1};
    OnNextModal([](QWidget* w) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        w->findChild<QLineEdit*>()->setText("from worker");
        pressOk(w);
    });
    std::thread worker([&] { result = TInputQuery::QueryString("Caption", "Name:", value) ? 1 : 0; });
    // Joining the worker right away would deadlock: it waits for a dialog that only this thread's
    // event handling can show.
    while (result == -1)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // value is written on behalf of the worker, so it is read only after the join.
    worker.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(value, "from worker");
}

TEST(InputQuery, DatePickersAndComboBox)
{
    TDateTime day = 45000; // whole days: one date picker
    OnNextModal([](QWidget* w) {
        EXPECT_EQ(w->findChildren<QDateEdit*>().size(), 1);
        // Either there is no time edit at all, or one for each date edit.
        EXPECT_TRUE(w->findChildren<QTimeEdit*>().isEmpty() ||
                    w->findChildren<QTimeEdit*>().size() == w->findChildren<QDateEdit*>().size());
        pressOk(w);
    });
    // OK was pressed, yet the result is false, since the result tells whether the date changed and
    // not which button closed the dialog.
    EXPECT_FALSE(TInputQuery::DatePicker("Date", "Day:", day, 0, 0, TDateKind::dtkDate, true)); // unchanged
    // The fraction of a TDateTime is the time of day, so .5 is noon. A value with a fraction
    // brings up a time edit even though the kind passed is still dtkDate.
    TDateTime moment = 45000.5;
    OnNextModal([](QWidget* w) {
        // QDateEdit and QTimeEdit both derive from QDateTimeEdit, so one search finds both, and
        // the time edit is expected last.
        auto* time = qobject_cast<QTimeEdit*>(w->findChildren<QDateTimeEdit*>().last());
        ASSERT_TRUE(time);
        time->setTime(QTime(18, 0));
        pressOk(w);
    });
    EXPECT_TRUE(TInputQuery::DatePicker("Date", "When:", moment, 0, 0, TDateKind::dtkDate, true));
    // 18:00 is 18 / 24 = 0.75 of a day; the day 45000 stays. The tolerance of 1e-6 days is under a
    // tenth of a second.
    EXPECT_NEAR(moment, 45000.75, 1e-6);

    QString text = "typed";
    OnNextModal([](QWidget* w) {
        EXPECT_FALSE(w->findChild<QComboBox*>()->isEditable());
        pressCancel(w);
    });
    // Cancel gives -2, which cannot be mistaken for a row index, and leaves the text alone even
    // though "typed" is not in the list.
    EXPECT_EQ(TInputQuery::ComboBox("Pick", "Which:", {"a", "b"}, text, nullptr, true, true), -2);
    EXPECT_EQ(text, "typed");
    OnNextModal([](QWidget* w) {
        w->findChild<QComboBox*>()->setCurrentIndex(1);
        pressOk(w);
    });
    // OK returns the index of the chosen row and puts that row's text into the variable.
    EXPECT_EQ(TInputQuery::ComboBox("Pick", "Which:", {"a", "b"}, text, nullptr, false, false), 1);
    EXPECT_EQ(text, "b");
}

// With -NOGUI on the command line a query must return as if cancelled, without opening a dialog;
// no handler is registered here, so an open dialog would have nobody to close it. The questions go
// to the event log instead, which is pointed at a temporary folder so that its entries can be
// counted.
TEST(InputQuery, NobodyToAskMeansCancel)
{
    const QString logDir = TestEnv::makeTempDir("query-log");
    TWindowsEventLog::SetStoreFolder(logDir);
    TKovGlobalOptions::CommandLineArguments = [] { return QStringList{"p", "-NOGUI"}; };
    QString value = "kept";
    EXPECT_FALSE(TInputQuery::QueryString("Caption", "Name:", value));
    EXPECT_EQ(value, "kept");
    EXPECT_TRUE(PromptForFileName({TFileFilter::ffText}, TFileFilter::ffText, "Save", {}, true).isEmpty());
    // The command line and the log folder are put back before the ASSERT below, which would leave
    // the test on failure and carry the changed settings into later tests.
    TKovGlobalOptions::CommandLineArguments = [] { return QCoreApplication::arguments(); };
    TWindowsEventLog::SetStoreFolder(QString());
    const auto log = TEventLogStore("Application", logDir).ReadAll();
    // One entry for the query and one for the file prompt, the query's first.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].MessageText, "Caption\r\nName:");
}

TEST(FileDialogs, SaveDialogAddsTheExtensionAndFollowsTheType)
{
    const QString dir = TestEnv::makeTempDir("save-dialog");
    // In the first case the name has no extension and takes the one of the chosen type. In the
    // second, "list.csv" under all files keeps its name, and the type follows the extension to
    // ffCsv. In the third, CSV is not among the types offered, so no type fits the extension;
    // ffUndefined marks that case, where the first type in the dialog is expected.
    const struct {
        TFileFilters filters;
        const char* typed;
        bool allFiles;
        const char* expectedName;
        TFileFilter expectedType;
    } cases[] = {
        {{TFileFilter::ffText, TFileFilter::ffHtml}, "report", false, "report.html", TFileFilter::ffHtml},
        {{TFileFilter::ffText, TFileFilter::ffHtml, TFileFilter::ffCsv, TFileFilter::ffAllFiles}, "list.csv", true,
         "list.csv", TFileFilter::ffCsv},
        {{TFileFilter::ffText, TFileFilter::ffHtml, TFileFilter::ffAllFiles}, "list.csv", true, "list.csv",
         TFileFilter::ffUndefined},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TKOVCheckBoxSaveDialog d;
        d.SetFileFilters(c.filters);
        d.DefaultFolder = dir;
        // Set by the callback while the dialog is open, because the order of the types is read
        // from the dialog's own list and not from the order in the table.
        TFileFilter first = TFileFilter::ffUndefined;
        answerFileDialog(dir + "/" + c.typed, [&](QFileDialog* fd) {
            EXPECT_FALSE(fd->findChild<QCheckBox*>()); // no captions: no check boxes
            // The static pointer names the running dialog only during Execute; it must be null
            // again afterwards.
            EXPECT_EQ(TKOVCheckBoxOpenDialog::ExecutingCheckBoxDialog, &d);
            const auto& types = d.FileTypes();
            first = types.first().first;
            // The row of the type wanted by this case: all files if the case asks for it,
            // otherwise HTML.
            int wanted = 0;
            for (int i = 0; i < types.size(); ++i)
                if (c.allFiles ? types[i].first == TFileFilter::ffAllFiles : types[i].first == TFileFilter::ffHtml)
                    wanted = i;
            return wanted;
        });
        ASSERT_TRUE(d.Execute());
        EXPECT_EQ(d.FileName, dir + "/" + c.expectedName);
        EXPECT_EQ(d.FileType(), c.expectedType == TFileFilter::ffUndefined ? first : c.expectedType);
        EXPECT_EQ(TKOVCheckBoxOpenDialog::ExecutingCheckBoxDialog, nullptr);
    }
}

// Covers the variants that take a properties record or single arguments. The record is both input
// and output: after OK it holds the changed check state, the chosen type and the full file name.
TEST(FileDialogs, CheckBoxesAndPrompts)
{
    const QString dir = TestEnv::makeTempDir("prompt-dialog");
    TKovSaveDialogProperties p = TKovSaveDialogProperties::GraphicExport(dir + "/chart", true);
    EXPECT_EQ(p.FileFilterSelected, TFileFilter::ffBmp);
    OnNextModal([](QWidget* w) {
        auto* box = w->findChild<QCheckBox*>("CheckBox1");
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), "O&pen file after saving");
        EXPECT_TRUE(box->isChecked());
        box->setChecked(false);
        auto* dialog = qobject_cast<QFileDialog*>(w);
        EXPECT_TRUE(dialog->selectedNameFilter().startsWith(GetFileFilterCaption(TFileFilter::ffBmp)));
        // The name is not typed here. "chart" comes from the properties, and the .bmp checked
        // below is added on accepting.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(TKOVCheckBoxSaveDialog::ShowCheckBoxDialog(nullptr, p));
    EXPECT_FALSE(p.CheckState1);
    EXPECT_EQ(p.FileFilterSelected, TFileFilter::ffBmp);
    EXPECT_TRUE(p.FileName.endsWith(".bmp")) << p.FileName.toStdString();

    // A rejected dialog is reported as an empty name.
    OnNextModal([](QWidget* w) { qobject_cast<QFileDialog*>(w)->reject(); });
    EXPECT_TRUE(PromptForFileName({TFileFilter::ffText}, TFileFilter::ffText, "Save list", {}, true).isEmpty());
    answerFileDialog(dir + "/notes", [](QFileDialog* fd) {
        // Picks the last filter whose text contains an asterisk. The name must still end in .txt,
        // the type the prompt was given.
        return int(fd->nameFilters().indexOf(fd->nameFilters().filter("*").last()));
    });
    EXPECT_EQ(PromptForFileName({TFileFilter::ffText}, TFileFilter::ffText, "Save list", {}, true), dir + "/notes.txt");
}

// The save dialog's detail list shows the files' dates and sizes whole.
TEST(FileDialogs, SaveDialogShowsDatesWhole)
{
    const QString dir = TestEnv::makeTempDir("dates-dialog");
    // The list needs at least one file, so that the columns have a date and a size to be measured
    // against.
    QFile file(dir + "/report.html");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    TKovSaveDialogProperties p = TKovSaveDialogProperties::Create("Export the report");
    p.FileFilters = TFileFilters{TFileFilter::ffAllFiles};
    p.FileFilterSelected = TFileFilter::ffAllFiles;
    p.DefaultFolder = dir;
    OnNextModal([](QWidget* w) {
        auto* view = w->findChild<QTreeView*>(QStringLiteral("treeView"));
        ASSERT_TRUE(view);
        qobject_cast<QFileDialog*>(w)->setViewMode(QFileDialog::Detail);
        // The file system model fills in the background, so the rows are not there when the dialog
        // opens. The short wait after it leaves time for the column widths to settle.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->model()->rowCount(view->rootIndex()) > 0; }, 5000));
        QTest::qWait(50);
        const QModelIndex first = view->model()->index(0, 0, view->rootIndex());
        for (int c = 1; c < view->header()->count(); ++c) {
            // A hidden column has width 0 and would fail both comparisons.
            if (view->header()->isSectionHidden(c))
                continue;
            const QString text = first.siblingAtColumn(c).data().toString();
            // Strictly greater, since a column exactly as wide as its text leaves no room for the
            // cell's margins.
            EXPECT_GT(view->columnWidth(c), view->fontMetrics().horizontalAdvance(text)) << text.toStdString();
            EXPECT_GE(view->columnWidth(c), view->header()->sectionSizeHint(c)) << c;
        }
        QMetaObject::invokeMethod(w, "reject");
    });
    EXPECT_FALSE(TKOVCheckBoxSaveDialog::ShowCheckBoxDialog(nullptr, p));
}

// The same row is picked twice; Cancel must leave index at 0, and OK must set it to 2.
TEST(SingleControlDialog, ListBoxChoiceOnlyOnOk)
{
    int index = 0;
    OnNextModal([](QWidget* w) {
        auto* list = w->findChild<QListWidget*>();
        ASSERT_TRUE(list);
        EXPECT_GE(list->width(), 300);
        list->setCurrentRow(2);
        pressCancel(w);
    });
    EXPECT_EQ(TSingleControlDialog::ShowListBoxDialog({"a", "b", "c"}, index, "Pick one:", "List"), QDialog::Rejected);
    EXPECT_EQ(index, 0);
    OnNextModal([](QWidget* w) {
        w->findChild<QListWidget*>()->setCurrentRow(2);
        pressOk(w);
    });
    EXPECT_EQ(TSingleControlDialog::ShowListBoxDialog({"a", "b", "c"}, index, "Pick one:", "List"), QDialog::Accepted);
    EXPECT_EQ(index, 2);
}

TEST(FileDialogs, OpenDialogHandsBackSeveralNamesAsOneText)
{
    // Names are joined by semicolons. A name with a space, a semicolon or a quote is put in
    // quotes, and quotes inside it are doubled, so /a/"g" becomes "/a/""g""". The plain name stays
    // bare.
    EXPECT_EQ(TKOVCheckBoxOpenDialog::DelimitedFileNames({"/a/b.txt", "/a/c d.txt", "/a/e;f", "/a/\"g\""}),
              "/a/b.txt;\"/a/c d.txt\";\"/a/e;f\";\"/a/\"\"g\"\"\"");

    const QString dir = TestEnv::makeTempDir("open-dialog");
    for (const char* name : {"one.txt", "two.txt"}) {
        QFile f(dir + "/" + name);
        // Opening for writing creates the empty file, and the end of the loop body closes it, so
        // the names typed below belong to real files.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TKovSaveDialogProperties p = TKovSaveDialogProperties::Create("Open lists");
    p.FileFilters = TFileFilters{TFileFilter::ffText};
    p.FileFilterSelected = TFileFilter::ffText;
    p.FileName.clear();
    p.DefaultFolder = dir;
    p.AllowMultiSelect = true;
    OnNextModal([](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        // Qt's own notation for several files is quoted names separated by spaces. The result
        // below has full paths joined by semicolons, and no quotes as neither path needs them.
        dialog->findChild<QLineEdit*>("fileNameEdit")->setText("\"one.txt\" \"two.txt\"");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    ASSERT_TRUE(TKOVCheckBoxOpenDialog::ShowCheckBoxDialog(nullptr, p));
    EXPECT_EQ(p.FileName, dir + "/one.txt;" + dir + "/two.txt");

    // The kinds alone, in kind order, when the dialog has no set of kinds.
    TKOVCheckBoxOpenDialog d;
    d.InitFileTypes(TFileFilters{TFileFilter::ffHtml, TFileFilter::ffText});
    ASSERT_EQ(d.FileTypes().size(), 2);
    EXPECT_LT(int(d.FileTypes()[0].first), int(d.FileTypes()[1].first));
}

TEST(FileDialogs, SaveDialogFromSingleValues)
{
    const QString dir = TestEnv::makeTempDir("save-values");
    TKOVCheckBoxSaveDialogResult r;
    answerFileDialog(dir + "/sizes", [](QFileDialog* fd) {
        // The second box starts checked, as passed in, while the first starts unchecked; both
        // states come back untouched in the result.
        EXPECT_TRUE(fd->findChild<QCheckBox*>("CheckBox2")->isChecked());
        // ffCsv is passed second in the set but is the default, so row 0 is CSV and "sizes"
        // becomes sizes.csv.
        return 0; // the default kind comes first
    });
    ASSERT_TRUE(TKOVCheckBoxSaveDialog::ShowCheckBoxDialog(nullptr, r, {TFileFilter::ffText, TFileFilter::ffCsv},
                                                           TFileFilter::ffCsv, "First", false, "Second", true,
                                                           false, {}));
    EXPECT_EQ(r.FileName, dir + "/sizes.csv");
    EXPECT_EQ(r.FileType, TFileFilter::ffCsv);
    EXPECT_FALSE(r.Checked1);
    EXPECT_TRUE(r.Checked2);
}
