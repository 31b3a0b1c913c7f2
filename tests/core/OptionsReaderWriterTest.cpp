/*
 * Checks the XML options store from reading a file to saving it again. Reads and writes refer to a
 * current section, which the Move methods change, and they work on a document in memory.
 * EnsureWriteSettings puts that document on disk, so tests that look at the file call it first;
 * tests without a file name never save.
 */
#include "OptionsReaderWriter.h"
#include "XMLUtils.h"

#include "TestEnv.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Gathers the settings the tests vary. The constructor takes exclusive before raise and backups,
// so the order differs from the one here. "Root" names the root of a new document only; one read
// from a file keeps its own.
TXMLOptionsReaderWriter MakeRW(const QString& file, int backups = 0, bool raise = false,
                               bool exclusive = false)
{
    return TXMLOptionsReaderWriter(file, "Root", exclusive, raise, backups, true);
}

} // namespace

TEST(XMLOptionsReaderWriter, MissingFileGivesEmptyDocumentAndSaveCreatesIt)
{
    // The folder "sub" is not created here, so the save has to make it along with the file.
    const QString file = TestEnv::makeTempDir("rw") + "/sub/o.config";
    auto rw = MakeRW(file);
    QString s;
    EXPECT_FALSE(rw.ReadString("X", s));
    EXPECT_FALSE(rw.MoveToChildSection("A", false));
    EXPECT_TRUE(rw.EnsureWriteSettings(true));
    const auto doc = TXMLUtils::ReadXMLDocumentFromFile(file);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(doc->documentElement().tagName(), "Root");
}

TEST(XMLOptionsReaderWriter, ForeignRootIsKeptAndUnknownValuesSurvive)
{
    const QString file = TestEnv::writeFile(TestEnv::makeTempDir("rw") + "/o.config",
                                            "<Other><Future>keep me</Future><A>1</A></Other>");
    {
        auto rw = MakeRW(file);
        int a = 0;
        // Names match without regard to case, so "a" finds the element A.
        EXPECT_TRUE(rw.ReadInteger("a", a));
        EXPECT_EQ(a, 1);
        rw.WriteInteger("A", 2);
        // A is changed where it stands, while B is new and goes to the end, as the last check
        // expects.
        rw.WriteInteger("B", 3);
        ASSERT_TRUE(rw.EnsureWriteSettings(false));
    }
    const auto doc = TXMLUtils::ReadXMLDocumentFromFile(file);
    ASSERT_TRUE(doc.has_value());
    const QDomElement root = doc->documentElement();
    EXPECT_EQ(root.tagName(), "Other");
    EXPECT_EQ(root.firstChildElement("Future").text(), "keep me");
    EXPECT_EQ(root.firstChildElement("A").text(), "2");
    EXPECT_EQ(root.lastChildElement().tagName(), "B");
}

TEST(XMLOptionsReaderWriter, SectionNavigation)
{
    auto rw = MakeRW(QString());
    ASSERT_TRUE(rw.MoveToChildSection("A", true));
    rw.MoveToFirstLevelSection();
    // Two parts, the second missing: false, the first stays entered.
    EXPECT_FALSE(rw.MoveToChildSection("a\\B", false));
    // Lands in A, because the failed move left A as the current section.
    rw.WriteInteger("InA", 1);
    rw.MoveToParentSection();
    EXPECT_TRUE(rw.SectionExists("A"));
    rw.MoveToParentSection(); // at the first level nothing happens
    rw.MoveToParentSection();
    int v = 0;
    // Back at the first level InA is not found, since a read looks in the current section and not
    // in those below it.
    EXPECT_FALSE(rw.ReadInteger("InA", v));
    ASSERT_TRUE(rw.MoveToChildSection("A", false));
    EXPECT_TRUE(rw.ReadInteger("InA", v));
    rw.MoveToFirstLevelSection();

    // The root's own name enters the root.
    EXPECT_TRUE(rw.MoveToChildSection("root", false));
    rw.MoveToParentSection();
    // "TStringList" is created even without creation asked.
    EXPECT_TRUE(rw.MoveToChildSection("TStringList", false));
    rw.MoveToParentSection();
    EXPECT_TRUE(rw.SectionExists("TStringList"));

    // Without a stored type the answer is this fixed text, not an empty one.
    EXPECT_EQ(rw.ReadObjectType(), "noClassname");
    rw.WriteObjectType("TFoo");
    EXPECT_EQ(rw.ReadObjectType(), "TFoo");
    EXPECT_THROW(rw.SetRootTagName(""), EInvalidOperation);
}

