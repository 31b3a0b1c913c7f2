// The report reader refuses what is no report of ours, hostile shapes
// included, with one error that names what and where, in bounded memory;
// and a refused file is a failed read to the caller.
#include "BoundedChild.h"
#include "TestEnv.h"

#include "CustomRootData.h"
#include "FileDataHM.h"
#include "FolderDataHM.h"
#include "TopFilesList.h"
#include "MemoryNodeTree.h"
#include "RootKinds.h"
#include "RootList.h"
#include "XMLReportReader.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QByteArray ReportHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Builds a folder with a name and sizes. The inner text goes behind the sizes and before the end
// tag, so a call within a call gives a folder with a child, and an inner element left open makes
// the report malformed.
QByteArray ReportFolderElement(const QByteArray& pInner = QByteArray())
{
    return "<Folder fullpath=\"/x\" IsFilesNode=\"0\"><Name>/x</Name>"
           "<SizeData Size=\"10\" Allocated=\"4096\" Files=\"1\" Folders=\"0\"/>" +
           pInner + "</Folder>";
}

// What the program's entry answers for the file and the reader's error:
// "true" or "false", a blank, the error.
QString ReadReport(const QString& pFile)
{
    // The file is read twice, since the reader itself gives the error text and the program's entry
    // gives only success or failure. Each read has its own root list and tree. The inner block
    // frees those of the first read before the second begins, so the two do not add up under the
    // memory cap.
    QString error;
    {
        TCustomRootDataList roots(true);
        TMemoryNodeTree tree;
        THRMXMLReader reader(roots, tree, nullptr);
        reader.Parse(pFile);
        error = reader.ErrorMessage();
    }
    TCustomRootDataList roots(true);
    TMemoryNodeTree tree;
    const bool read = TCustomRootData::ReadRootFromXMLFile(roots, tree, pFile, nullptr);
    return (read ? QStringLiteral("true ") : QStringLiteral("false ")) + error;
}

} // namespace

