/*
 * Drives the XML writer, the DOM helpers and the event parser with small documents and compares
 * exact bytes, node texts and recorded events. A writer test that checks output sets its options,
 * calls StartDocument, sends the elements and calls EndDocument, and only then reads the file.
 * WriteDoc wraps that sequence around a lambda; tests that need a second stream or a reader on the
 * same path run it themselves. The parser tests hang lambdas on the event members, let Parse or
 * ParseURL call them, and collect errors through a small subclass.
 */
#include "XMLFileStream.h"
#include "XMLParser.h"
#include "XMLUtils.h"

#include "DateSettingsFixture.h"
#include "TestEnv.h"

#include <QFile>

#include <limits>

namespace {

// Writes one document with the given settings and returns its bytes.
QByteArray WriteDoc(const std::function<void(TXMLFileStream&)>& body, bool indent = false,
                    bool shortForm = false, bool prolog = false)
{
    const QString path = TestEnv::makeTempDir("xmlstream") + "/out.xml";
    TXMLFileStream xml(path);
    // The options go in before StartDocument, which is the call that may write the declaration.
    // With the prolog off, as by default here, the returned bytes are just what body wrote.
    xml.SetIndent(indent);
    xml.SetEmptyShortForm(shortForm);
    xml.SetIncludeProlog(prolog);
    xml.StartDocument();
    body(xml);
    // The stream is still alive when the file is read below, so EndDocument itself has to bring
    // the last buffered bytes to disk; the destructor would come too late.
    xml.EndDocument();
    return TestEnv::readFile(path);
}

} // namespace

TEST(XMLFileStream, EmptyElementForms)
{
    auto emptyA = [](TXMLFileStream& x) { x.AddElement("a", nullptr); };
    EXPECT_EQ(WriteDoc(emptyA, false, false), "<a></a>");
    EXPECT_EQ(WriteDoc(emptyA, false, true), "<a/>");
    // The short form needs the end name to equal the start name exactly. "a" and "A" differ, so
    // the element is written out in full, with the end tag as the caller spelled it.
    auto otherCase = [](TXMLFileStream& x) {
        x.StartElement("a");
        x.EndElement("A");
    };
    EXPECT_EQ(WriteDoc(otherCase, false, true), "<a></A>");
}

TEST(XMLFileStream, IndentWritesCrLfAfterTagsOnly)
{
    // No break may follow <b>, because it would become part of the value "x". The breaks come
    // after <a>, </b> and </a>.
    auto nested = [](TXMLFileStream& x) {
        x.StartElement("a");
        x.AddElement("b", "x", nullptr);
        x.EndElement("a");
    };
    EXPECT_EQ(WriteDoc(nested, true), "<a>\r\n<b>x</b>\r\n</a>\r\n");
    EXPECT_EQ(WriteDoc(nested, false), "<a><b>x</b></a>");
    // What follows <a> decides whether a break comes after it: a child element gets one, as above,
    // but a processing instruction stands directly behind the tag and has the break after itself.
    auto pi = [](TXMLFileStream& x) {
        x.StartElement("a");
        x.ProcessingInstruction("t", "d");
        x.EndElement("a");
    };
    EXPECT_EQ(WriteDoc(pi, true), "<a><?t d?>\r\n</a>\r\n");
}

TEST(XMLFileStream, EscapingOfTextAndAttributes)
{
    // The double quote delimits attribute values, so it becomes &quot; there but stays as it is in
    // text. The characters & and < are replaced in both places, and the apostrophe in the text is
    // left alone.
    auto body = [](TXMLFileStream& x) {
        TXMLAttributes attrs;
        attrs.AddAttribute("n", "say \"hi\" & <go>");
        x.AddElement("e", "a<b & 'c' \"d\"", &attrs);
    };
    EXPECT_EQ(WriteDoc(body), "<e n=\"say &quot;hi&quot; &amp; &lt;go&gt;\">a&lt;b &amp; 'c' \"d\"</e>");
}

