/*
 * Checks that objects survive being written as XML and read back, and fixes the stored form of
 * their values. Most tests fill a settings object, let TKOVSerializer write it into an in-memory
 * document, look at the elements there and then read the same document into a fresh object. Others
 * start from handwritten XML to show what happens with absent sections, duplicate keys and values
 * that cannot be decoded. The later tests cover property attributes, display text and the
 * TKOVXMLDomElement calls, which work on XML text or on a caller's DOM document without a
 * reader/writer.
 */
#include "Serializer.h"
#include "AttributeWord.h"
#include "ClassRegistry.h"
#include "DateUtils.h"
#include "OptionsReaderWriter.h"
#include "OptionsSamples.h"
#include "Path.h"
#include "RTTIUtils.h"
#include "XMLUtils.h"

#include "DateSettingsFixture.h"

namespace {

// Each call gives a separate document, so tests share no stored data. The name "Root" has to match
// the outer element of the XML texts that tests pass to Assign, and Child starts its walk at that
// element.
TXMLOptionsReaderWriter MemoryRW()
{
    return TXMLOptionsReaderWriter(QString(), "Root", false, false, 0, true);
}

// The values are picked so that a lossy conversion shows. 1LL << 40 does not fit in 32 bits,
// 0x00E9 lies outside ASCII, and "007" would lose its zeros if it were taken for a number. 2.25 is
// exact in binary, so a plain equality check works after the round trip. fSometimes is
// deliberately not set here, because the round trip test expects its element to be absent.
void Fill(TSampleSettings& s)
{
    s.fEnabled = true;
    s.fCount = -5;
    s.fBig = 1LL << 40;
    s.fRatio = 2.25;
    s.fLetter = QChar(0x00E9);
    s.fMode = TSampleSettings::mdThird;
    s.fOptions = TSampleSettings::opA | TSampleSettings::opC;
    s.fByteBool = TSampleSettings::bbTrue;
    s.fText = "007";
    s.fPassword = "s3cret";
    s.fFolder = "/home/u/Documents/x";
    s.fPathAndSecret = "/home/u/p";
    // These two are filled although they are not written, so that a missing element shows the
    // property was skipped and not merely empty.
    s.fOldOption = "old";
    s.fNever = "never";
    s.fNames = {"a", "b c"};
    s.fSub->fWidth = 33;
    s.fDict->Add("question1", 6);
    s.fDict->Add("question2", 7);
    s.fColors->Items = {0xFF0000, 0x00FF00};
    auto* item = qobject_cast<TSampleItem*>(s.fItems->Add());
    item->fName = "plain";
    item->fCount = 1;
    // Adding by meta object puts a derived item beside the plain one, so the collection holds two
    // classes and the reader has to restore the right one for each index.
    auto* special = qobject_cast<TSampleSpecialItem*>(s.fItems->Add(&TSampleSpecialItem::staticMetaObject));
    special->fName = "special";
    special->fFactor = 1.5;
}

// Tells an absent element from an empty one: absent gives "<missing>", empty gives "". A step that
// finds nothing yields a null element, and searching below a null element yields null again, so a
// gap at any depth ends in "<missing>".
QString Child(const TXMLOptionsReaderWriter& rw, const QString& path)
{
    QDomElement e = rw.Document().documentElement();
    for (const QString& part : path.split('/'))
        e = e.firstChildElement(part);
    return e.isNull() ? QStringLiteral("<missing>") : e.text();
}

} // namespace

