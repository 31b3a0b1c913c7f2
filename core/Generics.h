#pragma once

#include "Exceptions.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <unordered_map>

// The system's own generic containers beside Qt's and the standard library's:
// enumerators and lists handed around as shared interfaces, a dictionary that
// creates missing values, a counter, and the case-insensitive key comparer.

// What happened to an item of a collection (the order is the stored one).
enum TCollectionNotification { cnAdded, cnRemoved, cnExtracted };

// From which end a list is searched.
enum class TDirection { FromBeginning, FromEnd };

// ---------------------------------------------------------------------------
// Interfaces

template <typename T> class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    virtual bool MoveNext() = 0;
    virtual T GetCurrent() const = 0;
    T Current() const { return GetCurrent(); }
};
template <typename T> using IEnumeratorPtr = std::shared_ptr<IEnumerator<T>>;

template <typename T> class IEnumerable {
public:
    virtual ~IEnumerable() = default;
    virtual IEnumeratorPtr<T> GetEnumerator() = 0;
};
template <typename T> using IEnumerablePtr = std::shared_ptr<IEnumerable<T>>;

template <typename T> class IEqualityComparer {
public:
    virtual ~IEqualityComparer() = default;
    virtual bool Equals(const T& left, const T& right) const = 0;
    virtual int GetHashCode(const T& value) const = 0;
};
template <typename T> using IEqualityComparerPtr = std::shared_ptr<IEqualityComparer<T>>;

// Orders two items: negative, 0 or positive.
template <typename T> using TComparison = std::function<int(const T& left, const T& right)>;

template <typename T> int DefaultHashCode(const T& value)
{
    if constexpr (requires { qHash(value, size_t(0)); })
        return int(qHash(value, size_t(0)));
    else
        return int(std::hash<T>{}(value));
}

// Equality by operator== and the Qt or standard hash of the type.
template <typename T> class TEqualityComparer : public IEqualityComparer<T> {
public:
    static IEqualityComparerPtr<T> Default()
    {
        static const IEqualityComparerPtr<T> instance = std::make_shared<TEqualityComparer<T>>();
        return instance;
    }
    bool Equals(const T& left, const T& right) const override { return left == right; }
    int GetHashCode(const T& value) const override { return DefaultHashCode(value); }
};

// Adapters that let a standard hash map use an equality comparer.
template <typename K> struct TComparerHash {
    IEqualityComparerPtr<K> Comparer;
    size_t operator()(const K& key) const { return size_t(quint32(Comparer->GetHashCode(key))); }
};
template <typename K> struct TComparerEqual {
    IEqualityComparerPtr<K> Comparer;
    bool operator()(const K& left, const K& right) const { return Comparer->Equals(left, right); }
};
template <typename K, typename V>
using TComparerMap = std::unordered_map<K, V, TComparerHash<K>, TComparerEqual<K>>;

template <typename K, typename V>
TComparerMap<K, V> MakeComparerMap(qsizetype capacity, IEqualityComparerPtr<K> comparer)
{
    if (!comparer)
        comparer = TEqualityComparer<K>::Default();
    return TComparerMap<K, V>(size_t(std::max<qsizetype>(capacity, 0)), TComparerHash<K>{comparer},
                              TComparerEqual<K>{comparer});
}

// ---------------------------------------------------------------------------
// Enumerators

// Base of enumerators handed out as shared IEnumerator<T>. Create them with
// std::make_shared: GetEnumerator hands out the object itself.
template <typename T>
class TEnumeratorIntf : public IEnumerator<T>,
                        public IEnumerable<T>,
                        public std::enable_shared_from_this<TEnumeratorIntf<T>> {
public:
    bool MoveNext() override { return DoMoveNext(); }
    T GetCurrent() const override { return DoGetCurrent(); }
    IEnumeratorPtr<T> GetEnumerator() override { return this->shared_from_this(); }

protected:
    virtual bool DoMoveNext() = 0;
    virtual T DoGetCurrent() const = 0;
};