TEST(XMLFileStream, DeclarationOnlyForNewFiles)
{
    const QString path = TestEnv::makeTempDir("xmldecl") + "/out.xml";
    {
        // The file does not exist yet, so this stream writes the declaration. It goes out of scope
        // before the next stream opens the same path.
        TXMLFileStream xml(path, true, "UTF-8");
        xml.StartDocument();
        xml.AddElement("one", nullptr);
        xml.EndDocument();
    }
    {
        TXMLFileStream xml(path, true, "UTF-8");
        // Has no effect on the bytes: this stream adds to a file that already has its declaration,
        // so the standalone="no" of the first one stays. The result has two root elements, which
        // is fine here as only bytes are compared.
        xml.SetStandAlone(true);
        xml.StartDocument();
        xml.AddElement("two", nullptr);
        xml.EndDocument();
    }
    EXPECT_EQ(TestEnv::readFile(path),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><one></one><two></two>");

    // With false the file starts over: neither <one> nor <two> is left in the bytes compared
    // below. Indenting also puts a CR LF after the declaration.
    TXMLFileStream declared(path, false, "ISO-8859-1");
    declared.SetIndent(true);
    declared.StartDocument();
    declared.AddElement("x", QString::fromUtf8("ä"), nullptr);
    declared.EndDocument();
    // The declaration names the given encoding; the bytes stay UTF-8.
    EXPECT_EQ(TestEnv::readFile(path),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\"?>\r\n<x>\xC3\xA4</x>\r\n");
}

TEST(XMLFileStream, ForbiddenCharactersGiveWellFormedXml)
{
    // A Linux file name may hold any byte but "/" and NUL; decoded names can
    // carry control characters and lone surrogates.
    const QString name =
        QString("bad\x01\x1Fname") + QChar(0xD800) + "x" + QChar(0xFFFF) + QChar(0xFFFE) + "\tend";
    const QString path = TestEnv::makeTempDir("xmlbad") + "/out.xml";
    {
        // The same name goes through the attribute path and the text path of the writer, since
        // each does its own escaping and both have to replace what XML does not allow.
        TXMLFileStream xml(path);
        xml.StartDocument();
        TXMLAttributes attrs;
        attrs.AddAttribute("Name", name);
        xml.StartElement("File", &attrs);
        xml.Characters(name);
        xml.EndElement("File");
        xml.EndDocument();
    }
    // Reading the file back is the real check of well-formedness: a forbidden character left in
    // the file would make the parse fail and leave doc without a value.
    const auto doc = TXMLUtils::ReadXMLDocumentFromFile(path);
    ASSERT_TRUE(doc.has_value());
    const QString expected = QString("bad\uFFFD\uFFFDname\uFFFDx\uFFFD\tend");
    EXPECT_EQ(doc->documentElement().text(), expected);
    // The tab survives attribute normalisation as a character reference.
    EXPECT_EQ(doc->documentElement().attribute("Name"), expected);
}

TEST(XMLFileStream, FileTimeAndPatterns)
{
    auto body = [](TXMLFileStream& x) {
        x.StartElement("r");
        // The 64-bit value is split into two unsigned 32-bit halves: 0x00000002 gives Low 2 and
        // 0xFFFFFFFF gives High 4294967295. A signed half would print as -1.
        x.WriteFileTimeToXMLFile("T", TKovFileTime(quint64(0xFFFFFFFF00000002ULL)));
        x.WritePatternsToXMLFile("Excluded", {"*.tmp", "a&b"});
        x.EndElement("r");
    };
    EXPECT_EQ(
        WriteDoc(body, false, true),
        "<r><T Low=\"2\" High=\"4294967295\"/><Excluded><pattern>*.tmp</pattern><pattern>a&amp;b</pattern>"
        "</Excluded></r>");
}

TEST(XMLFileStream, NumberAttributesAndBlocksOfWideCharacters)
{
    // These are the edges of number formatting: zero, where a loop that stops at zero would write
    // no digit, the smallest qint64, whose positive counterpart does not fit in qint64, and the
    // largest quint64, which would turn into -1 if passed on as signed.
    auto numbers = [](TXMLFileStream& x) {
        TXMLAttributes attrs;
        attrs.AddAttribute("z", qint64(0));
        attrs.AddAttribute("n", qint64(-42));
        attrs.AddAttribute("min", std::numeric_limits<qint64>::min());
        attrs.AddAttribute("max", std::numeric_limits<quint64>::max());
        x.AddElement("N", &attrs);
    };
    EXPECT_EQ(WriteDoc(numbers, false, true),
              "<N z=\"0\" n=\"-42\" min=\"-9223372036854775808\" max=\"18446744073709551615\"/>");

    // Elements of characters beyond one byte, and pairs of surrogates, over
    // several blocks of the buffer: every block ends whole.
    const QString text = QString::fromUtf8("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80x").repeated(7);
    QString expected;
    auto many = [&](TXMLFileStream& x) {
        for (int i = 0; i < 20000; ++i) {
            x.AddElement("t", text, nullptr);
            expected += "<t>" + text + "</t>";
        }
    };
    // The lambda fills expected while it writes, so this call has to come before the comparison.
    const QByteArray written = WriteDoc(many);
    EXPECT_EQ(written, expected.toUtf8());
}

TEST(XMLFileStream, UnwritableTargetRaises)
{
    // A regular file stands where a folder is needed, so the path cannot be created by any user.
    // Missing write permission would not stop root. The constructor does not raise; the error
    // comes with StartDocument.
    const QString dir = TestEnv::makeTempDir("xmlro");
    TestEnv::writeFile(dir + "/file", "x");
    TXMLFileStream xml(dir + "/file/sub/out.xml");
    EXPECT_THROW(xml.StartDocument(), EOSError);
}

TEST(XMLUtils, NumericCharacterReferences)
{
    EXPECT_EQ(TXMLUtils::ConvertToNumericCharacterReference(QString::fromUtf8("aöß")), "a&#246;&#223;");
    // The conversion goes by UTF-16 unit, not by character: U+1F600 is the pair D83D DE00, which
    // gives 55357 and 56832.
    EXPECT_EQ(TXMLUtils::ConvertToNumericCharacterReference(QString::fromUtf8("😀")), "&#55357;&#56832;");
}

TEST(XMLUtils, EncodingDetection)
{
    const QString text = QString::fromUtf8("<r>Größe €</r>");
    // All five byte forms have to decode to the same text. In Windows-1252 ö, ß and € are the
    // single bytes F6, DF and 80, which are not valid UTF-8. The literals are split before the "e"
    // because \xDFe would be read as one longer hex escape.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"utf-8 plain", text.toUtf8()},
        {"utf-8 bom", "\xEF\xBB\xBF" + text.toUtf8()},
        {"utf-16le bom",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)},
        {"declared cp1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><r>Gr\xF6\xDF"
                            "e \x80</r>"},
        {"undeclared cp1252", "<r>Gr\xF6\xDF"
                              "e \x80</r>"},
    };
    for (const auto& c : cases) {
        QDomDocument doc;
        ASSERT_TRUE(TXMLUtils::ParseXML(TXMLUtils::DecodeXMLBytes(c.bytes), doc)) << c.what;
        EXPECT_EQ(doc.documentElement().text(), QString::fromUtf8("Größe €")) << c.what;
    }
}

