/*
 * Saves and restores objects through an IOptionsReaderWriter by walking their published Qt
 * properties. WriteObjectToOptions and ReadObjectFromOptions choose a layout by the object's kind;
 * the generic one goes property by property, and a property that holds an object leads back to the
 * same two methods, so nested objects recurse. KindOf decides how a property is stored, and
 * AssignGenericProperties uses it too when copying between objects. TSectionGuard objects move the
 * reader or writer between sections, so the nesting must match in both directions. The collection,
 * string list and dictionary classes are implemented here as well.
 */
#include "Serializer.h"

#include "ClassRegistry.h"
#include "CommonMessageManager.h"
#include "Exceptions.h"
#include "OptionsReaderWriter.h"
#include "Path.h"
#include "RTTIUtils.h"
#include "StringUtils.h"

#include <cstring>

namespace {

// How a property travels. pkSkip covers types with no stored form: they are neither written, read
// nor copied.
enum TPropertyKind {
    pkSkip,
    pkBool,
    pkInteger,
    pkChar,
    pkEnum,
    pkSet,
    pkFloat,
    pkString,
    pkInt64,
    pkObject,
    pkStrings
};

// The order of the tests matters: bool-like types are taken out first, and flags come before enums
// because Qt also reports a flag property as an enum type.
TPropertyKind KindOf(const QMetaProperty& p)
{
    const QMetaType mt = p.metaType();
    if (TRTTI::PropertyIsBoolen(p))
        return pkBool;
    if (p.isFlagType())
        return pkSet;
    if (p.isEnumType() || (mt.flags() & QMetaType::IsEnumeration))
        return pkEnum;
    if (mt.flags() & QMetaType::PointerToQObject)
        return pkObject;
    switch (mt.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return pkInteger;
    case QMetaType::Char:
    case QMetaType::QChar:
    case QMetaType::Char16:
        return pkChar;
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return pkInt64;
    case QMetaType::Double:
    case QMetaType::Float:
        return pkFloat;
    case QMetaType::QString:
        return pkString;
    case QMetaType::QStringList:
        return pkStrings;
    default:
        return pkSkip;
    }
}

// Enumerations and sets travel as their ordinal or bit pattern, whatever
// their size.
qint64 RawToInt(const QVariant& v)
{
    // Reads the bytes as a signed number of the type's size: a one-byte enum holding 200 gives
    // -56, and IntToRaw turns -56 back into the byte 200. Other sizes give 0.
    const void* d = v.constData();
    switch (v.metaType().sizeOf()) {
    case 1:
        return *static_cast<const qint8*>(d);
    case 2:
        return *static_cast<const qint16*>(d);
    case 4:
        return *static_cast<const qint32*>(d);
    case 8:
        return *static_cast<const qint64*>(d);
    default:
        return 0;
    }
}

QVariant IntToRaw(QMetaType mt, qint64 value)
{
    // A null source gives a default value of the property's own type. Its bytes are then
    // overwritten, so the variant matches the property exactly and writing it needs no conversion.
    QVariant v(mt, nullptr);
    void* d = v.data();
    const qint8 v8 = qint8(value);
    const qint16 v16 = qint16(value);
    const qint32 v32 = qint32(value);
    switch (mt.sizeOf()) {
    case 1:
        std::memcpy(d, &v8, 1);
        break;
    case 2:
        std::memcpy(d, &v16, 2);
        break;
    case 4:
        std::memcpy(d, &v32, 4);
        break;
    case 8:
        std::memcpy(d, &value, 8);
        break;
    default:
        break;
    }
    return v;
}

QString ClassName(const QObject* o)
{
    return QString::fromLatin1(o->metaObject()->className());
}

void WriteCollection(TKovCollection* c, IOptionsReaderWriter& w, const QString& prefix)
{
    TSectionGuard g(w, prefix, true);
    // Erased first: if five items were saved and three remain, CollectionItem3 and CollectionItem4
    // would otherwise be read back as items.
    w.EraseCurrentSection();
    w.WriteObjectType(ClassName(c));
    for (int i = 0; i < c->Count(); ++i) {
        TSectionGuard item(w, "CollectionItem" + QString::number(i), true);
        TKOVSerializer::WriteObjectToOptions(c->Item(i), w, QString());
    }
}

void ReadCollection(TKovCollection* c, IOptionsReaderWriter& r, const QString& prefix)
{
    // Clearing comes before the section is looked up, so with this setting a missing section
    // leaves the collection empty.
    if (r.GetClearCollectionsOnReading())
        c->Clear();
    TSectionGuard g(r, prefix, false);
    if (!g.Ok())
        return;
    // Two namings are read, plain numbers and the CollectionItem form that WriteCollection uses;
    // the presence of section 0 settles it for the whole collection.
    const bool bare = r.SectionExists(QStringLiteral("0"));
    for (int i = 0;; ++i) {
        const QString name = bare ? QString::number(i) : "CollectionItem" + QString::number(i);
        const bool exists = r.SectionExists(name);
        if (!exists && i >= c->Count())
            break;
        // Existing items are filled in place and keep their values where a section is missing.
        // With two items present and sections 0 to 3 stored, items 0 and 1 are updated, 2 and 3
        // are added, and the missing 4 ends the loop.
        if (i < c->Count()) {
            if (exists) {
                TSectionGuard item(r, name, false);
                TKOVSerializer::ReadObjectFromOptions(c->Item(i), r, QString());
            }
            continue;
        }
        TSectionGuard item(r, name, false);
        TKovCollectionItem* newItem = nullptr;
        const QString type = r.ReadObjectType();
        // The stored class is used just where the collection accepts one. An unknown class, or one
        // that Add refuses, falls back to the default item class below, so the entry's properties
        // are still read.
        if (c->AddTakesItemClass() && type != u"noClassname")
            if (const QMetaObject* cls = TKovClassRegistry::FindClass(type))
                newItem = c->Add(cls);
        if (!newItem)
            newItem = c->Add();
        if (!newItem)
            break;
        TKOVSerializer::ReadObjectFromOptions(newItem, r, QString());
    }
}

void WriteList(TKovList* l, IOptionsReaderWriter& w, const QString& prefix)
{
    TSectionGuard g(w, prefix, true);
    w.WriteObjectType(ClassName(l));
    w.EraseCurrentSection();
    // Numbers go out as decimal text under Item0, Item1 and so on, without gaps, since ReadList
    // stops at the first missing name.
    for (int i = 0; i < l->Items.size(); ++i)
        w.WriteString("Item" + QString::number(i), QString::number(l->Items.at(i)));
    // Lists that declare simple values (colours, numbers) are what it is for.
    if (!l->inherits("TKovColorList") && l->metaObject()->indexOfClassInfo("SimpleValues") < 0)
        TCommonMessageManager::WriteDebug(
            "A TList has been writen by an IOptionsReaderWriter! This could cause "
            "problems if the list does not contain simple values.");
}

void ReadList(TKovList* l, IOptionsReaderWriter& r, const QString& prefix)
{
    TSectionGuard g(r, prefix, false);
    if (!g.Ok())
        return;
    QString text;
    // Item0 is probed before the list is cleared, so a section without items leaves the present
    // contents in place.
    if (!r.ReadString(QStringLiteral("Item0"), text))
        return;
    l->Items.clear();
    for (int i = 0; r.ReadString("Item" + QString::number(i), text); ++i) {
        bool ok = false;
        const qint64 v = text.trimmed().toLongLong(&ok);
        // A bad entry is reported if a handler is set and then left out: 10, x, 30 reads as 10,
        // 30. Later values thus move up one place.
        if (!ok) {
            if (auto handler = r.GetOnConvertException())
                handler(&r, "Item" + QString::number(i),
                        EConvertError("'" + text + "' is not a valid integer value"));
            continue;
        }
        l->Items.append(v);
    }
    if (l->metaObject()->indexOfClassInfo("SimpleValues") < 0)
        TCommonMessageManager::WriteDebug(
            "TList has been read from IOptionsReaderWriter interface! This could cause "
            "problems if this is no TKovColorList.");
}

void WriteStringList(TStringList* s, IOptionsReaderWriter& w, const QString& prefix)
{
    TSectionGuard g(w, prefix, true);
    w.WriteStrings(s->Strings, ClassName(s));
    if (s->metaObject() != &TStringList::staticMetaObject)
        TKOVSerializer::WriteObjectProperties(s, w, QString());
}

void ReadStringList(TStringList* s, IOptionsReaderWriter& r, const QString& prefix)
{
    TSectionGuard g(r, prefix, false);
    if (!g.Ok())
        return;
    r.ReadStrings(s->Strings);
    if (s->metaObject() != &TStringList::staticMetaObject)
        TKOVSerializer::ReadObjectProperties(s, r, QString());
}

// The path attribute is tested first and so wins over encryption. A read-only path is written as
// it stands, although TransformForReading expands it. ScrambleText gets the attribute's value, and
// UnscrambleText is given the same one on reading.
QString TransformForWriting(const QObject* o, const QString& name, const QString& text)
{
    if (TRTTI::HasPropertyAttribute<TKOVPathAttribute>(o, name))
        return TPath::NormalizeSpecialFolder(text);
    if (TRTTI::HasPropertyAttribute<TKOVPathReadOnlyAttribute>(o, name))
        return text;
    if (TRTTI::HasPropertyAttribute<TKOVEncryptAttribute>(o, name))
        return ScrambleText(text, TRTTI::GetPropertyAttributeValue<TKOVEncryptAttribute>(o, name));
    return text;
}

QString TransformForReading(const QObject* o, const QString& name, const QString& text)
{
    if (TRTTI::HasPropertyAttribute<TKOVPathAttribute>(o, name) ||
        TRTTI::HasPropertyAttribute<TKOVPathReadOnlyAttribute>(o, name))
        return TPath::ExpandSpecialFolder(text);
    if (TRTTI::HasPropertyAttribute<TKOVEncryptAttribute>(o, name))
        return UnscrambleText(text, TRTTI::GetPropertyAttributeValue<TKOVEncryptAttribute>(o, name));
    return text;
}

// Fills the object the destination already holds instead of replacing it. Copying an object onto
// itself returns early, because clearing the destination collection would destroy the source.
void CopyObject(QObject* d, const QObject* s)
{
    if (!d || !s || d == s)
        return;
    if (auto* dc = qobject_cast<TKovCollection*>(d)) {
        if (auto* sc = qobject_cast<const TKovCollection*>(s)) {
            dc->Clear();
            for (int i = 0; i < sc->Count(); ++i) {
                TKovCollectionItem* item = nullptr;
                // An item whose class is not the default one is first asked for by its own class.
                // Add returns null when the collection does not take classes; a default item is
                // then made and gets the properties whose names match.
                if (sc->Item(i)->metaObject() != dc->ItemClass())
                    item = dc->Add(sc->Item(i)->metaObject());
                if (!item)
                    item = dc->Add();
                if (item)
                    TKOVSerializer::AssignGenericProperties(item, sc->Item(i), false);
            }
        }
    } else if (auto* dl = qobject_cast<TKovList*>(d)) {
        if (auto* sl = qobject_cast<const TKovList*>(s))
            dl->Items = sl->Items;
    } else if (auto* ds = qobject_cast<TStringList*>(d)) {
        if (auto* ss = qobject_cast<const TStringList*>(s))
            ds->Strings = ss->Strings;
    } else if (auto* dd = qobject_cast<TSerializableStringIntDictionary*>(d)) {
        if (auto* sd = qobject_cast<const TSerializableStringIntDictionary*>(s))
            dd->Assign(*sd);
    }
    // Runs for all kinds, so published properties of a derived list or collection are copied after
    // its contents. For two objects of different kinds it is the only copying done.
    TKOVSerializer::AssignGenericProperties(d, s, false);
}

} // namespace

