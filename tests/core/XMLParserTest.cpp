// The event parser reads any file within its bounds: hostile shapes, paths
// that are no file and text that is not in its encoding end in one error
// that says what and where, in bounded memory; names keep every character.
#include "BoundedChild.h"
#include "TestEnv.h"

#include "Exceptions.h"
#include "XMLParser.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Records the first error and the text of every element.
class TBoundedReadParser : public TxmlParserMS {
public:
    // A start tag clears the collected text and an end tag stores it, so Texts is in the order of
    // the end tags and a parent gets only what follows its last child. <r><a>x</a></r> gives "x"
    // and then an empty entry for r, which is why expected lists end in an empty string.
    TBoundedReadParser()
    {
        AllowDocumentType = false;
        OnCharacters = [this](const QString& pChars) { fText += pChars; };
        OnEndElement = [this](const QString&, const QString&, const QString&) {
            Texts.append(fText);
            fText.clear();
        };
        OnStartElement = [this](const QString&, const QString&, const QString&, const TXMLSAXAttributes&) {
            fText.clear();
        };
    }
    QString Error;
    QStringList Texts;

    // The parse's error, or the exception's text; empty when the file was read.
    QString Read(const QString& pFile)
    {
        // A read can fail in two ways: an exception, or false after AddError was called. Both
        // become one string, so the tests need not know which way a limit reports itself.
        try {
            if (ParseURL(pFile))
                return QString();
        } catch (const Exception& e) {
            return e.Message();
        }
        // An empty result means success to the callers, so a plain false without a recorded error
        // has to give some text.
        return Error.isEmpty() ? QStringLiteral("false without an error") : Error;
    }

protected:
    void AddError(int, int, int pLine, int pColumn, const QString&, const QString& pMessage) override
    {
        // Later errors are dropped, since they may only follow from the first. The tests search
        // for this "Line: n;" form.
        if (Error.isEmpty())
            Error = pMessage + QStringLiteral(" Line: %1; Column: %2").arg(pLine).arg(pColumn);
    }

private:
    QString fText;
};

const QByteArray XmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

} // namespace

TEST(XMLParser, HostileShapesEndInOneErrorWithinBoundedMemory)
{
    // Each attribute has its own name, a0 to a199999. A repeated name is an error in itself and
    // would end the parse before the limit on the count is reached.
    QByteArray attributes = "<r";
    for (int i = 0; i < 200000; ++i)
        attributes += " a" + QByteArray::number(i) + "=\"1\"";
    attributes += "/>";
    struct TCase {
        const char* What;
        QByteArray Text;
        const char* Says;
    };
    // Says names the limit each shape has to hit. Several texts are also unclosed, so a parser
    // without the limit would fail too, but only at the end of the file and with another message.
    // Lengths are held against 1048576, which is 1 MiB, and here the values run from 3 to 20 MiB.
    const TCase cases[] = {
        {"200,000 attributes", XmlHeader + attributes, "more than 256 attributes"},
        {"300,000 nested elements", XmlHeader + QByteArray("<Folder>").repeated(300000), "deeper than 4096 levels"},
        {"9 MB of unclosed tags", XmlHeader + QByteArray("<a>").repeated(3000000), "deeper than 4096 levels"},
        {"an unclosed value of 9 MB", XmlHeader + "<a b=\"" + QByteArray(9 << 20, 'v'), "longer than 1048576"},
        {"a name of 1,000 characters", XmlHeader + "<" + QByteArray(1000, 'n') + "/>", "name longer than 256"},
        {"20 MB of text", XmlHeader + "<r>" + QByteArray(20 << 20, 'x') + "</r>", "longer than 1048576"},
        {"an endless comment", XmlHeader + "<r><!--" + QByteArray(3 << 20, 'c'), "longer than 1048576"},
    };
    const QString dir = TestEnv::makeTempDir("xmlhostile");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = dir + "/h.xml";
        TestEnv::writeFile(file, c.Text);
        // Far less memory than the engine takes without the bounds.
        const std::optional<QString> error =
            BoundedChild::Run(qint64(192) << 20, [&] { return TBoundedReadParser().Read(file); });
        // An empty optional means that the bounded run gave no answer, so the test stops before
        // the value is used below.
        ASSERT_TRUE(error.has_value()) << "the read passed its memory or time cap";
        EXPECT_TRUE(error->contains(QLatin1String(c.Says))) << error->toStdString();
        EXPECT_TRUE(error->contains(QLatin1String("Line: "))) << error->toStdString();
    }
    QDir(dir).removeRecursively();
}