// Enumerates a private copy of a collection taken when it was created, so the
// source may change (or go away) meanwhile.
template <typename T> class TDeletionSafeEnumerator : public TEnumeratorIntf<T> {
public:
    TDeletionSafeEnumerator() = default;
    explicit TDeletionSafeEnumerator(QList<T> items) : fToEnumerate(std::move(items)) {}
    // A null source gives an empty enumerator.
    explicit TDeletionSafeEnumerator(const IEnumerablePtr<T>& source)
    {
        if (!source)
            return;
        auto e = source->GetEnumerator();
        while (e && e->MoveNext())
            fToEnumerate.append(e->GetCurrent());
    }
    static std::shared_ptr<TDeletionSafeEnumerator> Create(QList<T> items)
    {
        return std::make_shared<TDeletionSafeEnumerator>(std::move(items));
    }
    static std::shared_ptr<TDeletionSafeEnumerator> Create(const IEnumerablePtr<T>& source)
    {
        return std::make_shared<TDeletionSafeEnumerator>(source);
    }

    void Reset() { fCurrentSubObjectIndex = -1; }

protected:
    bool DoMoveNext() override
    {
        if (fCurrentSubObjectIndex < fToEnumerate.size())
            ++fCurrentSubObjectIndex;
        return fCurrentSubObjectIndex < fToEnumerate.size();
    }
    T DoGetCurrent() const override
    {
        if (fCurrentSubObjectIndex < 0 || fCurrentSubObjectIndex >= fToEnumerate.size())
            throw EInvalidArgumentValue("Index", QString::number(fCurrentSubObjectIndex),
                                        "Argument out of range");
        return fToEnumerate.at(fCurrentSubObjectIndex);
    }

private:
    QList<T> fToEnumerate;
    qsizetype fCurrentSubObjectIndex = -1;
};

// ---------------------------------------------------------------------------
// Lists handed around as shared interfaces

template <typename T> class IList : public IEnumerable<T> {
public:
    virtual qsizetype Count() const = 0;
    virtual T GetItem(qsizetype index) const = 0;
    virtual void SetItem(qsizetype index, const T& value) = 0;
    virtual qsizetype Add(const T& value) = 0;
    virtual void AddRange(const QList<T>& values) = 0;
    virtual void AddRange(const IEnumerablePtr<T>& values) = 0;
    virtual void AddRange(std::initializer_list<T> values) = 0;
    virtual void Assign(const std::shared_ptr<IList<T>>& source) = 0;
    virtual void Insert(qsizetype index, const T& value) = 0;
    virtual void InsertRange(qsizetype index, const QList<T>& values) = 0;
    virtual void InsertRange(qsizetype index, const IEnumerablePtr<T>& values) = 0;
    virtual void InsertRange(qsizetype index, std::initializer_list<T> values) = 0;
    virtual void Pack() = 0;
    virtual void Pack(const std::function<bool(const T& item)>& isEmpty) = 0;
    virtual qsizetype Remove(const T& value) = 0;
    virtual qsizetype RemoveItem(const T& value, TDirection direction) = 0;
    virtual void Delete(qsizetype index) = 0;
    virtual void DeleteRange(qsizetype index, qsizetype count) = 0;
    virtual T Extract(const T& value) = 0;
    virtual T ExtractItem(const T& value, TDirection direction) = 0;
    virtual void Exchange(qsizetype index1, qsizetype index2) = 0;
    virtual void Move(qsizetype currentIndex, qsizetype newIndex) = 0;
    virtual T First() const = 0;
    virtual T Last() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual void Clear() = 0;
    virtual void Expand() = 0;
    virtual bool Contains(const T& value) const = 0;
    virtual qsizetype IndexOf(const T& value) const = 0;
    virtual qsizetype IndexOfItem(const T& value, TDirection direction) const = 0;
    virtual qsizetype LastIndexOf(const T& value) const = 0;
    virtual void Reverse() = 0;
    virtual void Sort() = 0;
    virtual void Sort(const TComparison<T>& comparer) = 0;
    virtual bool BinarySearch(const T& item, qsizetype& foundIndex) const = 0;
    virtual bool BinarySearch(const T& item, qsizetype& foundIndex, const TComparison<T>& comparer) const = 0;
    virtual void TrimExcess() = 0;
    virtual QList<T> ToArray() const = 0;
};
template <typename T> using IListPtr = std::shared_ptr<IList<T>>;

