/*
 * Tests enumerators that wrap another enumerator, either to filter its entries or to change what
 * they report. An in-memory tree stands in for a real folder, with each level being its own
 * enumerator and a folder's children being handed out as a new one. The tests wrap such a level,
 * walk it with Next and compare the names or paths that come through. An entry can be asked for
 * its details only after Next has returned true, and a level that has reached its end starts again
 * with the following Next.
 */
#include "NestedEnumerators.h"

#include "Exceptions.h"
#include "HierarchicalEnumeratorFactory.h"

#include <gtest/gtest.h>

namespace {

// A folder tree held in memory.
struct TNode {
    QString name;
    bool folder = false;
    QString owner;
    QList<TNode> children;
};

// One level of the tree; a folder's child is a new enumerator over its entries.
class TMemoryEnumerator : public TBaseHierarchicalEnumerator {
public:
    TMemoryEnumerator(QString path, QList<TNode> entries)
        : fPath(std::move(path)), fEntries(std::move(entries))
    {
    }
    // The index is moved first and then checked, so the first call lands on entry 0. At the end
    // the index goes back to -1, which lets the same object be walked again.
    bool Next() override
    {
        ++NextCalls;
        if (++fIndex < fEntries.size())
            return true;
        Reset();
        return false;
    }
    void Reset() override { fIndex = -1; }
    // Needs a current entry, since at() does not accept the -1 that stands before the first one.
    // The child gets this entry's full path as its own base, so paths grow level by level: /root,
    // /root/sub, /root/sub/c.txt.
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override
    {
        const TNode& node = fEntries.at(fIndex);
        return node.folder ? std::make_shared<TMemoryEnumerator>(GetFullPath(), node.children) : nullptr;
    }
    QString GetObjectName() override { return fEntries.at(fIndex).name; }
    QString GetFullPath() override { return fPath + QLatin1Char('/') + GetObjectName(); }
    QString GetEnumeratedPath() override { return fPath; }
    TAttributes GetAttributes() override { return fEntries.at(fIndex).folder ? attrDirectory : attrArchive; }
    QString GetOwner() override { return fEntries.at(fIndex).owner; }