// ---- TKOVSerializableObject ----

void TKOVSerializableObject::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    // Goes straight to the property walk. WriteObjectToOptions calls WriteProperties on an
    // IKOVSerializable, so using it here could recurse without end.
    TKOVSerializer::WriteObjectProperties(this, pWriter, pPrefix);
}

void TKOVSerializableObject::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TKOVSerializer::ReadObjectProperties(this, pReader, pPrefix);
}

// ---- TKovCollection ----

TKovCollection* TKovCollectionItem::Collection() const
{
    // The parent doubles as the link to the collection; an item without one, or with another kind
    // of parent, gives null.
    return qobject_cast<TKovCollection*>(parent());
}

// Searched afresh from the front, so the index stays right after deletions, at a cost that grows
// with the collection. The answer is -1 when no collection lists the item.
int TKovCollectionItem::Index() const
{
    const TKovCollection* c = Collection();
    if (!c)
        return -1;
    for (int i = 0; i < c->Count(); ++i)
        if (c->Item(i) == this)
            return i;
    return -1;
}

TKovCollection::TKovCollection(const QMetaObject* pItemClass, QObject* pParent, bool pAddTakesItemClass)
    : QObject(pParent), fItemClass(pItemClass ? pItemClass : &TKovCollectionItem::staticMetaObject),
      fAddTakesItemClass(pAddTakesItemClass)
{
}