TEST(XMLOptionsReaderWriter, ConversionErrorsGoToTheEvent)
{
    auto rw = MakeRW(QString());
    rw.WriteString("N", "not a number");
    QStringList reported;
    rw.SetOnConvertException(
        [&](IOptionsReaderWriter*, const QString& name, const Exception&) { reported << name; });
    // Starts at a value other than 0 to show that a failed conversion resets the output instead of
    // leaving it alone.
    int i = 5;
    EXPECT_FALSE(rw.ReadInteger("N", i));
    EXPECT_EQ(i, 0);
    bool b = true;
    EXPECT_FALSE(rw.ReadBool("N", b));
    EXPECT_FALSE(b);
    EXPECT_EQ(reported, QStringList({"N", "N"}));
}

TEST(XMLOptionsReaderWriter, FloatsAndMetadata)
{
    auto rw = MakeRW(QString());
    // The last argument chooses metadata over a child element and must be the same for reading as
    // for writing. Reading AppVersion as metadata also sets what GetLastReadAppVersion returns.
    rw.WriteFloat("AppVersion", 8.13, true);
    rw.WriteFloat("F", 0.1, false);
    double d = 0;
    EXPECT_TRUE(rw.ReadFloat("AppVersion", d, true));
    EXPECT_DOUBLE_EQ(rw.GetLastReadAppVersion(), 8.13);
    EXPECT_FALSE(rw.ReadFloat("AppVersion", d, false)); // not a child element
    EXPECT_TRUE(rw.ReadFloat("F", d, false));
    EXPECT_DOUBLE_EQ(d, 0.1);
}

TEST(XMLOptionsReaderWriter, StringListFormsAtTheThousandBoundary)
{
    // The stored form changes above 1000 entries. Up to there each string has its own element,
    // String0 to String999 for a full thousand; with 1001 the whole list goes into one
    // DelimitedText.
    for (int count : {1000, 1001}) {
        auto rw = MakeRW(QString());
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << (i % 3 == 0   ? QString("with \"quote\"; semi %1").arg(i)
                     : i % 3 == 1 ? QString()
                                  : QString::number(i));
        ASSERT_TRUE(rw.MoveToChildSection("L", true));
        rw.WriteStrings(list);
        EXPECT_EQ(rw.SectionExists("DelimitedText"), count > 1000);
        EXPECT_EQ(rw.SectionExists("String0"), count <= 1000);
        EXPECT_EQ(rw.SectionExists("String999"), count <= 1000);
        QStringList back;
        rw.ReadStrings(back);
        EXPECT_EQ(back, list) << count;
    }
}

TEST(XMLOptionsReaderWriter, NonCharactersAndControlCharactersInValues)
{
    const QString file = TestEnv::makeTempDir("rw") + "/o.config";
    {
        auto rw = MakeRW(file);
        // XML 1.0 allows neither U+FFFF nor U+0002; the first comes back as a question mark, the
        // second as U+FFFD. The literal is split after \x02 because the c would otherwise count as
        // a further hex digit.
        rw.WriteString("V", QString("a") + QChar(0xFFFF) + "b\x02" + "c\r\nd  ");
        ASSERT_TRUE(rw.EnsureWriteSettings(false));
    }
    auto rw = MakeRW(file);
    QString v;
    EXPECT_TRUE(rw.ReadString("V", v));
    EXPECT_EQ(v, QString("a?b\uFFFDc\r\nd  "));
}