TEST(Serializer, RoundTripOfEveryKind)
{
    // The stored class name of the second item can only be turned back into a class if it is
    // registered before reading. The static makes this happen once, even when the test is repeated
    // in one process.
    static const bool registered = TKovClassRegistry::RegisterClass<TSampleSpecialItem>();
    ASSERT_TRUE(registered);
    TSampleSettings out;
    Fill(out);
    auto rw = MemoryRW();
    TKOVSerializer::WriteObjectToOptions(&out, rw, "S");

    // These lines pin the stored text, which existing documents depend on. A bool is written as a
    // word, but ByteBool, an enumeration, as its number. mdThird is ordinal 2, opA | opC gives 1 +
    // 4 = 5, and the letter 0x00E9 is stored as its code, 14 * 16 + 9 = 233.
    EXPECT_EQ(Child(rw, "S/Enabled"), "True");
    EXPECT_EQ(Child(rw, "S/ByteBool"), "1");
    EXPECT_EQ(Child(rw, "S/Mode"), "2");
    EXPECT_EQ(Child(rw, "S/Options"), "5");
    EXPECT_EQ(Child(rw, "S/Big"), "1099511627776");
    EXPECT_EQ(Child(rw, "S/Letter"), "233");
    // The first two have a value in the object and are still left out; the third is left out
    // because it was never set.
    EXPECT_EQ(Child(rw, "S/OldOption"), "<missing>");
    EXPECT_EQ(Child(rw, "S/Never"), "<missing>");
    EXPECT_EQ(Child(rw, "S/Sometimes"), "<missing>");
    EXPECT_EQ(Child(rw, "S/Items/CollectionItem1/Factor"), "1.5");
    EXPECT_EQ(rw.Document().documentElement().firstChildElement("S").attribute("Type"), "TSampleSettings");
    // The exact cipher text is not pinned, only that it differs from the password and has no
    // lower-case letters. The second check also catches an absent element, since "<missing>" is
    // not equal to its upper-case form.
    const QString stored = Child(rw, "S/Password");
    EXPECT_NE(stored, "s3cret");
    EXPECT_EQ(stored, stored.toUpper());

    TSampleSettings in;
    TKOVSerializer::ReadObjectFromOptions(&in, rw, "S");
    EXPECT_TRUE(in.fEnabled);
    EXPECT_EQ(in.fCount, -5);
    EXPECT_EQ(in.fBig, 1LL << 40);
    EXPECT_EQ(in.fRatio, 2.25);
    EXPECT_EQ(in.fLetter, QChar(0x00E9));
    EXPECT_EQ(in.fMode, TSampleSettings::mdThird);
    EXPECT_EQ(in.fOptions, TSampleSettings::opA | TSampleSettings::opC);
    EXPECT_EQ(in.fByteBool, TSampleSettings::bbTrue);
    EXPECT_EQ(in.fText, "007");
    EXPECT_EQ(in.fPassword, "s3cret");
    EXPECT_EQ(in.fPathAndSecret, "/home/u/p");
    // No element was written for these two, so the new object keeps its initial empty text and the
    // values from Fill do not come back.
    EXPECT_EQ(in.fOldOption, "");
    EXPECT_EQ(in.fNever, "");
    EXPECT_EQ(in.fNames, out.fNames);
    EXPECT_EQ(in.fSub->fWidth, 33);
    EXPECT_EQ(in.fDict->Items(), out.fDict->Items());
    EXPECT_EQ(in.fColors->Items, out.fColors->Items);
    // The lines below index into the collection, so a wrong count has to end the test here.
    ASSERT_EQ(in.fItems->Count(), 2);
    EXPECT_EQ(in.fItems->ItemAs<TSampleItem>(0)->fName, "plain");
    auto* special = in.fItems->ItemAs<TSampleSpecialItem>(1);
    // The item must come back as the derived class; as a plain TSampleItem it would have nowhere
    // to keep Factor.
    ASSERT_NE(special, nullptr);
    EXPECT_EQ(special->fFactor, 1.5);
}

TEST(Serializer, PathAttributeBeatsEncryptAndUsesPlaceholders)
{
    TPath::ResetSpecialFolderLists();
    const QString docs = GetSpecialFolderPath(TKovShellFolder::SF_PERSONAL);
    // With an empty folder the paths below would be just "/x" and "/p", and the placeholder checks
    // would mean nothing.
    ASSERT_FALSE(docs.isEmpty());
    TSampleSettings out;
    Fill(out);
    // The fixed paths from Fill are replaced by paths below the real folder, because only that
    // leading part is swapped for the placeholder. If docs were "/home/u/Documents", then
    // "/home/u/Documents/x" would be stored as "%SF_PERSONAL%/x".
    out.fFolder = docs + "/x";
    out.fPathAndSecret = docs + "/p";
    auto rw = MemoryRW();
    TKOVSerializer::WriteObjectToOptions(&out, rw, "S");
    EXPECT_EQ(Child(rw, "S/Folder"), "%SF_PERSONAL%/x");
    EXPECT_EQ(Child(rw, "S/PathAndSecret"), "%SF_PERSONAL%/p"); // only path-transformed
    // An unset path is written as an empty element. Were it left out, Child would answer
    // "<missing>".
    EXPECT_EQ(Child(rw, "S/Sub/Folder"), "");
    TSampleSettings in;
    TKOVSerializer::ReadObjectFromOptions(&in, rw, "S");
    // Reading expands the placeholder again, so the object holds a usable path and the document
    // stays independent of the user's folder.
    EXPECT_EQ(in.fFolder, docs + "/x");
}