TEST(XMLReportReader, HostileFilesAndPathsAreRefusedInBoundedMemoryAndTheReadFails)
{
    const QString dir = TestEnv::makeTempDir("readerhostile");
    QByteArray attributes = "<Root";
    // The names a0, a1 and so on all differ, because XML forbids a repeated attribute and that
    // would be another error than the one expected. All of them stand in one tag, so the limit has
    // to act before the element is complete.
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    attributes += ">";
    // Opening a pipe for reading normally waits for a writer, and none comes here. The reader has
    // to see what kind of file it is without getting stuck.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + "/pipe.xml").constData(), 0600), 0);
    // The device never reports an end, so reading it whole would never finish. The check has to
    // look at the target of the link.
    ASSERT_TRUE(QFile::link("/dev/zero", dir + "/zero.xml"));
    struct TCase {
        const char* What;
        QByteArray Text; // none: the path is made above
        QString Path;
        const char* Says;
    };
    // Each count is well past its limit: 5000 roots against 4096, and 300,000 nested elements
    // against 4096. Nested folders meet their own lower limit of 2048 levels first. The date
    // halves use 4294967296, which is 2 to the power of 32 and so one more than 32 bits can hold.
    // The truncated report needs only some line number in its error, since its text just stops.
    const TCase cases[] = {
        {"200,000 attributes", ReportHeader + attributes + "</Root>", "h.xml", "more than 256 attributes"},
        {"300,000 nested elements", ReportHeader + "<Root>" + QByteArray("<x>").repeated(300000), "h.xml", "deeper than 4096"},
        {"8 MB of unclosed tags", ReportHeader + "<Root>" + QByteArray("<Folder IsFilesNode=\"0\">").repeated(400000), "h.xml",
         "deeper than 2048 levels"},
        {"a named pipe without a writer", {}, "pipe.xml", "is not a regular file"},
        {"a link to an endless device", {}, "zero.xml", "is not a regular file"},
        {"more roots than a report has", ReportHeader + "<Root>" + QByteArray("<Root>" + ReportFolderElement() + "</Root>").repeated(5000),
         "h.xml", "more than 4096 roots"},
        {"a name that is not UTF-8", ReportHeader + "<Root>" + ReportFolderElement("<Folder IsFilesNode=\"0\"><Name>caf\xe9</Name>"),
         "h.xml", "(0xe9) is not UTF-8.\r\nLine: 2"},
        {"a date half that is no number",
         ReportHeader + "<Root>" + ReportFolderElement("<LastChangeDate Low=\"12x\" High=\"1\"/>") + "</Root>", "h.xml",
         "\"LastChangeDate\" has the Low half \"12x\""},
        {"a date half beyond 32 bits",
         ReportHeader + "<Root>" + ReportFolderElement("<CreationDate Low=\"1\" High=\"4294967296\"/>") + "</Root>", "h.xml",
         "\"CreationDate\" has the High half \"4294967296\""},
        {"a top file's date half beyond 32 bits",
         ReportHeader + "<Root><TTopSizeFileList><TopFile LastAccessLow=\"4294967296\"/></TTopSizeFileList>" +
             ReportFolderElement() + "</Root>",
         "h.xml", "\"TopFile\" has the half \"LastAccessLow\" \"4294967296\""},
        {"a truncated report", ReportHeader + "<Root>" + ReportFolderElement(ReportFolderElement()), "h.xml", "Line:"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + "/" + c.Path;
        // Cases without text use the pipe or the link made above. Writing to these would block or
        // go to the device. The others overwrite the same h.xml in turn.
        if (!c.Text.isEmpty())
            TestEnv::writeFile(file, c.Text);
        // The read runs in a child under a cap of 256 << 20 = 268,435,456 bytes. If it passes the
        // memory or time cap there is no answer, and the case fails without taking the test
        // program with it.
        const std::optional<QString> answer =
            BoundedChild::Run(qint64(256) << 20, [&] { return ReadReport(file); });
        ASSERT_TRUE(answer.has_value()) << "the read passed its memory or time cap";
        EXPECT_TRUE(answer->startsWith(QLatin1String("false "))) << answer->toStdString();
        EXPECT_TRUE(answer->contains(QLatin1String(c.Says))) << answer->toStdString();
    }
    QDir(dir).removeRecursively();
}

TEST(XMLReportReader, AWellFormedReportIsReadAndItsNamesComeBackFromTheirDisplayForm)
{
    const QString dir = TestEnv::makeTempDir("readerok");
    // The doubled backslashes put escapes such as \x0A into the file as plain text. In the path,
    // \x5C stands for a backslash and is followed by x41: decoded once this gives \x41, decoded
    // twice it would wrongly give A. The literal before "b" is split because b is a hex digit and
    // would be taken into the escape \xBF.
    const QString file = TestEnv::writeFile(
        dir + "/r.xml", ReportHeader + "<Root><Path>/p\\x0Aq</Path><Title>T\\x01</Title>"
                                 "<TTopSizeFileList><TopFile name=\"\\xEF\\xBF\\xBE\" Path=\"/p\\x5Cx41/\"/>"
                                 "</TTopSizeFileList>" +
                                 ReportFolderElement("<Folder IsFilesNode=\"0\"><Name> </Name>\n</Folder>"
                                        "<Folder IsFilesNode=\"0\"><Name>\xEF\xBB\xBF" "b\\xFF</Name></Folder>") +
                                 "</Root>");
    TCustomRootDataList roots(true);
    TMemoryNodeTree tree;
    THRMXMLReader reader(roots, tree, nullptr);
    // The cast is not checked at run time and relies on the reader making a TXMLRootData. A null
    // result stays null through it and is caught by the next line.
    auto* root = static_cast<TXMLRootData*>(reader.Parse(file));
    ASSERT_TRUE(root) << reader.ErrorMessage().toStdString();
    EXPECT_EQ(root->FullPath(), QStringLiteral("/p\nq"));
    EXPECT_EQ(root->GetTitle(), QStringLiteral("T\u0001"));
    ASSERT_EQ(root->GetTopFiles().Count(), 1);
    EXPECT_EQ(root->GetTopFiles().Item(0)->GetName(), QStringLiteral("\uFFFE"));
    EXPECT_EQ(root->GetTopFiles().Item(0)->GetFullPath(), QStringLiteral("/p\\x41/\uFFFE"));
    const auto& children = root->ReportFolder()->LoadedChildren();
    ASSERT_EQ(children.size(), 2u);
    // The blank is the whole name and must not be dropped as white space between tags. The line
    // break after the name element does not become part of it.
    EXPECT_EQ(children[0]->GetName(), QStringLiteral(" "));
    // The bytes EF BB BF are a byte order mark only at the start of a file; within a name they are
    // the character U+FEFF and stay. The escaped byte FF is no UTF-8 and comes back as the single
    // character U+F7FF.
    EXPECT_EQ(children[1]->GetName(), QString(QChar(0xFEFF)) + "b" + QChar(0xF7FF));
    QDir(dir).removeRecursively();
}

TEST(XMLReportReader, AReportInUTF16WithItsMarkIsReadInLittleMemory)
{
    const QString dir = TestEnv::makeTempDir("readerutf16");
    const QString report = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<Root>") +
                           QString::fromUtf8(ReportFolderElement(
                               "<Folder IsFilesNode=\"0\"><Name>caf\xc3\xa9</Name></Folder>")) +
                           QStringLiteral("</Root>");
    // The mark FF FE is put in front by hand, as the encoder writes none by default. The é, two
    // bytes in UTF-8, is stored here as E9 00.
    const QString file = TestEnv::writeFile(
        dir + "/r.xml", "\xFF\xFE" + QByteArray(QStringEncoder(QStringConverter::Utf16LE).encode(report)));
    // The cap is 64 << 20 = 67,108,864 bytes, a quarter of the one for the hostile files. The
    // child hands back only a text, so a failed read returns its error there, and the comparison
    // below shows it.
    const std::optional<QString> answer = BoundedChild::Run(qint64(64) << 20, [&] {
        TCustomRootDataList roots(true);
        TMemoryNodeTree tree;
        THRMXMLReader reader(roots, tree, nullptr);
        auto* root = static_cast<TXMLRootData*>(reader.Parse(file));
        if (!root)
            return QStringLiteral("no root: ") + reader.ErrorMessage();
        return root->ReportFolder()->LoadedChildren().at(0)->GetName();
    });
    ASSERT_TRUE(answer.has_value()) << "the read passed its memory or time cap";
    EXPECT_EQ(*answer, QStringLiteral("caf\u00e9"));
    QDir(dir).removeRecursively();
}