TEST(XMLParser, APathThatIsNoRegularFileIsRefusedWithoutWaiting)
{
    const QString dir = TestEnv::makeTempDir("xmlpaths");
    // Nobody writes to this pipe, so a plain blocking open for reading would wait for ever. The
    // kind of file has to be known before that.
    const QString fifo = dir + "/pipe.xml";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The link leads to a device that never ends and reports no useful size. The check has to look
    // at the link's target, not at the link.
    ASSERT_TRUE(QFile::link("/dev/zero", dir + "/zero.xml"));
    ASSERT_TRUE(QDir().mkpath(dir + "/folder.xml"));
    // The header has 39 bytes, so the file has 39 + 3 + 5000 + 4 = 5046, more than the 4096
    // allowed in its case.
    const QString big = TestEnv::writeFile(dir + "/big.xml", XmlHeader + "<r>" + QByteArray(5000, 'x') + "</r>");
    struct TCase {
        QString Path;
        qint64 MaxBytes;
        const char* Says;
    };
    const TCase cases[] = {
        {fifo, TXMLReadLimits().MaxFileBytes, "is not a regular file"},
        {dir + "/zero.xml", TXMLReadLimits().MaxFileBytes, "is not a regular file"},
        {dir + "/folder.xml", TXMLReadLimits().MaxFileBytes, "is not a regular file"},
        {"file://" + dir + "/pipe.xml", TXMLReadLimits().MaxFileBytes, "is not a regular file"},
        {big, 4096, "may hold at most 4096"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path.toStdString());
        const std::optional<QString> error = BoundedChild::Run(qint64(64) << 20, [&] {
            TBoundedReadParser parser;
            // The limits belong to the parser object and have to be set before the read. Only the
            // last case lowers this one; the others keep the default.
            parser.Limits.MaxFileBytes = c.MaxBytes;
            return parser.Read(c.Path);
        });
        ASSERT_TRUE(error.has_value()) << "the read passed its memory or time cap";
        EXPECT_TRUE(error->contains(QLatin1String(c.Says))) << error->toStdString();
    }
    QDir(dir).removeRecursively();
}

TEST(XMLParser, ADocumentInUTF8IsReadAsUTF8OnlyAndAByteThatIsNotIsNamedWhereItStands)
{
    const QString dir = TestEnv::makeTempDir("xmlutf8");
    const QByteArray filler = QByteArray("<p>some text</p>\n").repeated(100000); // 1.7 MB, past the first block
    struct TCase {
        const char* What;
        QByteArray Text;
        char Bad; // the first byte that is not UTF-8
        const char* Line;
    };
    const TCase cases[] = {
        {"at the start", XmlHeader + "<r><n>caf\xe9</n>" + filler + "</r>", '\xe9', "Line: 2;"},
        {"after the first MiB", XmlHeader + "<r>" + filler + "<n>caf\xe9</n></r>", '\xe9', "Line: 100002;"},
        {"a cut sequence at the end", XmlHeader + "<r/>\xe2\x82", '\xe2', "Line: 2;"},
        {"an encoded surrogate", XmlHeader + "<r>\xed\xa0\x80</r>", '\xed', "Line: 2;"},
        {"no declaration", QByteArray("<r>\xff</r>"), '\xff', "Line: 1;"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = TestEnv::writeFile(dir + "/u.xml", c.Text);
        TBoundedReadParser parser;
        const QString error = parser.Read(file);
        // Offsets count from 0 at the start of the file. The first case gives 39 + 9 = 48, so
        // "byte 48 (0xe9)". The search works because the bad byte does not occur earlier in any of
        // the texts.
        const QString says = QStringLiteral("byte %1 (0x%2) is not UTF-8")
                                 .arg(c.Text.indexOf(c.Bad))
                                 .arg(static_cast<unsigned char>(c.Bad), 2, 16, QLatin1Char('0'));
        EXPECT_TRUE(error.contains(says)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.Line))) << error.toStdString();
        // The byte must not be taken quietly as Latin-1, where E9 is "é".
        EXPECT_FALSE(parser.Texts.contains(QStringLiteral("caf\u00e9")));
    }
    // A document that says it is in another encoding is read in it.
    const QString latin =
        TestEnv::writeFile(dir + "/l.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xe9</r>");
    TBoundedReadParser parser;
    EXPECT_EQ(parser.Read(latin), QString());
    EXPECT_EQ(parser.Texts, QStringList({QStringLiteral("caf\u00e9")}));
    QDir(dir).removeRecursively();
}

