#pragma once

#include <QList>
#include <QMap>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QStringList>

class IOptionsReaderWriter;

// Objects that persist themselves as a unit.
class IKOVSerializable {
public:
    virtual ~IKOVSerializable() = default;
    virtual void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) = 0;
    virtual void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) = 0;
};

// A base whose ReadProperties/WriteProperties run the plain property walk on
// the object itself; descendants override them.
class TKOVSerializableObject : public QObject, public IKOVSerializable {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TKOVSerializableObject(QObject* pParent = nullptr) : QObject(pParent) {}
    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;
};

class TKovCollection;

// An item of a TKovCollection; its published properties are its values.
class TKovCollectionItem : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TKovCollectionItem(QObject* pParent = nullptr) : QObject(pParent) {}
    TKovCollection* Collection() const;
    int Index() const;
};

// An ordered, owning list of items of one item class (or, when the
// collection takes item classes, of classes derived from it).
class TKovCollection : public QObject {
    Q_OBJECT
public:
    explicit TKovCollection(const QMetaObject* pItemClass = &TKovCollectionItem::staticMetaObject,
                            QObject* pParent = nullptr, bool pAddTakesItemClass = false);
    ~TKovCollection() override;

    int Count() const { return int(fItems.size()); }
    TKovCollectionItem* Item(int pIndex) const { return fItems.value(pIndex); }
    template <typename T> T* ItemAs(int pIndex) const { return qobject_cast<T*>(Item(pIndex)); }
    // A new item of the item class at the end.
    TKovCollectionItem* Add();
    // A new item of the given class; null unless the collection takes item
    // classes and the class derives from its item class.
    TKovCollectionItem* Add(const QMetaObject* pItemClass);
    bool AddTakesItemClass() const { return fAddTakesItemClass; }
    const QMetaObject* ItemClass() const { return fItemClass; }
    void Delete(int pIndex);
    void Clear();

private:
    TKovCollectionItem* CreateItem(const QMetaObject* pClass);

    const QMetaObject* fItemClass;
    bool fAddTakesItemClass;
    QList<TKovCollectionItem*> fItems;
};

// A plain list of numbers (colour lists and the like), stored as "Item" + i.
class TKovList : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TKovList(QObject* pParent = nullptr) : QObject(pParent) {}
    QList<qint64> Items;
};

// A list of texts stored as "String" + i, or as one "DelimitedText" when it
// holds more than 1000 entries. Descendants' published properties are
// stored alongside.
class TStringList : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TStringList(QObject* pParent = nullptr) : QObject(pParent) {}
    QStringList Strings;

    // Entries joined by the delimiter; an entry that is empty or holds a
    // blank, a control character, the delimiter or the quote is quoted
    // (quotes inside doubled).
    static QString MakeDelimitedText(const QStringList& pList, QChar pDelimiter, QChar pQuote);
    static QStringList ParseDelimitedText(const QString& pText, QChar pDelimiter, QChar pQuote);
};

// A dictionary of texts to integers that persists itself: entry i as the
// section "Item" + i with the values "Key" and "Value".
class TSerializableStringIntDictionary : public QObject, public IKOVSerializable {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TSerializableStringIntDictionary(QObject* pParent = nullptr) : QObject(pParent) {}

    // Raises EKovException ("Duplicates not allowed") for a key already present.
    void Add(const QString& pKey, int pValue);
    void AddOrSetValue(const QString& pKey, int pValue) { fItems.insert(pKey, pValue); }
    bool TryGetValue(const QString& pKey, int& pValue) const;
    bool ContainsKey(const QString& pKey) const { return fItems.contains(pKey); }
    void Remove(const QString& pKey) { fItems.remove(pKey); }
    void Clear() { fItems.clear(); }
    int Count() const { return int(fItems.size()); }
    const QMap<QString, int>& Items() const { return fItems; }
    // Clears and adds every pair of the source.
    void Assign(const TSerializableStringIntDictionary& pSource) { fItems = pSource.fItems; }
    // Adds or overwrites every pair of the source.
    void AddRange(const TSerializableStringIntDictionary& pSource);

    void WriteProperties(IOptionsReaderWriter& pWriter, const QString& pPrefix) override;
    void ReadProperties(IOptionsReaderWriter& pReader, const QString& pPrefix) override;

protected:
    virtual void WriteEntry(IOptionsReaderWriter& pWriter, const QString& pKey, int pValue);
    // False when the entry lacks its key or value.
    virtual bool ReadEntry(IOptionsReaderWriter& pReader, QString& pKey, int& pValue);

private:
    QMap<QString, int> fItems;
};

// The reflection serialiser: walks an object's published properties and
// writes or reads each through an IOptionsReaderWriter, recursing into
// sub-objects, collections, lists and string lists. Every section entered is
// left again, also when an exception passes.
class TKOVSerializer {
public:
    static void WriteObjectToOptions(QObject* pObject, IOptionsReaderWriter& pWriter, const QString& pPrefix);
    static void ReadObjectFromOptions(QObject* pObject, IOptionsReaderWriter& pReader,
                                      const QString& pPrefix);
    static void WriteObjectProperties(QObject* pObject, IOptionsReaderWriter& pWriter,
                                      const QString& pPrefix);
    static void ReadObjectProperties(QObject* pObject, IOptionsReaderWriter& pReader, const QString& pPrefix);
    // Writes one property under the name in the current section.
    static void WritePropertyValue(QObject* pObject, IOptionsReaderWriter& pWriter,
                                   const QMetaProperty& pProperty, const QString& pName);
    // Reads one property from the value called pName in the current section;
    // true when something was read.
    static bool ReadPropertyValue(QObject* pObject, IOptionsReaderWriter& pReader,
                                  const QMetaProperty& pProperty, const QString& pName);
    // Copies the values of the properties both classes publish (by name).
    // With pRaiseIfNothingMatched, raises EInvalidArgumentValue when none matched.
    static void AssignGenericProperties(QObject* pDestination, const QObject* pSource,
                                        bool pRaiseIfNothingMatched);
};