TEST(XMLOptionsReaderWriter, UnparsableFileIsKeptAside)
{
    const QString dir = TestEnv::makeTempDir("rwbad");
    const QString file = TestEnv::writeFile(dir + "/o.config", "<Root><A>1</A>");
    auto rw = MakeRW(file);
    EXPECT_FALSE(rw.LastXMLParseError().isEmpty());
    int a = 0;
    // Content that fails to parse is not used in part: even A, which stands before the missing end
    // tag, is not found.
    EXPECT_FALSE(rw.ReadInteger("A", a));
    rw.WriteInteger("B", 2);
    ASSERT_TRUE(rw.EnsureWriteSettings(false));
    // The save keeps the old text under this name before the new document takes its place.
    EXPECT_EQ(TestEnv::readFile(dir + "/o.config.damaged"), "<Root><A>1</A>");
    EXPECT_TRUE(TXMLUtils::IsValidXMLFile(file));
}

TEST(XMLOptionsReaderWriter, SaveFailureIsReportedNotHidden)
{
    const QString dir = TestEnv::makeTempDir("rwfail");
    // Since blocker is a file, no folder can be made at that path, whatever rights the test has.
    TestEnv::writeFile(dir + "/blocker", "x");
    const QString file = dir + "/blocker/o.config"; // a folder that cannot exist
    auto quiet = MakeRW(file, 0, false);
    EXPECT_FALSE(quiet.EnsureWriteSettings(false));
    auto raising = MakeRW(file, 0, true);
    EXPECT_THROW(raising.EnsureWriteSettings(false), EOSError);
}

TEST(XMLOptionsReaderWriter, BackupRotation)
{
    const QString dir = TestEnv::makeTempDir("rwbak");
    const QString file = dir + "/GlobalOptions.config";
    for (int i = 1; i <= 3; ++i) {
        // Each round reads the file of the round before and keeps two backups. Round 2 puts
        // generation 1 into bak1; round 3 moves it on to bak2 and puts generation 2 into bak1.
        auto rw = MakeRW(file, 2);
        rw.WriteInteger("Gen", i);
        ASSERT_TRUE(rw.EnsureWriteSettings(true));
    }
    EXPECT_TRUE(TestEnv::readFile(dir + "/GlobalOptions.bak1.config").contains("<Gen>2</Gen>"));
    EXPECT_TRUE(TestEnv::readFile(dir + "/GlobalOptions.bak2.config").contains("<Gen>1</Gen>"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/GlobalOptions.bak3.config"));

    const QString other = dir + "/none.config";
    // Saves twice, since the first save has no earlier file to back up.
    for (int i = 0; i < 2; ++i) {
        auto rw = MakeRW(other, 0);
        ASSERT_TRUE(rw.EnsureWriteSettings(true));
    }
    EXPECT_FALSE(QFileInfo::exists(dir + "/none.bak1.config"));
}

TEST(XMLOptionsReaderWriter, ExclusiveUseHoldsTheFileUntilSaved)
{
    const QString file =
        TestEnv::writeFile(TestEnv::makeTempDir("rwx") + "/o.config", "<Root><A>1</A></Root>");
    auto first = MakeRW(file, 0, false, true);
    auto second = MakeRW(file, 0, false, true);
    int a = 0;
    EXPECT_TRUE(first.ReadInteger("A", a));
    EXPECT_FALSE(second.ReadInteger("A", a)); // held by the first
    // The second never read the file, so it must not replace it.
    second.WriteInteger("A", 9);
    EXPECT_FALSE(second.EnsureWriteSettings(false));
    EXPECT_TRUE(first.EnsureWriteSettings(false));
    // The save by the first has released the file, so a third can read it and finds 1, not the 9
    // of the second.
    auto third = MakeRW(file, 0, false, true);
    EXPECT_TRUE(third.ReadInteger("A", a));
    EXPECT_EQ(a, 1);
}

TEST(XMLOptionsReaderWriter, AssignAndXMLString)
{
    auto rw = MakeRW(QString());
    ASSERT_TRUE(rw.MoveToChildSection("Obj", true));
    rw.WriteInteger("V", 1);
    rw.MoveToFirstLevelSection();
    EXPECT_EQ(rw.GetXMLString(false), "<Obj><V>1</V></Obj>");
    rw.Assign("<Obj Type=\"T\"><V>7</V></Obj>");
    int v = 0;
    // V is found without entering Obj, so the assigned element itself has become the current
    // level.
    EXPECT_TRUE(rw.ReadInteger("V", v));
    EXPECT_EQ(v, 7);
    EXPECT_THROW(rw.Assign("<Obj>"), EConvertError);
}