TEST(XMLParser, TextKeepsALeadingByteOrderMarkBlanksAndCharactersCutByABlock)
{
    // U+FEFF at the very start of a block, a character of three bytes cut
    // by the next block's start, and an element of blanks alone; a mark at
    // the very start of the file is the file's, not text.
    // Blocks of 1 MiB follow the file's mark (3 bytes).
    const qsizetype secondBlock = 3 + (1 << 20);
    const qsizetype thirdBlock = 3 + (2 << 20);
    // The first mark belongs to the file and is dropped; the one inside <a> is text and stays. The
    // literal is split before "bom" because b is a hex digit and would be drawn into the escape.
    QByteArray text = "\xEF\xBB\xBF" + XmlHeader + "<r><a>\xEF\xBB\xBF" "bom</a><b>  </b><pad>";
    // The 9 bytes kept free are "</pad><c>", so the mark added next is the first thing in the
    // second block. The ASSERT below catches a change to the text that breaks this sum.
    text += QByteArray(secondBlock - text.size() - 9, 'x') + "</pad><c>";
    ASSERT_EQ(text.size(), secondBlock);
    text += "\xEF\xBB\xBF" "name</c><pad>";
    // One byte is kept free, so E2 is the last byte of its block and 82 AC start the next one. The
    // euro sign comes out right only if the cut bytes are carried over.
    text += QByteArray(thirdBlock - text.size() - 1, 'y') + "\xE2\x82\xAC</pad></r>";
    const QString dir = TestEnv::makeTempDir("xmlbom");
    const QString file = TestEnv::writeFile(dir + "/b.xml", text);
    TBoundedReadParser parser;
    ASSERT_EQ(parser.Read(file), QString());
    ASSERT_GE(parser.Texts.size(), 5);
    EXPECT_EQ(parser.Texts[0], QStringLiteral("\uFEFFbom"));
    EXPECT_EQ(parser.Texts[1], QStringLiteral("  "));
    EXPECT_EQ(parser.Texts[3], QStringLiteral("\uFEFFname"));
    EXPECT_TRUE(parser.Texts[4].endsWith(QStringLiteral("\u20AC")));
    QDir(dir).removeRecursively();
}