// A list usable as IList<T>. Every item that enters or leaves passes through
// Notify (replacing one by SetItem is a removal and an addition; Extract
// reports cnExtracted). Enumerators run over a snapshot.
template <typename T> class TListIntf : public IList<T> {
public:
    TListIntf() = default;
    TListIntf(std::initializer_list<T> values) : fItems(values) {}
    TListIntf(const TListIntf&) = delete;
    TListIntf& operator=(const TListIntf&) = delete;

    qsizetype Count() const override { return fItems.size(); }
    T GetItem(qsizetype index) const override
    {
        CheckIndex(index, fItems.size());
        return fItems.at(index);
    }
    void SetItem(qsizetype index, const T& value) override
    {
        CheckIndex(index, fItems.size());
        T old = fItems.at(index);
        fItems[index] = value;
        Notify(old, cnRemoved);
        Notify(value, cnAdded);
    }
    qsizetype Add(const T& value) override
    {
        fItems.append(value);
        Notify(value, cnAdded);
        return fItems.size() - 1;
    }
    void AddRange(const QList<T>& values) override { InsertRange(fItems.size(), values); }
    void AddRange(const IEnumerablePtr<T>& values) override { InsertRange(fItems.size(), values); }
    void AddRange(std::initializer_list<T> values) override { InsertRange(fItems.size(), values); }
    // Clears the list, then adds the source's items in its enumeration order.
    void Assign(const IListPtr<T>& source) override
    {
        Clear();
        if (source)
            AddRange(std::static_pointer_cast<IEnumerable<T>>(source));
    }
    void Insert(qsizetype index, const T& value) override
    {
        CheckIndex(index, fItems.size() + 1);
        fItems.insert(index, value);
        Notify(value, cnAdded);
    }
    void InsertRange(qsizetype index, const QList<T>& values) override
    {
        CheckIndex(index, fItems.size() + 1);
        for (qsizetype i = 0; i < values.size(); ++i)
            fItems.insert(index + i, values.at(i));
        for (const T& v : values)
            Notify(v, cnAdded);
    }
    void InsertRange(qsizetype index, const IEnumerablePtr<T>& values) override
    {
        QList<T> items;
        if (values) {
            auto e = values->GetEnumerator();
            while (e && e->MoveNext())
                items.append(e->GetCurrent());
        }
        InsertRange(index, items);
    }
    void InsertRange(qsizetype index, std::initializer_list<T> values) override
    {
        InsertRange(index, QList<T>(values));
    }
    // Removes the items equal to T's empty value.
    void Pack() override
    {
        Pack([](const T& item) { return item == T{}; });
    }
    void Pack(const std::function<bool(const T& item)>& isEmpty) override { fItems.removeIf(isEmpty); }
    qsizetype Remove(const T& value) override { return RemoveItem(value, TDirection::FromBeginning); }
    qsizetype RemoveItem(const T& value, TDirection direction) override
    {
        const qsizetype i = IndexOfItem(value, direction);
        if (i >= 0)
            Delete(i);
        return i;
    }
    void Delete(qsizetype index) override { DeleteRange(index, 1); }
    void DeleteRange(qsizetype index, qsizetype count) override
    {
        if (count == 0)
            return;
        if (index < 0 || count < 0 || index > fItems.size() - count)
            throw EInvalidArgumentValue("Index", QString::number(index), "Argument out of range");
        const QList<T> removed = fItems.mid(index, count);
        fItems.remove(index, count);
        for (const T& v : removed)
            Notify(v, cnRemoved);
    }
    T Extract(const T& value) override { return ExtractItem(value, TDirection::FromBeginning); }
    // Takes the item out without releasing it; T's empty value when absent.
    T ExtractItem(const T& value, TDirection direction) override
    {
        const qsizetype i = IndexOfItem(value, direction);
        if (i < 0)
            return T{};
        T item = fItems.takeAt(i);
        Notify(item, cnExtracted);
        return item;
    }
    void Exchange(qsizetype index1, qsizetype index2) override
    {
        CheckIndex(index1, fItems.size());
        CheckIndex(index2, fItems.size());
        fItems.swapItemsAt(index1, index2);
    }
    void Move(qsizetype currentIndex, qsizetype newIndex) override
    {
        CheckIndex(currentIndex, fItems.size());
        CheckIndex(newIndex, fItems.size());
        fItems.move(currentIndex, newIndex);
    }
    T First() const override { return GetItem(0); }
    T Last() const override { return GetItem(fItems.size() - 1); }
    bool IsEmpty() const override { return fItems.isEmpty(); }
    void Clear() override { DeleteRange(0, fItems.size()); }
    void Expand() override
    {
        if (fItems.size() == fItems.capacity())
            fItems.reserve(std::max<qsizetype>(4, fItems.capacity() * 2));
    }
    bool Contains(const T& value) const override { return IndexOf(value) >= 0; }
    qsizetype IndexOf(const T& value) const override { return fItems.indexOf(value); }
    qsizetype IndexOfItem(const T& value, TDirection direction) const override
    {
        return direction == TDirection::FromBeginning ? fItems.indexOf(value) : fItems.lastIndexOf(value);
    }
    qsizetype LastIndexOf(const T& value) const override { return fItems.lastIndexOf(value); }
    void Reverse() override { std::reverse(fItems.begin(), fItems.end()); }
    void Sort() override { std::stable_sort(fItems.begin(), fItems.end()); }
    void Sort(const TComparison<T>& comparer) override
    {
        std::stable_sort(fItems.begin(), fItems.end(),
                         [&](const T& l, const T& r) { return comparer(l, r) < 0; });
    }
    // The list must be sorted. foundIndex is the first equal item, or where
    // the item would be inserted.
    bool BinarySearch(const T& item, qsizetype& foundIndex) const override
    {
        return BinarySearch(item, foundIndex,
                            [](const T& l, const T& r) { return l < r ? -1 : (r < l ? 1 : 0); });
    }
    bool BinarySearch(const T& item, qsizetype& foundIndex, const TComparison<T>& comparer) const override
    {
        auto it = std::lower_bound(fItems.begin(), fItems.end(), item,
                                   [&](const T& l, const T& r) { return comparer(l, r) < 0; });
        foundIndex = it - fItems.begin();
        return it != fItems.end() && comparer(*it, item) == 0;
    }
    void TrimExcess() override { fItems.squeeze(); }
    QList<T> ToArray() const override { return fItems; }
    IEnumeratorPtr<T> GetEnumerator() override { return TDeletionSafeEnumerator<T>::Create(fItems); }

    auto begin() const { return fItems.cbegin(); }
    auto end() const { return fItems.cend(); }

protected:
    virtual void Notify(const T& item, TCollectionNotification action)
    {
        Q_UNUSED(item);
        Q_UNUSED(action);
    }
    static void CheckIndex(qsizetype index, qsizetype limit)
    {
        if (index < 0 || index >= limit)
            throw EInvalidArgumentValue("Index", QString::number(index), "Argument out of range");
    }

private:
    QList<T> fItems;
};