    // Counts calls to Next, including those that return false, so a test can see how often a
    // wrapper went to the inner enumerator.
    int NextCalls = 0;

private:
    QString fPath;
    QList<TNode> fEntries;
    qsizetype fIndex = -1;
};

// Two files and one folder. The folder shares its owner with a.txt, so a filter by owner has to
// return entries of both kinds.
QList<TNode> SampleLevel()
{
    return {
        {"a.txt", false, "alice", {}},
        {"b.doc", false, "bob", {}},
        {"sub", true, "alice", {{"c.txt", false, "carol", {}}, {"d.doc", false, "dave", {}}}},
    };
}

IHierarchicalEnumeratorPtr SampleEnumerator()
{
    return std::make_shared<TMemoryEnumerator>(QStringLiteral("/root"), SampleLevel());
}

// Walks to the end, which also rewinds the enumerator, so a second call on the same object returns
// the same list.
QStringList Names(const IHierarchicalEnumeratorPtr& enumerator)
{
    QStringList names;
    while (enumerator->Next())
        names << enumerator->GetObjectName();
    return names;
}

TEST(NestedEnumerators, FileFilterKeepsWhatThePatternsAllow)
{
    const struct {
        const char* include;
        const char* exclude;
        TViewType viewType;
        QStringList names;
    } cases[] = {
        {"*.txt", "", vt_Name, {"a.txt"}},
        {"", "", vt_Name, {"a.txt", "b.doc", "sub"}},
        {"", "*.doc", vt_Name, {"a.txt", "sub"}},
        {"*.TXT;sub", "", vt_Name, {"a.txt", "sub"}},
        {"/root/s*", "", vt_FullPath, {"sub"}},
        {"", "/root/a*", vt_FullPath, {"b.doc", "sub"}},
        {"*/root/*", "b*", vt_FullPath, {"a.txt", "b.doc", "sub"}},
        {"<||*.txt", "", vt_Name, {"a.txt", "b.doc", "sub"}},
    };
    for (const auto& c : cases) {
        auto filter = std::make_shared<TFileFilterEnumerator>(
            SampleEnumerator(), QString::fromUtf8(c.include), QString::fromUtf8(c.exclude));
        EXPECT_EQ(filter->ViewTypeToMatch(), c.viewType) << c.include << " / " << c.exclude;
        EXPECT_EQ(Names(filter), c.names) << c.include << " / " << c.exclude;
        // The level starts again after its end.
        EXPECT_EQ(Names(filter), c.names) << c.include << " / " << c.exclude;
    }
}

TEST(NestedEnumerators, FileFilterMatchesTheChosenText)
{
    // Here the caller names the text to compare. Attributes are matched in their letter form, an
    // extension includes its dot, and the path without the name has no separator at its end.
    const struct {
        TViewType viewType;
        const char* include;
        QStringList names;
    } cases[] = {
        {vt_Owner, "alice", {"a.txt", "sub"}}, {vt_Attributes, "D", {"sub"}},
        {vt_Extension, ".doc", {"b.doc"}},     {vt_PathWithoutName, "/root", {"a.txt", "b.doc", "sub"}},
        {vt_PathWithoutName, "/other", {}},
    };
    for (const auto& c : cases) {
        auto include = std::make_unique<TPatterns>(QStringLiteral("IncludeFilter"), true);
        // With the automatic wildcard on, a bare word also matches as one part of a path. Turning
        // it off makes the pattern cover the whole text.
        include->SetAutoWildcard(false);
        include->AssignFromString(QString::fromUtf8(c.include));
        auto filter = std::make_shared<TFileFilterEnumerator>(SampleEnumerator(), std::move(include), nullptr,
                                                              c.viewType);
        EXPECT_EQ(Names(filter), c.names) << c.include;
    }

    // Without an include list nothing passes.
    auto exclude = std::make_unique<TPatterns>(QStringLiteral("ExcludeFilter"), false);
    auto none =
        std::make_shared<TFileFilterEnumerator>(SampleEnumerator(), nullptr, std::move(exclude), vt_Name);
    EXPECT_EQ(Names(none), QStringList());
}

TEST(NestedEnumerators, UnsupportedViewTypeRaisesAtFirstNext)
{
    // The constructor accepts vt_Size without complaint; the error comes only when the first entry
    // has to be matched.
    auto filter = std::make_shared<TFileFilterEnumerator>(
        SampleEnumerator(), std::make_unique<TPatterns>(QStringLiteral("IncludeFilter"), true), nullptr,
        vt_Size);
    try {
        filter->Next();
        ADD_FAILURE() << "no exception";
    } catch (const EUnknownEnumException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unexpected flag found for enum type TViewType: vt_Size"));
    }
}

TEST(NestedEnumerators, FilterSkipsLongRunsInALoopAndLeavesChildrenUnfiltered)
{
    QList<TNode> level;
    // A filter that called itself for each rejected entry would need 200000 nested calls here and
    // could exhaust the stack. One Next must get past them all in a loop.
    for (int i = 0; i < 200000; ++i)
        level.append({QStringLiteral("skip%1.tmp").arg(i), false, {}, {}});
    // The last sample entry is the folder "sub", the only one the include pattern accepts.
    level.append(SampleLevel().last());
    auto filter = std::make_shared<TFileFilterEnumerator>(
        std::make_shared<TMemoryEnumerator>(QStringLiteral("/big"), level), QStringLiteral("sub"), QString());
    ASSERT_TRUE(filter->Next());
    EXPECT_EQ(filter->GetFullPath(), QStringLiteral("/big/sub"));
    EXPECT_TRUE(filter->IsFolder());

    const IHierarchicalEnumeratorPtr child = filter->GetChildHierachicalEnumerator();
    ASSERT_TRUE(child);
    // The child is the inner enumerator's own, not wrapped in a filter, so c.txt and d.doc appear
    // although neither matches "sub".
    EXPECT_FALSE(std::dynamic_pointer_cast<TBaseNestedHierarchicalEnumerator>(child));
    EXPECT_EQ(Names(child), QStringList({"c.txt", "d.doc"}));
    EXPECT_FALSE(filter->Next());
}

TEST(NestedEnumerators, FactoryFiltersAPathEndingInAWildcardPart)
{
    THierarchicalEnumeratorFactory::TRegistrySnapshot snapshot;
    // The last resort serves any path with the in-memory sample level, so what the filter removes
    // is the only difference between the two results below.
    THierarchicalEnumeratorFactory::SetLastResort(THierarchicalEnumeratorClass{
        QStringLiteral("TMemoryEnumerator"),
        [](const QString&, const THierarchicalEnumeratorOptions&) -> IHierarchicalEnumeratorPtr {
            return nullptr;
        },
        [](const QString& path, const THierarchicalEnumeratorOptions&) -> IHierarchicalEnumeratorPtr {
            return std::make_shared<TMemoryEnumerator>(path, SampleLevel());
        }});
    TFileFilterEnumerator::RegisterWithFactory();
    // The wildcard part at the end of the path becomes the filter, and the rest is enumerated.
    EXPECT_EQ(Names(THierarchicalEnumeratorFactory::CreateForPath(QStringLiteral("/root/*.txt"), {})),
              QStringList({"a.txt"}));
    EXPECT_EQ(Names(THierarchicalEnumeratorFactory::CreateForPath(QStringLiteral("/root/*"), {})),
              QStringList({"a.txt", "b.doc", "sub"}));
}

TEST(NestedEnumerators, PathPatternsMatchTheCurrentObject)
{
    TPathPatterns patterns(QStringLiteral("Exclude"), false);
    // "sub/" matches what lies inside a folder of that name but not the folder itself, since
    // /root/sub has no separator after it. "B.DOC" finds b.doc because case is ignored.
    patterns.AssignFromString(QStringLiteral("sub/;B.DOC"));
    auto level = SampleEnumerator();
    QStringList matched;
    while (level->Next()) {
        if (patterns.Matches(*level))
            matched << level->GetFullPath();
        if (level->IsFolder()) {
            auto child = level->GetChildHierachicalEnumerator();
            while (child->Next())
                if (patterns.Matches(*child))
                    matched << child->GetFullPath();
        }
    }
    EXPECT_EQ(matched, QStringList({"/root/b.doc", "/root/sub/c.txt", "/root/sub/d.doc"}));
}

// A wrapper with a change of its own, which its children must carry too.
class TUpperCaseEnumerator : public TBaseNestedHierarchicalEnumerator {
public:
    using TBaseNestedHierarchicalEnumerator::TBaseNestedHierarchicalEnumerator;
    QString GetDisplayName() override { return GetObjectName().toUpper(); }

protected:
    // Builds the wrapper for a child level. Returning this class rather than the base keeps the
    // upper-case names further down the tree.
    IHierarchicalEnumeratorPtr Wrap(IHierarchicalEnumeratorPtr pNested) override
    {
        return std::make_shared<TUpperCaseEnumerator>(std::move(pNested));
    }
};

TEST(NestedEnumerators, NestedWrapperForwardsAndWrapsChildren)
{
    auto inner = std::make_shared<TMemoryEnumerator>(QStringLiteral("/root"), SampleLevel());
    auto wrapper = std::make_shared<TUpperCaseEnumerator>(inner);
    EXPECT_EQ(wrapper->GetEnumeratedPath(), QStringLiteral("/root"));

    ASSERT_TRUE(wrapper->Next());
    EXPECT_EQ(wrapper->GetFullPath(), QStringLiteral("/root/a.txt"));
    EXPECT_EQ(wrapper->GetDisplayName(), QStringLiteral("A.TXT"));
    EXPECT_EQ(wrapper->GetOwner(), QStringLiteral("alice"));
    EXPECT_EQ(wrapper->GetAttributes(), attrArchive);
    // A file has no child, and the wrapper passes that on as null. It must not wrap the null,
    // because the constructor throws for it, as the last check shows.
    EXPECT_FALSE(wrapper->GetChildHierachicalEnumerator());

    // Two more steps lead from a.txt past b.doc to the folder.
    ASSERT_TRUE(wrapper->Next());
    ASSERT_TRUE(wrapper->Next());
    const IHierarchicalEnumeratorPtr child = wrapper->GetChildHierachicalEnumerator();
    ASSERT_TRUE(std::dynamic_pointer_cast<TUpperCaseEnumerator>(child));
    ASSERT_TRUE(child->Next());
    EXPECT_EQ(child->GetDisplayName(), QStringLiteral("C.TXT"));

    wrapper->Reset();
    // Three calls were made on this level. Walking the child did not add to them, as the child is
    // a separate object with its own index.
    EXPECT_EQ(inner->NextCalls, 3);
    QStringList paths;
    // Wraps the same enumerator as a list of strings, the full paths; after the Reset it begins
    // with the first entry again.
    auto strings = wrapper->GetEnumerator();
    while (strings->MoveNext())
        paths << strings->GetCurrent();
    EXPECT_EQ(paths, QStringList({"/root/a.txt", "/root/b.doc", "/root/sub"}));

    EXPECT_THROW(TBaseNestedHierarchicalEnumerator(nullptr), EArgumentNilException);
}

} // namespace