TEST(XMLParser, ADocumentInUTF16OrUTF32IsReadInItAndAUnitItDoesNotAllowNamesTheEncoding)
{
    const QString document = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r><a>caf\u00e9</a>"
                                            "<b>\U0001F600</b></r>");
    // The encoder adds no byte order mark here, so the cases put one in front themselves.
    const auto encoded = [](QStringConverter::Encoding pEncoding, const QString& pText) {
        return QByteArray(QStringEncoder(pEncoding).encode(pText));
    };
    const QByteArray le = encoded(QStringConverter::Utf16LE, document);
    // The text up to and including "<b>", so that the lone surrogate stands inside an open
    // element.
    const QByteArray start = encoded(QStringConverter::Utf16LE, document.left(document.indexOf(QStringLiteral("<b>")) + 3));
    struct TCase {
        const char* What;
        QByteArray Bytes;
        const char* Says; // empty: read whole
    };
    // The full document declares UTF-16 even in the UTF-32 cases, so the bytes decide, not the
    // declaration. Literals with NUL bytes need their length given, or they would end at the first
    // one. In the lone surrogate case 3D D8 is followed by 3C 00, a "<" instead of a low
    // surrogate, and all four bytes are named. "<r>" takes 12 bytes in UTF-32, hence "at byte 12".
    const TCase cases[] = {
        {"UTF-16LE with its mark", "\xFF\xFE" + le, ""},
        {"UTF-16BE with its mark", "\xFE\xFF" + encoded(QStringConverter::Utf16BE, document), ""},
        {"UTF-16LE without a mark", le, ""},
        {"UTF-32LE with its mark", QByteArray("\xFF\xFE\x00\x00", 4) + encoded(QStringConverter::Utf32LE, document),
         ""},
        {"UTF-32BE without a mark", encoded(QStringConverter::Utf32BE, document), ""},
        // A high surrogate without its partner after the first elements.
        {"a lone surrogate", "\xFF\xFE" + start + QByteArray("\x3D\xD8", 2) + QByteArray("<\0/\0b\0>\0", 8),
         "The document is in UTF-16LE, but its bytes 3d d8 3c 00 at byte"},
        {"a unit cut by the end", "\xFF\xFE" + le + "<", "The document is in UTF-16LE, but its bytes 3c at byte"},
        {"a value beyond U+10FFFF", encoded(QStringConverter::Utf32BE, "<r>") + QByteArray("\x00\x11\x00\x00", 4),
         "The document is in UTF-32BE, but its bytes 00 11 00 00 at byte 12"},
    };
    const QString dir = TestEnv::makeTempDir("xmlwide");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = TestEnv::writeFile(dir + "/w.xml", c.Bytes);
        // A document of a few hundred bytes is read in little memory.
        const std::optional<QString> answer = BoundedChild::Run(qint64(64) << 20, [&] {
            TBoundedReadParser parser;
            const QString error = parser.Read(file);
            // The bounded run returns a single string, so texts and error share it and the prefix
            // tells them apart.
            return error.isEmpty() ? parser.Texts.join(u'|') : QStringLiteral("error: ") + error;
        });
        ASSERT_TRUE(answer.has_value()) << "the read passed its memory or time cap";
        if (!*c.Says) {
            // The final "|" comes from the empty text of r, which ends after a and b.
            EXPECT_EQ(*answer, QStringLiteral("caf\u00e9|\U0001F600|")) << answer->toStdString();
            continue;
        }
        EXPECT_TRUE(answer->startsWith(QLatin1String("error: ") + QLatin1String(c.Says))) << answer->toStdString();
        EXPECT_TRUE(answer->contains(QLatin1String("Line: "))) << answer->toStdString();
    }
    QDir(dir).removeRecursively();
}

// Our own writer writes UTF-8 whatever the declaration names: a document of
// 8-bit bytes that declares UTF-16 is read as UTF-8, and a byte that is not
// UTF-8 is named as such where it stands.
TEST(XMLParser, ADocumentOfBytesThatDeclaresUTF16IsReadAsUTF8AndABadByteIsNamed)
{
    const QByteArray header = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n";
    const QString dir = TestEnv::makeTempDir("xmldeclared");
    TBoundedReadParser good;
    EXPECT_EQ(good.Read(TestEnv::writeFile(dir + "/g.xml", header + "<r><a>caf\xc3\xa9</a></r>")), QString());
    EXPECT_EQ(good.Texts, QStringList({QStringLiteral("caf\u00e9"), QString()}));

    const QByteArray bad = header + "<r><a>one</a>\n<b>caf\xe9</b></r>";
    // A new parser, because Error and Texts are not cleared between reads.
    TBoundedReadParser parser;
    const QString error = parser.Read(TestEnv::writeFile(dir + "/b.xml", bad));
    EXPECT_TRUE(error.startsWith(QStringLiteral("The document declares the encoding \"utf-16\"")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("byte %1 (0xe9) is not UTF-8. Line: 3;").arg(bad.indexOf('\xe9'))))
        << error.toStdString();
    QDir(dir).removeRecursively();
}