// A list of objects that, when told to own them, deletes every object that is
// removed, replaced or left in it when the list goes; extracted objects go to
// the caller.
template <typename T> class TObjectListIntf : public TListIntf<T*> {
public:
    explicit TObjectListIntf(bool ownsObjects = true) : OwnsObjects(ownsObjects) {}
    ~TObjectListIntf() override { this->Clear(); }

    // Storing the object already at that index must not delete it.
    void SetItem(qsizetype index, T* const& value) override
    {
        if (this->GetItem(index) != value)
            TListIntf<T*>::SetItem(index, value);
    }

    bool OwnsObjects;

protected:
    void Notify(T* const& item, TCollectionNotification action) override
    {
        if (OwnsObjects && action == cnRemoved)
            delete item;
    }
};

class TStringListIntf : public TListIntf<QString> {
public:
    using TListIntf<QString>::TListIntf;
};

// ---------------------------------------------------------------------------
// Dictionaries

// A dictionary whose read access creates a value for a missing key. Values are
// shared, so one handed out stays valid when the entry is replaced. Two threads
// that create the same key at once both get the value that was stored first.
template <typename K, typename V> class TAutoObjectDictionary {
public:
    explicit TAutoObjectDictionary(IEqualityComparerPtr<K> comparer = nullptr, qsizetype capacity = 0)
        : fItems(MakeComparerMap<K, std::shared_ptr<V>>(capacity, std::move(comparer)))
    {
    }
    virtual ~TAutoObjectDictionary() = default;
    TAutoObjectDictionary(const TAutoObjectDictionary&) = delete;
    TAutoObjectDictionary& operator=(const TAutoObjectDictionary&) = delete;

    std::shared_ptr<V> GetItem(const K& key)
    {
        {
            std::lock_guard lk(fMutex);
            auto it = fItems.find(key);
            if (it != fItems.end())
                return it->second;
        }
        // Created outside the lock: a factory may use the dictionary itself.
        std::shared_ptr<V> created = CreateNewValue(key);
        std::lock_guard lk(fMutex);
        return fItems.try_emplace(key, std::move(created)).first->second;
    }
    std::shared_ptr<V> Items(const K& key) { return GetItem(key); }
    void SetItem(const K& key, std::shared_ptr<V> value)
    {
        std::lock_guard lk(fMutex);
        fItems.insert_or_assign(key, std::move(value));
    }
    bool TryGetValue(const K& key, std::shared_ptr<V>& value) const
    {
        std::lock_guard lk(fMutex);
        auto it = fItems.find(key);
        value = it == fItems.end() ? nullptr : it->second;
        return it != fItems.end();
    }
    bool ContainsKey(const K& key) const
    {
        std::lock_guard lk(fMutex);
        return fItems.contains(key);
    }
    void Remove(const K& key)
    {
        std::lock_guard lk(fMutex);
        fItems.erase(key);
    }
    void Clear()
    {
        std::lock_guard lk(fMutex);
        fItems.clear();
    }
    qsizetype Count() const
    {
        std::lock_guard lk(fMutex);
        return qsizetype(fItems.size());
    }

protected:
    virtual std::shared_ptr<V> CreateNewValue(const K& key)
    {
        Q_UNUSED(key);
        return std::make_shared<V>();
    }

private:
    mutable std::mutex fMutex;
    TComparerMap<K, std::shared_ptr<V>> fItems;
};

