/*
 * Tests the pattern list, the file groups editor built around it, and the one-line pattern edit
 * with its dialog. They share one text form, in which the prefix "<||" marks an unchecked pattern
 * and quotes protect a delimiter inside a pattern. Steps that open a modal window block until it
 * closes, so the answer is always arranged before the call that opens it. Real message boxes need
 * the Qt presenter, which is registered just for those steps and taken away again.
 */
#include "FileGroupsEditFrame.h"
#include "PatternManager.h"
#include "PatternManagerEdit.h"

#include "Dialog.h"
#include "FormatSettings.h"
#include "ListViewEx.h"
#include "QtDialogPresenter.h"
#include "StandardFileTypes.h"
#include "TestEnv.h"
#include "WidgetTestUtils.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using WidgetTest::OnNextModal;

namespace {

// ASSERT_TRUE needs a function returning void and leaves only this helper when it fails, not the
// test that called it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Presses the button of the next message box.
void answerNextMessage(QString* seen)
{
    // Must be called before the action that opens the message, since that action does not return
    // until the box is closed. The label texts are collected only when the caller passes a string.
    OnNextModal([seen](QWidget* w) {
        if (seen)
            for (auto* label : w->findChildren<QLabel*>())
                *seen += label->text() + u'\n';
        for (auto* b : w->findChildren<QPushButton*>())
            if (b->text().contains("OK")) {
                b->click();
                return;
            }
        // Without an OK button the box is closed anyway; otherwise its modal loop would hold up
        // the test.
        w->close();
    });
}

} // namespace

// A path that ends in a separator gets a star at its end, a relative path with a separator inside
// gets one at both ends, and text that already has a wildcard stays. "cache/sub" becomes
// "*cache/sub*", for example.
TEST(PatternManager, FormattingInBothPathStylesAndTheUncheckedPrefix)
{
    TKovPatternManager m;
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"C:\\Temp\\", "C:\\Temp\\*"}, {"Temp\\Sub", "*Temp\\Sub*"}, {"C:\\*.tmp", "C:\\*.tmp"},
        {"/var/tmp/", "/var/tmp/*"},   {"cache/sub", "*cache/sub*"}, {"*.bak", "*.bak"},
    };
    for (const auto& c : cases) {
        const int i = m.AddString(c.typed);
        EXPECT_EQ(m.Items(i), c.stored) << c.typed;
    }
    const int count = m.Count();
    // Unchecked first, so that the check found after adding the pattern again can only come from
    // AddString.
    m.ListBox()->topLevelItem(m.IndexOf("*.bak"))->setCheckState(0, Qt::Unchecked);
    m.AddString("*.BAK"); // case differs only: the entry is checked, none added
    EXPECT_EQ(m.Count(), count);
    EXPECT_TRUE(m.Checked(m.IndexOf("*.bak")));

    m.Assign({"<||*.old", "*.tmp"}, true);
    EXPECT_EQ(m.Count(), 2);
    EXPECT_FALSE(m.Checked(m.IndexOf("*.old")));
    // With (false, true) the unchecked pattern is returned with its prefix; with (true, false) it
    // is left out.
    EXPECT_EQ(m.GetStrings(false, true), QStringList({"<||*.old", "*.tmp"}));
    EXPECT_EQ(m.GetStrings(true, false), QStringList({"*.tmp"}));
    m.Delimiter = ':';
    EXPECT_EQ(m.DelimitedText(), "<||*.old:*.tmp");
    // The quotes keep "a:b" together although ':' is the delimiter, so two patterns result and not
    // three.
    m.SetDelimitedText("\"a:b\":*.c");
    EXPECT_EQ(m.GetStrings(false, false), QStringList({"a:b", "*.c"}));
}

TEST(PatternManager, ExportsReadBackUnchangedAndMalformedFilesAreRefused)
{
    const QString dir = TestEnv::makeTempDir("patterns");
    TKovPatternManager m;
    // The patterns are picked to strain the formats: an unchecked one, one with a semicolon inside
    // and one with a letter outside ASCII. Each has to survive the text, CSV and XML files.
    m.Assign({"*.tmp", "<||*.old", "my file;1.txt", "*.\u00e4"}, true);
    for (const char* name : {"p.txt", "p.csv", "p.xml"}) {
        SCOPED_TRACE(name);
        m.ExportToFile(dir + "/" + name, false);
        TKovPatternManager back;
        ASSERT_TRUE(back.ImportFromFile(dir + "/" + name));
        // Unchecked patterns go out without their prefix and come back checked.
        EXPECT_EQ(back.GetStrings(false, true), QStringList({"*.tmp", "*.old", "my file;1.txt", "*.\u00e4"}));
    }
    // A byte-order mark is honoured.
    writeFile(dir + "/bom.txt", QByteArray("\xEF\xBB\xBF*.one\r\n*.two\r\n"));
    // Importing replaces the list: the four patterns from above are gone and the two from the file
    // remain, without the mark in front of the first.
    ASSERT_TRUE(m.ImportFromFile(dir + "/bom.txt"));
    EXPECT_EQ(m.GetStrings(false, false), QStringList({"*.one", "*.two"}));

    // A malformed file: the error names it and the list stays.
    writeFile(dir + "/bad.xml", "<GlobalOptions><unclosed>");
    QString seen;
    answerNextMessage(&seen);
    TQtDialogPresenter::Register();
    EXPECT_FALSE(m.ImportFromFile(dir + "/bad.xml"));
    TDialog::SetPresenter(nullptr);
    EXPECT_TRUE(seen.contains("bad.xml")) << seen.toStdString();
    EXPECT_EQ(m.GetStrings(false, false), QStringList({"*.one", "*.two"}));
    // A file that does not exist is refused as well, and the count below shows that the list was
    // left alone.
    EXPECT_FALSE(m.ImportFromFile(dir + "/missing.csv"));
    EXPECT_EQ(m.Count(), 2);
}