TEST(XMLUtils, LoaderKeepsBlankValuesAndFetchesNoEntities)
{
    QDomDocument doc;
    ASSERT_TRUE(TXMLUtils::ParseXML("<r>\n  <a> </a>\n  <b>x</b>\n</r>", doc));
    EXPECT_EQ(doc.documentElement().firstChildElement("a").text(), " ");
    // The line breaks and spaces between the elements do not become nodes, so only a and b count,
    // while the single blank inside <a> is kept as its value.
    EXPECT_EQ(doc.documentElement().childNodes().count(), 2);

    const QString dir = TestEnv::makeTempDir("xxe");
    TestEnv::writeFile(dir + "/secret", "SECRET");
    const QString xxe =
        "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + dir + "/secret\">]><r>&e;</r>";
    QString error;
    // Two outcomes are accepted: the parser refuses the document, or it reads it and leaves the
    // entity out. The file's contents must not reach the text in either case.
    if (TXMLUtils::ParseXML(xxe, doc, &error)) {
        EXPECT_FALSE(doc.documentElement().text().contains("SECRET"));
    }
    EXPECT_FALSE(TXMLUtils::ParseXML("<r><a></r>", doc, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(XMLUtils, ReadDocumentFromFileAndValidity)
{
    const QString dir = TestEnv::makeTempDir("xmlfiles");
    EXPECT_FALSE(TXMLUtils::ReadXMLDocumentFromFile(dir + "/missing.xml").has_value());
    // An empty file is not an error: it gives a document whose root is null. Callers therefore
    // have to check the root as well as the optional, which is empty only for a missing or
    // malformed file here.
    const auto empty = TXMLUtils::ReadXMLDocumentFromFile(TestEnv::writeFile(dir + "/empty.xml", ""));
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->documentElement().isNull());
    EXPECT_FALSE(TXMLUtils::ReadXMLDocumentFromFile(TestEnv::writeFile(dir + "/bad.xml", "<a>")).has_value());
    // Uses the bad.xml written by the line above, so the order matters.
    EXPECT_FALSE(TXMLUtils::IsValidXMLFile(dir + "/bad.xml"));
    EXPECT_TRUE(TXMLUtils::IsValidXMLFile(TestEnv::writeFile(dir + "/good.xml", "<a/>")));

    QDomDocument doc = TXMLUtils::CreateDOMDocumentSecure();
    QDomElement root = doc.createElement("R");
    doc.appendChild(root);
    TKOVXMLDomElement::WriteString("V", root, doc, "1");
    // The folder sub does not exist yet; writing the document creates it. In the last check below
    // bad.xml is a regular file, so no folder can be made from it and the call returns false.
    EXPECT_TRUE(TXMLUtils::WriteXMLDocumentToFile(doc, dir + "/sub/saved.xml"));
    EXPECT_TRUE(TXMLUtils::IsValidXMLFile(dir + "/sub/saved.xml"));
    EXPECT_FALSE(TXMLUtils::WriteXMLDocumentToFile(QDomDocument(), dir + "/x.xml"));
    EXPECT_FALSE(TXMLUtils::WriteXMLDocumentToFile(doc, dir + "/bad.xml/x.xml"));
}

TEST(XMLDomElement, TypedValues)
{
    // The settings outlive this test, so they are put back further down. Only EXPECT checks stand
    // in between, as a failed ASSERT would return early and leave the German settings to later
    // tests.
    const TFormatSettings saved = FormatSettings();
    SetFormatSettings(GermanSettings()); // "," as decimal separator
    QDomDocument doc = TXMLUtils::CreateDOMDocumentSecure();
    QDomElement root = doc.createElement("R");
    doc.appendChild(root);
    using D = TKOVXMLDomElement;
    D::WriteFloat("F", root, doc, 1.5);
    D::WriteBool("B", root, doc, true);
    D::WriteInt64("L", root, doc, 1LL << 40);
    // The file format keeps the point whatever the settings say; with them the value would read
    // "1,5".
    EXPECT_EQ(root.firstChildElement("F").text(), "1.5");
    EXPECT_EQ(root.firstChildElement("B").text(), "True");

    double f = 0;
    EXPECT_TRUE(D::ReadFloat("f", root, doc, f, 0)); // names ignore case
    EXPECT_EQ(f, 1.5);
    qint64 l = 0;
    EXPECT_TRUE(D::ReadInt64("L", root, doc, l, 0));
    EXPECT_EQ(l, 1LL << 40);
    int i = 7;
    // A missing element returns false and still writes the default, so i changes from 7 to 42.
    EXPECT_FALSE(D::ReadInteger("Missing", root, doc, i, 42));
    EXPECT_EQ(i, 42);
    D::WriteString("S", root, doc, "abc");
    // An element that exists but holds no number raises instead of falling back to the default.
    EXPECT_THROW(D::ReadInteger("S", root, doc, i, 0), EConvertError);
    // "True" counts in any case, and so does a number other than 0, even a negative one. Both b
    // and the default are false, so a true result can come only from the text.
    for (const char* t : {"true", "TRUE", "1", "-3"}) {
        D::WriteString("B", root, doc, t);
        bool b = false;
        EXPECT_TRUE(D::ReadBool("B", root, doc, b, false));
        EXPECT_TRUE(b) << t;
    }
    SetFormatSettings(saved);

    // Lookup ignores case and never creates a second child.
    EXPECT_EQ(D::GetSubNode("s", root, doc, true), root.firstChildElement("S"));
    EXPECT_EQ(root.elementsByTagName("S").count() + root.elementsByTagName("s").count(), 1);

    D::WriteString("C", root, doc, "one", true);
    // Writing again replaces the old section. If it were appended, c would have two children and
    // the text "onetwo".
    D::WriteString("C", root, doc, "two", true);
    const QDomElement c = root.firstChildElement("C");
    ASSERT_EQ(c.childNodes().count(), 1);
    EXPECT_TRUE(c.firstChild().isCDATASection());
    EXPECT_EQ(c.text(), "two");
}

TEST(XMLDomElement, ReadStringsStopsAtFirstGap)
{
    QDomDocument doc = TXMLUtils::CreateDOMDocumentSecure();
    QDomElement root = doc.createElement("R");
    doc.appendChild(root);
    // String2 is left out on purpose. Reading counts up from String0 and ends at the first missing
    // name, so String3 is not reached.
    for (int i : {0, 1, 3})
        TKOVXMLDomElement::WriteString("String" + QString::number(i), root, doc, QString::number(i));
    QStringList list;
    TKOVXMLDomElement::ReadStrings(list, root, doc);
    EXPECT_EQ(list, QStringList({"0", "1"}));
}

// ---- the event parser ----

namespace {

// The size readers are templates, so this plain type can take the place of the real data. The
// fields start at -1 to tell an attribute that was absent from one that was 0.
struct TFakeSizeData {
    qint64 Size = -1, Allocated = -1;
    int Files = -1;
    qint64 Wasted = -1, CDSectors = -1;
    int Folders = -1, Compression = -1;
    void SetWasted(qint64 v) { Wasted = v; }
    void SetCDSectors(qint64 v) { CDSectors = v; }
    void SetFolders(int v) { Folders = v; }
    void SetCompression(int v) { Compression = v; }
};

class TRecordingParser : public TxmlParserMS {
public:
    QStringList Errors;

protected:
    // Keeps the kind of error and its line as "name@line", which lets a test compare both at once.
    void AddError(int, int, int pLine, int, const QString& pErrorName, const QString&) override
    {
        Errors << pErrorName + "@" + QString::number(pLine);
    }
};

} // namespace

TEST(XMLParser, EventsAndSizeAttributes)
{
    TRecordingParser parser;
    QStringList events;
    TFakeSizeData sd;
    parser.OnStartDocument = [&] { events << "start"; };
    parser.OnEndDocument = [&] { events << "end"; };
    parser.OnStartElement = [&](const QString&, const QString&, const QString& q,
                                const TXMLSAXAttributes& a) {
        events << "<" + q;
        // Attributes are read only for F; R has none and would add nothing to the check.
        if (q == "F")
            ReadSizeDataFromXMLAttributes(sd, a);
    };
    parser.OnEndElement = [&](const QString&, const QString&, const QString& q) { events << "/" + q; };
    parser.OnCharacters = [&](const QString& t) { events << t; };
    // Attribute names match in any case (SIZE, allocated), and the unknown Other is passed over.
    // CDRom holds bytes: 3072 / 2048 = 1.5, which rounds to 2 sectors. Wasted is not in the
    // element and keeps its -1.
    EXPECT_TRUE(parser.Parse(
        "<R><F SIZE=\"10\" allocated=\"4096\" Files=\"3\" CDRom=\"3072\" Other=\"x\">t</F></R>"));
    EXPECT_EQ(events, QStringList({"start", "<R", "<F", "t", "/F", "/R", "end"}));
    EXPECT_EQ(sd.Size, 10);
    EXPECT_EQ(sd.Allocated, 4096);
    EXPECT_EQ(sd.Files, 3);
    EXPECT_EQ(sd.CDSectors, 2);
    EXPECT_EQ(sd.Wasted, -1);

    // The caller owns the object that comes back, hence the unique_ptr. Without attributes its
    // fields keep their initial values.
    std::unique_ptr<TFakeSizeData> fresh(CreateSizeDataFromXMLAttributes<TFakeSizeData>(TXMLSAXAttributes()));
    EXPECT_EQ(fresh->Size, -1);
    EXPECT_EQ(GetXMLAttributeValue(nullptr, "x", "def"), "def");
}

TEST(XMLParser, CDSectorsRoundHalfToEven)
{
    // A sector has 2048 bytes, so these are 1.5, 2.5, 3.5 and just over 1 sectors. A half goes to
    // the even neighbour: 2, 2 and 4. Rounding halves up would give 3 for the second.
    EXPECT_EQ(XMLSizeAttributes::BytesToCDSectors(3072), 2);
    EXPECT_EQ(XMLSizeAttributes::BytesToCDSectors(5120), 2);
    EXPECT_EQ(XMLSizeAttributes::BytesToCDSectors(7168), 4);
    EXPECT_EQ(XMLSizeAttributes::BytesToCDSectors(2049), 1);
}

TEST(XMLParser, ErrorsAndHandlerExceptions)
{
    TRecordingParser parser;
    // Handlers that are not set have to be skipped, because calling an empty std::function throws.
    EXPECT_TRUE(parser.Parse("<a><b/></a>")); // no events set
    EXPECT_FALSE(parser.Parse("<a>\n<b></a>"));
    ASSERT_EQ(parser.Errors.size(), 1);
    EXPECT_EQ(parser.Errors.first(), "Fatal error@2");

    parser.OnStartElement = [](const QString&, const QString&, const QString&, const TXMLSAXAttributes& a) {
        TFakeSizeData sd;
        ReadSizeDataFromXMLAttributes(sd, a);
    };
    // What a handler throws passes through Parse to the caller with its own type, instead of
    // ending as a parse error.
    EXPECT_THROW(parser.Parse("<a Size=\"big\"/>"), EConvertError);
}

TEST(XMLParser, ParseURLReadsOwnReports)
{
    const QString path = TestEnv::makeTempDir("sax") + "/report.xml";
    {
        TXMLFileStream xml(path, false, "Windows-1252"); // declaration says one thing, bytes are UTF-8
        xml.StartDocument();
        xml.AddElement("N", QString::fromUtf8("Größe"), nullptr);
        xml.EndDocument();
    }
    TRecordingParser parser;
    QString text;
    // Text is appended because a parser may hand over one run of characters in several pieces.
    parser.OnCharacters = [&](const QString& t) { text += t; };
    // Read by its declaration, the UTF-8 bytes of "ö" would come out as two wrong characters. A
    // missing file raises, unlike malformed content, for which Parse returns false.
    EXPECT_TRUE(parser.ParseURL(path));
    EXPECT_EQ(text, QString::fromUtf8("Größe"));
    EXPECT_THROW(parser.ParseURL(path + ".missing"), EOSError);
}