TEST(Serializer, DeprecatedIsRemovedNeverStoredIsLeftAlone)
{
    auto rw = MemoryRW();
    // The document already holds these elements before the object is written, which is what lets
    // the test tell removing an element from merely not writing it.
    rw.Assign("<Root><S><OldOption>x</OldOption><Never>keep</Never><Future>1</Future></S></Root>");
    TSampleSettings s;
    TKOVSerializer::ReadObjectFromOptions(&s, rw, "S");
    EXPECT_EQ(s.fOldOption, "x"); // read when present
    EXPECT_EQ(s.fNever, "keep");  // reading ignores the stored declaration
    s.fSometimes = "now";
    // Writing updates the existing section instead of rebuilding it. OldOption is taken out,
    // whereas Never and Future keep their old text, and Sometimes appears because it now has a
    // value.
    TKOVSerializer::WriteObjectToOptions(&s, rw, "S");
    EXPECT_EQ(Child(rw, "S/OldOption"), "<missing>");
    EXPECT_EQ(Child(rw, "S/Never"), "keep");
    EXPECT_EQ(Child(rw, "S/Future"), "1");
    EXPECT_EQ(Child(rw, "S/Sometimes"), "now");
}

// The number in a section name is the item's position. Sections 0 and 2 change those items, and
// the gap at 1 leaves "old1" as it was instead of moving n2 down.
TEST(Serializer, CollectionReadKeepsItemsWithoutSections)
{
    auto rw = MemoryRW();
    rw.Assign("<Root><Items><CollectionItem0><Name>n0</Name></CollectionItem0>"
              "<CollectionItem2><Name>n2</Name></CollectionItem2></Items></Root>");
    TKovCollection c(&TSampleItem::staticMetaObject);
    for (int i = 0; i < 3; ++i)
        qobject_cast<TSampleItem*>(c.Add())->fName = "old" + QString::number(i);
    TKOVSerializer::ReadObjectFromOptions(&c, rw, "Items");
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.ItemAs<TSampleItem>(0)->fName, "n0");
    EXPECT_EQ(c.ItemAs<TSampleItem>(1)->fName, "old1");
    EXPECT_EQ(c.ItemAs<TSampleItem>(2)->fName, "n2");

    // Empty sections change nothing in items 0 to 2. Section 3 lies past the end, so an item is
    // added for it; its unregistered Type does not stop the read, and the new item still receives
    // its name as a TSampleItem.
    rw.Assign("<Root><Items><CollectionItem0/><CollectionItem1/><CollectionItem2/>"
              "<CollectionItem3 Type=\"TNotRegistered\"><Name>n3</Name></CollectionItem3></Items></Root>");
    TKOVSerializer::ReadObjectFromOptions(&c, rw, "Items");
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.ItemAs<TSampleItem>(3)->fName, "n3");

    // The option is set on both sides of Assign, so the check does not depend on whether Assign
    // keeps it. With clearing on, a document without an Items section leaves the collection empty.
    rw.SetClearCollectionsOnReading(true);
    rw.Assign("<Root/>");
    rw.SetClearCollectionsOnReading(true);
    TKOVSerializer::ReadObjectFromOptions(&c, rw, "Items");
    EXPECT_EQ(c.Count(), 0);
}

