/*
 * Tests the shared containers and the case-insensitive string comparer: ordering and hashing,
 * counting, a dictionary that creates values on first read, an enumerator over a private copy, and
 * lists with notifications, sorting and ownership. Small helper classes make hidden effects
 * visible, such as a list that logs its notifications and an object that counts its living
 * instances. Two tests start threads to check that racing first accesses end up with one shared
 * object.
 */
#include "Generics.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct CompareCase {
    QString left;
    QString right;
    int compare; // sign only
    bool equal;
};

TEST(CaseInSensitiveStringComparer, FoldsOnlyAsciiLetters)
{
    const auto& cmp =
        static_cast<const TCaseInSensitiveStringComparer&>(*TCaseInSensitiveStringComparer::GetInstance());
    // The pair 0xE4 and 0xC4 is a lower and upper case letter outside ASCII. It isn't folded, so
    // the plain code order decides and the result is positive.
    const CompareCase cases[] = {
        {"abc", "ABC", 0, true},
        {"abc", "abd", -1, false},
        {"ab", "abc", -1, false},
        {QString(QChar(0xE4)), QString(QChar(0xC4)), 1, false},
        {"", "", 0, true},
        {"", "a", -1, false},
        // Letters fold to upper case: "[" (0x5B) lies between "Z" and "a".
        {"[", "a", 1, false},
    };
    for (const CompareCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left.toStdString() << " / " << c.right.toStdString());
        const int r = cmp.Compare(c.left, c.right);
        // Compare may return any magnitude, so it is reduced to -1, 0 or 1 before the check.
        EXPECT_EQ((r > 0) - (r < 0), c.compare);
        EXPECT_EQ(cmp.Equals(c.left, c.right), c.equal);
    }
    // When one string is the start of the other, the result is the difference in length: 2 - 4 =
    // -2.
    EXPECT_EQ(cmp.Compare("ab", "abcd"), -2);
    EXPECT_EQ(cmp.GetHashCode("ABC"), cmp.GetHashCode("abc"));
    EXPECT_NE(cmp.GetHashCode(QString(QChar(0xE4))), cmp.GetHashCode(QString(QChar(0xC4))));
    // The hash runs over the lower-case UTF-16 bytes, low byte first, whereas Compare folds to
    // upper case. Both treat the same strings as equal, which a hash table relies on.
    const char utf16[] = {'a', 0, 'b', 0, 'c', 0};
    EXPECT_EQ(quint32(cmp.GetHashCode("ABC")), HashLittle(utf16, 6, 0));
}

TEST(CaseInSensitiveStringComparer, HashIsLookup3)
{
    // Fixed values pin the algorithm. The last argument is the seed, so the same 30 bytes hash
    // differently with 0 and 1.
    const char text[] = "Four score and seven years ago";
    EXPECT_EQ(HashLittle("", 0, 0), 0xdeadbeefu);
    EXPECT_EQ(HashLittle(text, 30, 0), 0x17770551u);
    EXPECT_EQ(HashLittle(text, 30, 1), 0xcd628161u);
}

TEST(CaseInSensitiveStringComparer, OneSharedInstanceAcrossThreads)
{
    // Each thread writes its own slot, so no lock is needed; the slots are read after the joins.
    const void* seen[4] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&seen, i] { seen[i] = TCaseInSensitiveStringComparer::GetInstance().get(); });
    for (auto& t : threads)
        t.join();
    for (const void* p : seen)
        EXPECT_EQ(p, seen[0]);
}

TEST(CounterList, CountsPerValue)
{
    TCounterList<QString> counter;
    EXPECT_EQ(counter.IncCount("x"), 1);
    EXPECT_EQ(counter.IncCount("x"), 2);
    EXPECT_EQ(counter.IncCount("y"), 1);
    EXPECT_EQ(counter.IncCount("x"), 3);
    EXPECT_EQ(counter.GetCount("x"), 3);
    EXPECT_EQ(counter.GetCount("never"), 0);
}

struct Node {
    QString Name;
};