// Deleting here, while fItems still exists, comes before QObject's destructor would delete the
// items as children. A deleted item leaves its parent, so none is freed twice.
TKovCollection::~TKovCollection()
{
    Clear();
}

TKovCollectionItem* TKovCollection::CreateItem(const QMetaObject* pClass)
{
    // The result may be null or an object that is no collection item; such an object is deleted
    // and the caller gets null. A fitting one is owned by the collection through its parent and
    // listed at the end.
    QObject* o = TKovClassRegistry::CreateObject(pClass, this);
    auto* item = qobject_cast<TKovCollectionItem*>(o);
    if (!item) {
        delete o;
        return nullptr;
    }
    item->setParent(this);
    fItems.append(item);
    return item;
}

TKovCollectionItem* TKovCollection::Add()
{
    return CreateItem(fItemClass);
}

TKovCollectionItem* TKovCollection::Add(const QMetaObject* pItemClass)
{
    // inherits also accepts fItemClass itself. Null is an answer, not an error: ReadCollection and
    // CopyObject then call the plain Add.
    if (!fAddTakesItemClass || !pItemClass || !pItemClass->inherits(fItemClass))
        return nullptr;
    return CreateItem(pItemClass);
}

void TKovCollection::Delete(int pIndex)
{
    if (pIndex < 0 || pIndex >= fItems.size())
        return;
    delete fItems.takeAt(pIndex);
}