// The second item repeats key "k", so reading throws while the reader is inside nested sections.
// It must step back out on that path too. Otherwise the next lookup would search for Top below D
// and miss it, which is what the ReadInteger call checks.
TEST(Serializer, SectionsStayBalancedWhenReadingFails)
{
    auto rw = MemoryRW();
    rw.Assign(
        "<Root><D><Item0><Key>k</Key><Value>1</Value></Item0><Item1><Key>k</Key><Value>2</Value></Item1></D>"
        "<Top>5</Top></Root>");
    TSerializableStringIntDictionary d;
    EXPECT_THROW(TKOVSerializer::ReadObjectFromOptions(&d, rw, "D"), EKovException); // duplicate key
    int top = 0;
    EXPECT_TRUE(rw.ReadInteger("Top", top)); // back at the first level
    EXPECT_EQ(top, 5);
}

TEST(Serializer, DamagedSecretKeepsDefault)
{
    auto rw = MemoryRW();
    rw.Assign("<Root><S><Password>ABCDEF</Password><Count>4</Count></S></Root>");
    QStringList reported;
    // The handler captures the list by reference, so the list has to be alive whenever this reader
    // reports something. A value that cannot be decoded is reported here under its property name
    // and does not end the read: Count, which follows it, is still loaded.
    rw.SetOnConvertException(
        [&](IOptionsReaderWriter*, const QString& n, const Exception&) { reported << n; });
    TSampleSettings s;
    s.fPassword = "default";
    TKOVSerializer::ReadObjectFromOptions(&s, rw, "S");
    EXPECT_EQ(s.fPassword, "default");
    EXPECT_EQ(s.fCount, 4);
    EXPECT_EQ(reported, QStringList({"Password"}));
}

TEST(Serializer, AssignGenericProperties)
{
    TSampleSettings src, dst;
    Fill(src);
    // Nested objects, collections and dictionaries are filled from the source, while the target
    // keeps its own instances. Taking over the pointer would leave two owners sharing one object.
    TKOVSerializer::AssignGenericProperties(&dst, &src, true);
    EXPECT_EQ(dst.fCount, -5);
    EXPECT_EQ(dst.fSub->fWidth, 33);
    EXPECT_EQ(dst.fItems->Count(), 2);
    EXPECT_EQ(dst.fDict->Count(), 2);
    EXPECT_NE(dst.fSub, src.fSub); // copied into, not replaced

    TUnrelated unrelated;
    // The last argument decides what a source with nothing to copy means: an exception when true,
    // no effect when false.
    EXPECT_THROW(TKOVSerializer::AssignGenericProperties(&dst, &unrelated, true), EInvalidArgumentValue);
    EXPECT_NO_THROW(TKOVSerializer::AssignGenericProperties(&dst, &unrelated, false));
    EXPECT_EQ(dst.fCount, -5);
    // A source of a different class passes even the strict check if it has a matching property,
    // and fCount goes from -5 to 99.
    TSharesCount shares;
    TKOVSerializer::AssignGenericProperties(&dst, &shares, true);
    EXPECT_EQ(dst.fCount, 99);
}

TEST(Serializer, DelimitedTextRoundTrip)
{
    // Covers empty items at both ends, the delimiter and the quote inside an item, blanks at
    // either edge and a tab. The last empty item is the one that gets lost if a trailing delimiter
    // is not counted as the start of another item.
    const QStringList list = {"",       "plain", "with blank", "semi;colon", "\"quoted\"", " lead", "trail ",
                              "tab\tx", ""};
    const QString text = TStringList::MakeDelimitedText(list, ';', '"');
    EXPECT_EQ(TStringList::ParseDelimitedText(text, ';', '"'), list);
    EXPECT_EQ(TStringList::ParseDelimitedText("a;b", ';', '"'), QStringList({"a", "b"}));
}