class NamedNodes : public TAutoObjectDictionary<QString, Node> {
public:
    std::atomic<int> Created{0};

protected:
    // Naming the node after its key lets the test see which key the value was created for.
    std::shared_ptr<Node> CreateNewValue(const QString& key) override
    {
        ++Created;
        return std::make_shared<Node>(Node{key});
    }
};

TEST(AutoObjectDictionary, ReadCreatesAndKeepsTheValue)
{
    NamedNodes nodes;
    auto a = nodes.Items("a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->Name, "a");
    EXPECT_EQ(nodes.Items("a"), a);
    EXPECT_EQ(nodes.Count(), 1);
    auto b = std::make_shared<Node>(Node{"other"});
    // Replacing the entry swaps the dictionary's pointer and leaves the old node to its remaining
    // owner, a.
    nodes.SetItem("a", b);
    EXPECT_EQ(nodes.Items("a"), b);
    EXPECT_EQ(a->Name, "a"); // a value handed out stays valid
}

TEST(AutoObjectDictionary, RacingFirstReadsShareOneValue)
{
    NamedNodes nodes;
    std::shared_ptr<Node> got[6];
    std::vector<std::thread> threads;
    // Threads ask for the same missing key at once; they must all receive one object, and the
    // dictionary must hold one entry.
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] { got[i] = nodes.Items("k"); });
    for (auto& t : threads)
        t.join();
    for (const auto& p : got)
        EXPECT_EQ(p, got[0]);
    EXPECT_EQ(nodes.Count(), 1);
}

TEST(DeletionSafeEnumerator, EnumeratesItsOwnCopy)
{
    auto list = std::make_shared<TListIntf<int>>(std::initializer_list<int>{1, 2, 3});
    auto e = TDeletionSafeEnumerator<int>::Create(IEnumerablePtr<int>(list));
    // Clearing the source after Create must not matter, because the enumerator walks the copy it
    // took. Past the end Current raises, and Reset goes back to before the first item, so MoveNext
    // has to come first again.
    list->Clear();
    QList<int> seen;
    while (e->MoveNext())
        seen << e->Current();
    EXPECT_EQ(seen, QList<int>({1, 2, 3}));
    EXPECT_FALSE(e->MoveNext());
    EXPECT_THROW(e->Current(), EInvalidArgumentValue);
    e->Reset();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(e->Current(), 1);
    EXPECT_EQ(e->GetEnumerator().get(), static_cast<IEnumerator<int>*>(e.get()));

    // A null source counts as an empty list.
    auto empty = TDeletionSafeEnumerator<int>::Create(IEnumerablePtr<int>());
    EXPECT_FALSE(empty->MoveNext());
}

// Records what enters and leaves.
class LoggingList : public TListIntf<QString> {
public:
    QStringList Log;

protected:
    void Notify(const QString& item, TCollectionNotification action) override
    {
        // Appends the action's number to the item: in the test below 0 is added, 1 removed and 2
        // extracted.
        Log << QString("%1%2").arg(item).arg(int(action));
    }
};

TEST(ListIntf, OperationsAndNotifications)
{
    LoggingList list;
    list.AddRange({"c", "a", "b"});
    EXPECT_EQ(list.Remove("a"), 1);
    EXPECT_EQ(list.Remove("zz"), -1);
    // Replacing an item sends two notifications, first the old one leaving (c1), then the new one
    // entering (x0).
    list.SetItem(0, "x");
    EXPECT_EQ(list.Extract("b"), "b");
    // Extracting a missing item returns an empty value and logs nothing.
    EXPECT_EQ(list.Extract("none"), "");
    EXPECT_EQ(list.Log, QStringList({"c0", "a0", "b0", "a1", "c1", "x0", "b2"}));
    EXPECT_EQ(list.ToArray(), QList<QString>({"x"}));

    list.Log.clear();
    list.Clear();
    EXPECT_EQ(list.Log, QStringList({"x1"}));
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_THROW(list.First(), EInvalidArgumentValue);
    EXPECT_THROW(list.Delete(0), EInvalidArgumentValue);
}