void TKovCollection::Clear()
{
    while (!fItems.isEmpty())
        delete fItems.takeLast();
}

// ---- TStringList ----

QString TStringList::MakeDelimitedText(const QStringList& pList, QChar pDelimiter, QChar pQuote)
{
    QStringList parts;
    parts.reserve(pList.size());
    for (const QString& s : pList) {
        // An empty item is quoted, otherwise a list of one empty string would look like an empty
        // list. Blanks force quotes because ParseDelimitedText also splits at them. With a comma
        // and double quotes, the items a, b c and an empty one give a,"b c","".
        bool quote = s.isEmpty();
        for (QChar c : s)
            if (c.unicode() <= ' ' || c == pDelimiter || c == pQuote) {
                quote = true;
                break;
            }
        if (!quote) {
            parts.append(s);
            continue;
        }
        QString q = s;
        q.replace(pQuote, QString(pQuote) + pQuote);
        parts.append(pQuote + q + pQuote);
    }
    return parts.join(pDelimiter);
}

// Blanks and control characters separate items just as the delimiter does: with a comma, a b,c
// gives a, b and c, while a,,b gives a, an empty item and b. A quoted item may hold either; if its
// closing quote is missing, it runs to the end of the text.
QStringList TStringList::ParseDelimitedText(const QString& pText, QChar pDelimiter, QChar pQuote)
{
    QStringList out;
    const qsizetype n = pText.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && pText.at(i).unicode() <= ' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (pText.at(i) == pQuote) {
            ++i;
            while (i < n) {
                if (pText.at(i) == pQuote) {
                    if (i + 1 < n && pText.at(i + 1) == pQuote) {
                        item += pQuote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += pText.at(i++);
            }
            // Anything between the closing quote and the delimiter is dropped.
            while (i < n && pText.at(i) != pDelimiter && pText.at(i).unicode() > ' ')
                ++i;
        } else {
            while (i < n && pText.at(i) != pDelimiter && pText.at(i).unicode() > ' ')
                item += pText.at(i++);
        }
        out.append(item);
        skipBlanks();
        if (i < n && pText.at(i) == pDelimiter) {
            ++i;
            skipBlanks();
            // A delimiter at the very end announces one more, empty item: the text a, gives a and
            // an empty string.
            if (i >= n)
                out.append(QString());
        }
    }
    return out;
}

// ---- TSerializableStringIntDictionary ----

void TSerializableStringIntDictionary::Add(const QString& pKey, int pValue)
{
    // Raises for a key that is already there, whereas AddRange overwrites its value.
    if (fItems.contains(pKey))
        throw EKovException(QStringLiteral("Duplicates not allowed"));
    fItems.insert(pKey, pValue);
}