TEST(RTTI, AttributesAndBooleans)
{
    TSampleSettings s;
    EXPECT_TRUE(TRTTI::HasPropertyAttribute<TKOVPathAttribute>(&s, "Folder"));
    // Matching is by exact attribute class: a path property has no path-read-only attribute.
    EXPECT_FALSE(TRTTI::HasPropertyAttribute<TKOVPathReadOnlyAttribute>(&s, "Folder"));
    // The number can be asked for by the attribute class itself or through TKOVValueAttribute. A
    // property without the attribute gives 0, and an unknown property name gives false instead of
    // an exception.
    EXPECT_EQ(TRTTI::GetPropertyAttributeValue<TKOVEncryptAttribute>(&s, "Password"), 4711);
    EXPECT_EQ(TRTTI::GetPropertyAttributeValue<TKOVValueAttribute>(&s, "Password"), 4711);
    EXPECT_EQ(TRTTI::GetPropertyAttributeValue<TKOVEncryptAttribute>(&s, "Count"), 0);
    EXPECT_FALSE(TRTTI::HasPropertyAttribute<TKOVEncryptAttribute>(&s, "NoSuchProperty"));

    const QMetaObject* mo = s.metaObject();
    // The lookup ignores case, since "enabled" finds the property stored as Enabled. ByteBool does
    // not count as boolean, which fits its stored form "1" instead of "True".
    EXPECT_TRUE(TRTTI::PropertyIsBoolen(TRTTI::FindProperty(mo, "enabled")));
    EXPECT_FALSE(TRTTI::PropertyIsBoolen(TRTTI::FindProperty(mo, "ByteBool")));
    // Whether Sometimes is stored depends on the object's current value, so the answer changes
    // after the assignment. IsStoredNever needs no object, because it asks about the declaration
    // alone.
    EXPECT_FALSE(TRTTI::IsPropertyStored(&s, TRTTI::FindProperty(mo, "Sometimes")));
    s.fSometimes = "x";
    EXPECT_TRUE(TRTTI::IsPropertyStored(&s, TRTTI::FindProperty(mo, "Sometimes")));
    EXPECT_TRUE(TRTTI::IsStoredNever(TRTTI::FindProperty(mo, "Never")));

    EXPECT_EQ(TRTTI::GetStringFromValue(QVariant()), "");
    EXPECT_EQ(TRTTI::GetStringFromValue(42), "42");
}