TEST(ListIntf, OrderingAndSearch)
{
    TListIntf<int> list{5, 1, 4, 1, 3};
    EXPECT_EQ(list.IndexOfItem(1, TDirection::FromEnd), 3);
    EXPECT_EQ(list.LastIndexOf(1), 3);
    // Exchange turns 5,1,4,1,3 into 3,1,4,1,5; Move then takes the 3 out and puts it back at index
    // 4, giving 1,4,1,5,3.
    list.Exchange(0, 4);
    list.Move(0, 4);
    EXPECT_EQ(list.ToArray(), QList<int>({1, 4, 1, 5, 3}));
    list.Reverse();
    EXPECT_EQ(list.ToArray(), QList<int>({3, 5, 1, 4, 1}));
    list.Sort();
    EXPECT_EQ(list.ToArray(), QList<int>({1, 1, 3, 4, 5}));
    qsizetype at = -1;
    // Needs the sorted order made above. Among equal items the first is found, and for a missing
    // value at receives the place to insert it: 2 belongs between the ones and the 3, at index 2.
    EXPECT_TRUE(list.BinarySearch(1, at));
    EXPECT_EQ(at, 0);
    EXPECT_FALSE(list.BinarySearch(2, at));
    EXPECT_EQ(at, 2);
    list.Sort([](const int& l, const int& r) { return r - l; });
    EXPECT_EQ(list.First(), 5);
    EXPECT_EQ(list.Last(), 1);
    list.InsertRange(1, {0, 0});
    // Without an argument Pack removes items equal to the default value, here the two zeros just
    // inserted; with a predicate it removes the matches.
    list.Pack();
    EXPECT_EQ(list.ToArray(), QList<int>({5, 4, 3, 1, 1}));
    list.Pack([](const int& v) { return v == 1; });
    EXPECT_EQ(list.ToArray(), QList<int>({5, 4, 3}));
}

TEST(ListIntf, AssignCopiesInEnumerationOrder)
{
    auto source = std::make_shared<TStringListIntf>(std::initializer_list<QString>{"p", "q"});
    TStringListIntf target{"old"};
    target.Assign(source);
    EXPECT_EQ(target.ToArray(), QList<QString>({"p", "q"}));
    QStringList seen;
    for (auto e = target.GetEnumerator(); e->MoveNext();)
        seen << e->Current();
    EXPECT_EQ(seen, QStringList({"p", "q"}));
}

// Keeps a reference to the caller's counter, so the counter must outlive the object.
struct Counted {
    explicit Counted(int& live) : Live(live) { ++Live; }
    ~Counted() { --Live; }
    int& Live;
};

TEST(ObjectListIntf, OwnedObjectsAreDeletedUnlessExtracted)
{
    int live = 0;
    Counted* kept = nullptr;
    {
        TObjectListIntf<Counted> list;
        for (int i = 0; i < 4; ++i)
            list.Add(new Counted(live));
        // Storing an object over itself must not delete it, or the list would be left with a
        // dangling pointer.
        Counted* second = list.GetItem(1);
        list.SetItem(1, second); // the same object: must stay alive
        EXPECT_EQ(live, 4);
        list.Delete(0);
        EXPECT_EQ(live, 3);
        // Extract hands ownership to the caller: the count stays at 3 while the list holds two.
        // The replacement then adds one and deletes one, and leaving the block deletes the list's
        // two, so kept alone remains.
        kept = list.Extract(list.GetItem(0));
        list.SetItem(0, new Counted(live)); // replaces and deletes one
        EXPECT_EQ(live, 3);
    }
    EXPECT_EQ(live, 1);
    delete kept;

    // A list that doesn't own its items must not delete on Clear; outside lives on the stack,
    // where a delete would be undefined behaviour.
    TObjectListIntf<Counted> notOwning(false);
    Counted outside(live);
    notOwning.Add(&outside);
    notOwning.Clear();
    EXPECT_EQ(live, 1);
}

} // namespace