bool TSerializableStringIntDictionary::TryGetValue(const QString& pKey, int& pValue) const
{
    const auto it = fItems.constFind(pKey);
    if (it == fItems.constEnd())
        return false;
    pValue = it.value();
    return true;
}

void TSerializableStringIntDictionary::AddRange(const TSerializableStringIntDictionary& pSource)
{
    for (auto it = pSource.fItems.constBegin(); it != pSource.fItems.constEnd(); ++it)
        fItems.insert(it.key(), it.value());
}

void TSerializableStringIntDictionary::WriteEntry(IOptionsReaderWriter& pWriter, const QString& pKey,
                                                  int pValue)
{
    pWriter.WriteString(QStringLiteral("Key"), pKey);
    pWriter.WriteInteger(QStringLiteral("Value"), pValue);
}

bool TSerializableStringIntDictionary::ReadEntry(IOptionsReaderWriter& pReader, QString& pKey, int& pValue)
{
    const bool hasKey = pReader.ReadString(QStringLiteral("Key"), pKey);
    const bool hasValue = pReader.ReadInteger(QStringLiteral("Value"), pValue);
    return hasKey && hasValue;
}

void TSerializableStringIntDictionary::WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix)
{
    TSectionGuard g(pWriter, pPrefix, true);
    pWriter.EraseCurrentSection();
    pWriter.WriteObjectType(ClassName(this));
    int i = 0;
    for (auto it = fItems.constBegin(); it != fItems.constEnd(); ++it, ++i) {
        TSectionGuard item(pWriter, "Item" + QString::number(i), true);
        WriteEntry(pWriter, it.key(), it.value());
    }
}

void TSerializableStringIntDictionary::ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix)
{
    TSectionGuard g(pReader, pPrefix, false);
    // Without Item0 nothing is cleared and the present entries stay.
    if (!g.Ok() || !pReader.SectionExists(QStringLiteral("Item0")))
        return;
    fItems.clear();
    for (int i = 0; pReader.SectionExists("Item" + QString::number(i)); ++i) {
        TSectionGuard item(pReader, "Item" + QString::number(i), false);
        QString key;
        int value = 0;
        // An entry lacking its key or value is passed over, and the loop goes on with the next
        // number.
        if (ReadEntry(pReader, key, value))
            Add(key, value);
    }
}

// ---- TKOVSerializer ----

void TKOVSerializer::WriteObjectToOptions(QObject* pObject, IOptionsReaderWriter& pWriter,
                                          const QString& pPrefix)
{
    if (!pObject)
        return;
    // The built-in kinds are tested before IKOVSerializable, and ReadObjectFromOptions keeps the
    // same order, so that an object is read in the layout it was written in. A null object writes
    // nothing.
    if (auto* c = qobject_cast<TKovCollection*>(pObject))
        WriteCollection(c, pWriter, pPrefix);
    else if (auto* l = qobject_cast<TKovList*>(pObject))
        WriteList(l, pWriter, pPrefix);
    else if (auto* s = qobject_cast<TStringList*>(pObject))
        WriteStringList(s, pWriter, pPrefix);
    else if (auto* so = dynamic_cast<IKOVSerializable*>(pObject))
        so->WriteProperties(pWriter, pPrefix);
    else
        WriteObjectProperties(pObject, pWriter, pPrefix);
}

void TKOVSerializer::ReadObjectFromOptions(QObject* pObject, IOptionsReaderWriter& pReader,
                                           const QString& pPrefix)
{
    if (!pObject)
        return;
    if (auto* c = qobject_cast<TKovCollection*>(pObject))
        ReadCollection(c, pReader, pPrefix);
    else if (auto* l = qobject_cast<TKovList*>(pObject))
        ReadList(l, pReader, pPrefix);
    else if (auto* s = qobject_cast<TStringList*>(pObject))
        ReadStringList(s, pReader, pPrefix);
    else if (auto* so = dynamic_cast<IKOVSerializable*>(pObject))
        so->ReadProperties(pReader, pPrefix);
    else
        ReadObjectProperties(pObject, pReader, pPrefix);
}