TEST(Serializer, TypedValueDisplayText)
{
    // An attribute word travels under its own type name and shows as letters,
    // while the plain 32-bit word it is stored as stays a number.
    const QVariant word = QVariant::fromValue(TAttributes(attrReadOnly | attrHidden | attrCompressed));
    EXPECT_STREQ(word.metaType().name(), "TAttributes");
    const TKovFileTime summer(quint64(130802418000000000ULL));
    // The same moment as a plain FILETIME is a different variant type, yet both have to show the
    // same text.
    const FILETIME raw = summer;
    const struct {
        QVariant value;
        QString text;
    } cases[] = {
        {word, "RHC"},
        {QVariant::fromValue(TAttributes(attrDirectory | attrNotALink)), "D"},
        {QVariant::fromValue(TAttributes()), ""},
        {QVariant(quint32(attrReadOnly | attrHidden)), "3"},
        {QVariant::fromValue(summer), summer.ToString(true)},
        {QVariant::fromValue(raw), summer.ToString(true)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TRTTI::GetStringFromValue(c.value), c.text) << c.value.metaType().name();
    // The two time cases compare against ToString itself and would still pass if it returned
    // nothing; this check rules that out.
    EXPECT_FALSE(summer.ToString(true).isEmpty());
}

TEST(Serializer, ObjectAsXMLText)
{
    TSampleSub out;
    out.fWidth = 12;
    out.fFolder = "a<b";
    // The whole text is compared, so property order, the Type attribute, the escaped "<" and the
    // absence of line breaks are all fixed here.
    const QString text = TKOVXMLDomElement::GetXMLStringByObject(&out, "Object", false, false);
    EXPECT_EQ(text, "<Object Type=\"TSampleSub\"><Width>12</Width><Folder>a&lt;b</Folder></Object>");
    TSampleSub in;
    TKOVXMLDomElement::GetObjectByXMLString(&in, text);
    EXPECT_EQ(in.fWidth, 12);
    EXPECT_EQ(in.fFolder, "a<b");
    // An unclosed element is reported as a conversion error and not read as an empty object.
    EXPECT_THROW(TKOVXMLDomElement::GetObjectByXMLString(&in, "<Object>"), EConvertError);
}

// The DOM object form below a node of a document of the caller's: written
// into the element the prefix names and read back from it.
TEST(Serializer, ObjectInADocumentsElement)
{
    // Registered here as well so that the test also passes when run alone. When both tests run,
    // the class is registered twice and the call must still return true.
    static const bool registered = TKovClassRegistry::RegisterClass<TSampleSpecialItem>();
    ASSERT_TRUE(registered);
    QDomDocument doc;
    QDomElement root = doc.createElement("Report");
    doc.appendChild(root);
    TSampleSettings out;
    out.fEnabled = true;
    out.fCount = 7;
    out.fBig = qint64(1) << 40;
    out.fMode = TSampleSettings::mdThird;
    out.fOptions = TSampleSettings::opA | TSampleSettings::opC;
    out.fText = "a<b";
    out.fNever = "not stored";
    out.fNames = {"x", "y"};
    out.fSub->fWidth = 33;
    static_cast<TSampleItem*>(out.fItems->Add())->fName = "one";
    auto* special = static_cast<TSampleSpecialItem*>(out.fItems->Add(&TSampleSpecialItem::staticMetaObject));
    special->fName = "two";
    special->fFactor = 2.5;
    out.fColors->Items = {1, 2};
    // The backslash separates levels, so this creates Outer below root and Settings below Outer.
    TKOVXMLDomElement::WriteObject(&out, root, doc, "Outer\\Settings");

    const QDomElement element = root.firstChildElement("Outer").firstChildElement("Settings");
    ASSERT_FALSE(element.isNull());
    EXPECT_EQ(element.attribute("Type"), "TSampleSettings");
    EXPECT_EQ(element.firstChildElement("Count").text(), "7");
    EXPECT_EQ(element.firstChildElement("Options").text(), "5");
    EXPECT_EQ(element.firstChildElement("Big").text(), "1099511627776");
    EXPECT_TRUE(element.firstChildElement("Never").isNull());
    // List entries are numbered from 0, so String1, CollectionItem1 and Item1 are each the second
    // entry.
    EXPECT_EQ(element.firstChildElement("Names").firstChildElement("String1").text(), "y");
    EXPECT_EQ(element.firstChildElement("Items").firstChildElement("CollectionItem1").attribute("Type"),
              "TSampleSpecialItem");
    EXPECT_EQ(element.firstChildElement("Colors").firstChildElement("Item1").text(), "2");

    // Both modes must end with two items although the target starts with one. With clearing,
    // "kept" goes and both are created; without it, item 0 is overwritten and only item 1 is
    // added.
    for (const bool clear : {true, false}) {
        TSampleSettings in;
        static_cast<TSampleItem*>(in.fItems->Add())->fName = "kept";
        TKOVXMLDomElement::ReadObject(&in, root, doc, "Outer\\Settings", clear);
        EXPECT_TRUE(in.fEnabled);
        EXPECT_EQ(in.fCount, 7);
        EXPECT_EQ(in.fBig, qint64(1) << 40);
        EXPECT_EQ(in.fMode, TSampleSettings::mdThird);
        EXPECT_EQ(in.fOptions, TSampleSettings::opA | TSampleSettings::opC);
        EXPECT_EQ(in.fText, "a<b");
        EXPECT_TRUE(in.fNever.isEmpty());
        EXPECT_EQ(in.fNames, QStringList({"x", "y"}));
        EXPECT_EQ(in.fSub->fWidth, 33);
        EXPECT_EQ(in.fColors->Items, QList<qint64>({1, 2}));
        ASSERT_EQ(in.fItems->Count(), 2) << clear;
        // A kept item is read over in place; a new one takes its stored class.
        EXPECT_EQ(in.fItems->ItemAs<TSampleItem>(0)->fName, "one");
        auto* read = in.fItems->ItemAs<TSampleSpecialItem>(1);
        ASSERT_TRUE(read) << clear;
        EXPECT_EQ(read->fFactor, 2.5);
    }

    // A string list stored by another build under "TTntStringList".
    QDomElement other = doc.createElement("Old");
    root.appendChild(other);
    QDomElement tnt = doc.createElement("TTntStringList");
    other.appendChild(tnt);
    TKOVXMLDomElement::WriteString("String0", tnt, doc, "first");
    TKOVXMLDomElement::WriteString("String1", tnt, doc, "second");
    TStringList list;
    // The document has no element Lines below Old. The strings are found under TTntStringList
    // instead, so lists stored under that name stay readable.
    TKOVXMLDomElement::ReadObject(&list, root, doc, "Old\\Lines", false);
    EXPECT_EQ(list.Strings, QStringList({"first", "second"}));
}