TEST(FileGroupsEditor, ExtensionsGroupsAndDrags)
{
    TFileGroupsEditFrame frame;
    TStandardFileTypes standard;
    frame.Assign(standard);
    // Later steps use the groups at rows 0 and 1, so the standard types have to supply them.
    ASSERT_GT(frame.Tree()->topLevelItemCount(), 2);

    const struct {
        const char* typed;
        const char* inserted;
    } cases[] = {{".TXT", "*.TXT"}, {"*txt", "*.txt"}, {"txt", "*.txt"}, {".*md", "*.md"}};
    for (const auto& c : cases)
        EXPECT_EQ(TFileGroupsEditFrame::FormatExtensionPattern(QString(c.typed).remove("*.")),
                  QString(c.inserted).remove("*.").prepend("*."))
            << c.typed;

    TKovPatternManager* p = frame.Patterns();
    const int before = p->Count();
    p->Edit()->setText("*.*");
    p->AddClicked();
    EXPECT_EQ(p->Count(), before); // all files: ignored
    p->Edit()->setText(".ZZQ");
    p->AddClicked();
    EXPECT_GE(p->IndexOf("*.ZZQ"), 0);
    // The new pattern must be in the selected group as well as in the visible list; one without
    // the other would lose it when the groups are read.
    EXPECT_GE(frame.SelectedGroup()->IndexOf("*.ZZQ"), 0);

    TQtDialogPresenter::Register();
    answerNextMessage(nullptr);
    // A separator cannot be part of an extension, so the entry is answered with a message and not
    // added. IndexOf gives a negative number for a pattern that is not there.
    p->Edit()->setText("a/b");
    p->AddClicked();
    EXPECT_LT(p->IndexOf("*.a/b"), 0);

    // A group whose name differs only in case is refused.
    const int groups = frame.FileTypeGroups().Count();
    QString seen;
    answerNextMessage(&seen);
    // Takes the caption of an existing group in capitals, so the new name differs from it in case
    // alone.
    frame.CaptionEdit()->setText(frame.Tree()->topLevelItem(0)->text(0).toUpper());
    frame.AddGroup();
    TDialog::SetPresenter(nullptr);
    EXPECT_EQ(frame.FileTypeGroups().Count(), groups);
    EXPECT_TRUE(seen.contains("already exists")) << seen.toStdString();

    // A drag moves the pattern to another group.
    TFileTypeGroupBase* source = frame.SelectedGroup();
    // The drop moves the list's current entry, so the pattern has to be made current first.
    p->ListBox()->setCurrentItem(p->ListBox()->topLevelItem(p->IndexOf("*.ZZQ")));
    QTreeWidgetItem* other = frame.Tree()->topLevelItem(1);
    ASSERT_TRUE(frame.DropPatternOn(other));
    EXPECT_LT(source->IndexOf("*.ZZQ"), 0);
    EXPECT_GE(frame.GroupByCaption(other->text(0), Qt::CaseSensitive)->IndexOf("*.ZZQ"), 0);
    // The visible list still belongs to the group the pattern has left, so the pattern must vanish
    // there too.
    EXPECT_LT(p->IndexOf("*.ZZQ"), 0);
}

TEST(PatternManagerEdit, TypingAndTheDialog)
{
    TKovPatternManagerEdit edit;
    edit.SetText("*.tmp;<||*.bak;\"a;b\"");
    EXPECT_EQ(edit.Edit()->text(), "*.tmp;a;b"); // the checked ones; the edit shows them joined
    EXPECT_EQ(edit.Patterns().Count(), 3);
    EXPECT_EQ(edit.GetPatternNoUncheckedAsText(), "*.tmp;a;b");

    // Typing replaces every pattern, unchecked ones included.
    QTest::keyClicks(edit.Edit(), ";*.iso");
    // The edit showed "a;b" without its quotes, so the typed text is split at every semicolon and
    // the one pattern becomes two.
    EXPECT_EQ(edit.Patterns().Count(), 4); // "*.tmp", "a", "b", "*.iso"
    EXPECT_EQ(edit.Patterns().IndexOf("<||*.bak"), -1);

    // The dialog: an entry unchecked there comes back with the prefix.
    OnNextModal([](QWidget* w) {
        // Runs while EditPatterns is waiting in its dialog. A failed assertion leaves only this
        // lambda.
        auto* manager = w->findChild<TKovPatternManager*>();
        ASSERT_TRUE(manager);
        manager->ListBox()->topLevelItem(manager->IndexOf("*.iso"))->setCheckState(0, Qt::Unchecked);
        for (auto* b : w->findChildren<QPushButton*>())
            if (b->text() == "OK")
                b->click();
    });
    ASSERT_TRUE(edit.EditPatterns());
    // In the edit's own list the prefix is part of the stored text, while the dialog's manager was
    // asked for the plain "*.iso" and holds the mark as a check state.
    EXPECT_GE(edit.Patterns().IndexOf("<||*.iso"), 0);
    EXPECT_FALSE(edit.Edit()->text().contains("iso"));
    // Rejecting the dialog must be reported as false, so callers can tell it from a confirmed
    // edit.
    OnNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_FALSE(edit.EditPatterns());
}