void TKOVSerializer::WriteObjectProperties(QObject* pObject, IOptionsReaderWriter& pWriter,
                                           const QString& pPrefix)
{
    if (!pObject)
        return;
    TSectionGuard g(pWriter, pPrefix, true);
    pWriter.WriteObjectType(ClassName(pObject));
    for (const QMetaProperty& p : TRTTI::PublishedProperties(pObject->metaObject())) {
        const QString name = QString::fromLatin1(p.name());
        if (!TRTTI::IsPropertyStored(pObject, p))
            continue;
        // Reading does not check for this attribute, so an old stored value still reaches the
        // object; the next write then removes the option.
        if (TRTTI::HasPropertyAttribute<TKOVDeprecatedAttribute>(pObject, name)) {
            pWriter.DeleteOption(name);
            continue;
        }
        if (p.isReadable())
            WritePropertyValue(pObject, pWriter, p, name);
    }
}

void TKOVSerializer::ReadObjectProperties(QObject* pObject, IOptionsReaderWriter& pReader,
                                          const QString& pPrefix)
{
    if (!pObject)
        return;
    TSectionGuard g(pReader, pPrefix, false);
    if (!g.Ok())
        return;
    // Read-only properties are passed on too, as they may hold an object whose contents can be
    // filled. A missing option leaves the property as it is.
    for (const QMetaProperty& p : TRTTI::PublishedProperties(pObject->metaObject()))
        if (p.isReadable())
            ReadPropertyValue(pObject, pReader, p, QString::fromLatin1(p.name()));
}

// pName is the name in the store, while attributes are looked up by the property's own name, so
// the two may differ.
void TKOVSerializer::WritePropertyValue(QObject* pObject, IOptionsReaderWriter& pWriter,
                                        const QMetaProperty& pProperty, const QString& pName)
{
    const QVariant v = pProperty.read(pObject);
    const QString propName = QString::fromLatin1(pProperty.name());
    switch (KindOf(pProperty)) {
    case pkBool:
        pWriter.WriteBool(pName, v.toBool());
        break;
    case pkInteger:
        // A uint above the int range goes out wrapped: 4000000000 is written as -294967296, and
        // the cast in ReadPropertyValue restores it.
        pWriter.WriteInteger(pName, int(v.toLongLong()));
        break;
    case pkChar:
        // Goes through unsigned char, so that a char with the byte 0xE9 is stored as 233 and not
        // as -23.
        pWriter.WriteInteger(pName, v.metaType().id() == QMetaType::Char
                                        ? int(static_cast<unsigned char>(v.value<char>()))
                                        : int(v.value<QChar>().unicode()));
        break;
    case pkEnum:
    case pkSet:
        pWriter.WriteInteger(pName, int(RawToInt(v)));
        break;
    case pkFloat:
        pWriter.WriteFloat(pName, v.toDouble(), false);
        break;
    case pkString:
        pWriter.WriteString(pName, TransformForWriting(pObject, propName, v.toString()));
        break;
    case pkInt64:
        // Unsigned types are formatted as unsigned; the largest 64-bit value would otherwise come
        // out as -1.
        pWriter.WriteString(pName,
                            v.metaType().id() == QMetaType::ULongLong || v.metaType().id() == QMetaType::ULong
                                ? QString::number(v.toULongLong())
                                : QString::number(v.toLongLong()));
        break;
    case pkObject: {
        TSectionGuard g(pWriter, pName, true);
        WriteObjectToOptions(v.value<QObject*>(), pWriter, QString());
        break;
    }
    case pkStrings: {
        TSectionGuard g(pWriter, pName, true);
        pWriter.WriteStrings(v.toStringList());
        break;
    }
    case pkSkip:
        break;
    }
}