// Counts how often each value was seen.
template <typename T> class TCounterList {
public:
    TCounterList() : fList(MakeComparerMap<T, int>(0, nullptr)) {}

    // The value's new count.
    int IncCount(const T& value) { return ++fList[value]; }
    // 0 for a value never counted.
    int GetCount(const T& value) const
    {
        auto it = fList.find(value);
        return it == fList.end() ? 0 : it->second;
    }

private:
    TComparerMap<T, int> fList;
};

// ---------------------------------------------------------------------------
// Case-insensitive keys

// Compares texts with only the letters "a".."z" folded, so that keys compare
// the same whatever the locale; other letters keep their case.
class TCaseInSensitiveStringComparer : public IEqualityComparer<QString> {
public:
    // The one shared instance (created on first request from any thread).
    static IEqualityComparerPtr<QString> GetInstance();

    // Difference of the first differing folded UTF-16 units, else of the lengths.
    int Compare(const QString& left, const QString& right) const;
    bool Equals(const QString& left, const QString& right) const override;
    // Bob Jenkins' lookup3 hash of the UTF-16 bytes with "A".."Z" folded to lower case.
    int GetHashCode(const QString& value) const override;
};

// Bob Jenkins' lookup3 hash of a byte string, its little-endian function.
quint32 HashLittle(const void* data, size_t length, quint32 initval);