// Returns whether the store had a usable value, also for a read-only simple property, which is
// then left unchanged.
bool TKOVSerializer::ReadPropertyValue(QObject* pObject, IOptionsReaderWriter& pReader,
                                       const QMetaProperty& pProperty, const QString& pName)
{
    const bool writable = pProperty.isWritable();
    const QString propName = QString::fromLatin1(pProperty.name());
    switch (KindOf(pProperty)) {
    case pkBool: {
        bool b = false;
        if (!pReader.ReadBool(pName, b))
            return false;
        if (writable)
            pProperty.write(pObject, b);
        return true;
    }
    case pkInteger: {
        int i = 0;
        if (!pReader.ReadInteger(pName, i))
            return false;
        if (writable) {
            QVariant v(i);
            if (pProperty.metaType().id() == QMetaType::UInt)
                v = QVariant(static_cast<uint>(i));
            v.convert(pProperty.metaType());
            pProperty.write(pObject, v);
        }
        return true;
    }
    case pkChar: {
        int i = 0;
        if (!pReader.ReadInteger(pName, i))
            return false;
        if (writable)
            pProperty.write(pObject, pProperty.metaType().id() == QMetaType::Char
                                         ? QVariant::fromValue(static_cast<char>(i))
                                         : QVariant::fromValue(QChar(char16_t(i))));
        return true;
    }
    case pkEnum:
    case pkSet: {
        int i = 0;
        if (!pReader.ReadInteger(pName, i))
            return false;
        if (writable)
            pProperty.write(pObject, IntToRaw(pProperty.metaType(), i));
        return true;
    }
    case pkFloat: {
        double d = 0;
        if (!pReader.ReadFloat(pName, d, false))
            return false;
        if (writable)
            pProperty.write(pObject, d);
        return true;
    }
    case pkString: {
        QString s;
        if (!pReader.ReadString(pName, s))
            return false;
        try {
            s = TransformForReading(pObject, propName, s);
        } catch (const Exception& e) {
            // A stored secret that no longer decrypts keeps the default.
            if (auto handler = pReader.GetOnConvertException())
                handler(&pReader, pName, e);
            return false;
        }
        if (writable)
            pProperty.write(pObject, s);
        return true;
    }
    case pkInt64: {
        qint64 i = 0;
        if (!pReader.ReadInt64(pName, i))
            return false;
        if (writable) {
            QVariant v = pProperty.metaType().id() == QMetaType::ULongLong ||
                                 pProperty.metaType().id() == QMetaType::ULong
                             ? QVariant(static_cast<qulonglong>(i))
                             : QVariant(i);
            v.convert(pProperty.metaType());
            pProperty.write(pObject, v);
        }
        return true;
    }
    case pkObject: {
        if (!pReader.SectionExists(pName))
            return false;
        // The object must already exist: it is filled in place and not created here.
        QObject* sub = pProperty.read(pObject).value<QObject*>();
        if (!sub)
            return false;
        TSectionGuard g(pReader, pName, false);
        ReadObjectFromOptions(sub, pReader, QString());
        return true;
    }
    case pkStrings: {
        if (!pReader.SectionExists(pName))
            return false;
        TSectionGuard g(pReader, pName, false);
        QStringList list;
        pReader.ReadStrings(list);
        if (writable)
            pProperty.write(pObject, list);
        return true;
    }
    case pkSkip:
        break;
    }
    return false;
}

// Copies by name between objects that need not share a class; destination properties the source
// lacks are passed over.
void TKOVSerializer::AssignGenericProperties(QObject* pDestination, const QObject* pSource,
                                             bool pRaiseIfNothingMatched)
{
    if (!pDestination || !pSource)
        return;
    const QMetaObject* sourceClass = pSource->metaObject();
    int matched = 0;
    for (const QMetaProperty& p : TRTTI::PublishedProperties(pDestination->metaObject())) {
        if (!p.isReadable())
            continue;
        const int si = sourceClass->indexOfProperty(p.name());
        // indexOfProperty gives -1 for an unknown name, and QObject's own objectName has index 0,
        // below the property count of 1. Both are left out, so a copy does not take over the
        // source's object name.
        if (si < QObject::staticMetaObject.propertyCount())
            continue;
        // Counted by name alone, before any test of reading or writing, so a match that copies
        // nothing also prevents the exception below.
        ++matched;
        const QMetaProperty sp = sourceClass->property(si);
        if (!sp.isReadable())
            continue;
        const QVariant v = sp.read(pSource);
        const TPropertyKind kind = KindOf(p);
        if (kind == pkObject) {
            CopyObject(p.read(pDestination).value<QObject*>(), v.value<QObject*>());
        } else if (p.isWritable() && kind != pkSkip) {
            // Different enum types are bridged by their number, so the value written has the
            // destination's exact type.
            if ((kind == pkEnum || kind == pkSet) && v.metaType() != p.metaType())
                p.write(pDestination, IntToRaw(p.metaType(), RawToInt(v)));
            else
                p.write(pDestination, v);
        }
    }
    if (pRaiseIfNothingMatched && matched == 0)
        throw EInvalidArgumentValue(
            QStringLiteral("pSource"),
            pSource->objectName().isEmpty() ? ClassName(pSource) : pSource->objectName(),
            QStringLiteral("Passed source did not match any properties of this object."));
}
