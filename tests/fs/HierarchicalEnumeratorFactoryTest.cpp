#include "HierarchicalEnumeratorFactory.h"

#include "Exceptions.h"
#include "MessageManager.h"

#include <gtest/gtest.h>

namespace {

// An enumerator that only remembers what it was created for.
class TNamedEnumerator : public TBaseHierarchicalEnumerator {
public:
    TNamedEnumerator(QString creator, QString text, const THierarchicalEnumeratorOptions& options)
        : TBaseHierarchicalEnumerator(options), Creator(std::move(creator)), Text(std::move(text))
    {
    }
    bool Next() override { return false; }
    void Reset() override {}
    IHierarchicalEnumeratorPtr GetChildHierachicalEnumerator() override { return nullptr; }
    QString GetObjectName() override { return QString(); }
    QString GetFullPath() override { return QString(); }
    QString GetEnumeratedPath() override { return Text; }
    TAttributes GetAttributes() override { return 0; }

    QString Creator;
    QString Text;
    QString Include; // set by the test filter
};

std::shared_ptr<TNamedEnumerator> Named(const IHierarchicalEnumeratorPtr& e)
{
    return std::dynamic_pointer_cast<TNamedEnumerator>(e);
}

// A class that takes URLs of one scheme and paths with one prefix.
THierarchicalEnumeratorClass Taking(const QString& name, const QString& scheme, const QString& pathPrefix)
{
    return THierarchicalEnumeratorClass{
        name,
        [=](const QString& url, const THierarchicalEnumeratorOptions& o) -> IHierarchicalEnumeratorPtr {
            if (scheme.isEmpty() || !url.startsWith(scheme))
                return nullptr;
            return std::make_shared<TNamedEnumerator>(name, url, o);
        },
        [=](const QString& path, const THierarchicalEnumeratorOptions& o) -> IHierarchicalEnumeratorPtr {
            if (!path.startsWith(pathPrefix))
                return nullptr;
            return std::make_shared<TNamedEnumerator>(name, path, o);
        }};
}

// The classes of the tests, the last resort taking every path and a filter
// that records its pattern.
class FactoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSnapshot = std::make_unique<THierarchicalEnumeratorFactory::TRegistrySnapshot>();
        THierarchicalEnumeratorFactory::RegisterEnumerator(Taking("TTestRange", "", "192.168."), true);
        THierarchicalEnumeratorFactory::RegisterEnumerator(Taking("TTestProto", "proto:", "\\\\proto"),
                                                           false);
        THierarchicalEnumeratorFactory::SetLastResort(Taking("TTestFileSystem", "", ""));
        THierarchicalEnumeratorFactory::SetFilterWrapper(
            [](const IHierarchicalEnumeratorPtr& e, const QString& include, const QString& exclude) {
                EXPECT_EQ(exclude, QString());
                Named(e)->Include = include;
                return e;
            });
    }
    void TearDown() override { fSnapshot.reset(); }

    static std::shared_ptr<TNamedEnumerator> ForPath(const QString& path)
    {
        return Named(THierarchicalEnumeratorFactory::CreateForPath(path, {}));
    }

private:
    std::unique_ptr<THierarchicalEnumeratorFactory::TRegistrySnapshot> fSnapshot;
};

TEST_F(FactoryTest, HighPriorityGoesToTheFront)
{
    THierarchicalEnumeratorFactory::RegisterEnumerator(Taking("TLow", "", "x"), false);
    THierarchicalEnumeratorFactory::RegisterEnumerator(Taking("THigh1", "", "x"), true);
    THierarchicalEnumeratorFactory::RegisterEnumerator(Taking("THigh2", "", "x"), true);
    const QStringList names = THierarchicalEnumeratorFactory::RegisteredClassNames();
    EXPECT_EQ(names.first(), "THigh2");
    EXPECT_EQ(names.at(1), "THigh1");
    EXPECT_EQ(names.last(), "TLow");
    EXPECT_LT(names.indexOf("TTestRange"), names.indexOf("TTestProto"));
    // The first class in list order wins.
    EXPECT_EQ(ForPath("xyz")->Creator, "THigh2");
}

TEST_F(FactoryTest, UrlSchemes)
{
    const auto options = THierarchicalEnumeratorOptions::Create({heoNoCaching}, 512);
    const struct {
        const char* url;
        const char* creator;
        const char* text;
    } cases[] = {
        {"file:/srv/data", "TTestFileSystem", "/srv/data"},
        {"file:///srv/data", "TTestFileSystem", "/srv/data"},
        {"FILE://C:\\Data", "TTestFileSystem", "C:\\Data"},
        {"File:192.168.1.*", "TTestRange", "192.168.1.*"},
        {"proto://host/x", "TTestProto", "proto://host/x"},
    };
    for (const auto& c : cases) {
        auto e = Named(THierarchicalEnumeratorFactory::CreateFor(c.url, options));
        ASSERT_TRUE(e) << c.url;
        EXPECT_EQ(e->Creator, QString(c.creator)) << c.url;
        EXPECT_EQ(e->Text, QString(c.text)) << c.url;
        EXPECT_EQ(e->Options(), options);
    }
    try {
        THierarchicalEnumeratorFactory::CreateFor("nobody://user:secret@host/x", {});
        FAIL();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_TRUE(e.Message().contains("Unknown protocol in URL")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("pURL"));
        EXPECT_FALSE(e.Message().contains("secret"));
    }
}

TEST_F(FactoryTest, PathsWildcardsAndTheLastResort)
{
    const struct {
        const char* path;
        const char* creator;
        const char* text;
        const char* include;
    } cases[] = {
        {"192.168.1.*", "TTestRange", "192.168.1.*", ""},
        {"\\\\192.168.1.*\\", "TTestFileSystem", "\\\\192.168.1.*\\",
         ""}, // not split, no class takes the form
        {"192.168.1.1?", "TTestRange", "192.168.1.1?", ""},
        {"C:\\Data\\*.txt", "TTestFileSystem", "C:\\Data\\", "*.txt"},
        {"C:\\Data\\*", "TTestFileSystem", "C:\\Data\\", ""}, // split but not filtered
        {"/srv/data/report-??.csv", "TTestFileSystem", "/srv/data/", "report-??.csv"},
        {"/srv/data", "TTestFileSystem", "/srv/data", ""},
        {"\\\\proto\\share\\*.doc", "TTestProto", "\\\\proto\\share\\", "*.doc"},
    };
    for (const auto& c : cases) {
        auto e = ForPath(c.path);
        ASSERT_TRUE(e) << c.path;
        EXPECT_EQ(e->Creator, QString(c.creator)) << c.path;
        EXPECT_EQ(e->Text, QString(c.text)) << c.path;
        EXPECT_EQ(e->Include, QString(c.include)) << c.path;
    }
    try {
        ForPath("");
        FAIL();
    } catch (const EInvalidArgumentValue& e) {
        EXPECT_TRUE(e.Message().contains("Path may not be empty"));
        EXPECT_TRUE(e.Message().contains("pPath"));
    }
    THierarchicalEnumeratorFactory::SetLastResort({});
    EXPECT_EQ(THierarchicalEnumeratorFactory::CreateForPath("/nobody", {}), nullptr);
}

TEST_F(FactoryTest, ExchangeUrlsAndExtractPath)
{
    const struct {
        const char* url;
        const char* server;
        const char* user;
        const char* password;
    } cases[] = {
        {"exchange:mail01", "mail01", "", ""},
        {"EXCHANGE://mail01", "mail01", "", ""},
        {"exchange://mail01;User:bob", "mail01", "bob", ""},
        {"exchange://mail01;User:bob;Pwd:s;e", "mail01", "bob", "s;e"},
        {"exchange:mail01;Xxxx:bob;Yyy:pw", "mail01", "bob", "pw"}, // labels are cut by length
        {"ssh://mail01;User:bob", "", "", ""},
    };
    for (const auto& c : cases) {
        QString server = "x", user = "x", password = "x";
        THierarchicalEnumeratorFactory::SplitExchangeURL(c.url, server, user, password);
        EXPECT_EQ(server, QString(c.server)) << c.url;
        EXPECT_EQ(user, QString(c.user)) << c.url;
        EXPECT_EQ(password, QString(c.password)) << c.url;
    }
    EXPECT_EQ(THierarchicalEnumeratorFactory::ExtractPath("ssh:", "SSH:///var"), QString("/var"));
    EXPECT_EQ(THierarchicalEnumeratorFactory::ExtractPath("ssh:", "xyz:/var"), QString("/var"));
    EXPECT_EQ(THierarchicalEnumeratorFactory::ExtractPath("file:", "file:"), QString());
}

// Receives every message unchanged, so the test sees what the factory wrote.
class TRawHandler : public IMessageHandler {
public:
    QStringList GetCategories() const override { return {}; }
    TMessageLevel GetMessageLevel() const override { return mlDebug; }
    void SetCategories(const QStringList&) override {}
    void SetMessageLevel(TMessageLevel) override {}
    void Write(const QString& message, const QString&, TMessageLevel, const QString&) override
    {
        Lines << message;
    }
    QStringList Lines;
};

TEST_F(FactoryTest, PasswordsAreMaskedInTheDebugLine)
{
    auto handler = std::make_shared<TRawHandler>();
    TMessageManager::Enregister(handler);
    THierarchicalEnumeratorFactory::CreateFor(
        "proto://alice:s3cret@host/x",
        THierarchicalEnumeratorOptions::Create({heoFollowLinks, heoUseBackupPrivilege}, 0));
    TMessageManager::Deregister(handler);
    ASSERT_FALSE(handler->Lines.isEmpty());
    EXPECT_EQ(handler->Lines.first(), QString("THierarchicalEnumeratorFactory.CreateFor() was called with "
                                              "pUrl = \"proto://alice:********@host/x\" "
                                              "and pOptions = heoFollowLinks;heoUseBackupPrivilege;"));

    const struct {
        const char* url;
        const char* masked;
    } cases[] = {
        {"sql://Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=pw1;",
         "sql://Provider=SQLOLEDB;Data Source=db1;User ID=sa;Password=********;"},
        {"exchange://mail01;User:bob;Pwd:pw2", "exchange://mail01;User:bob;Pwd:********"},
        {"ssh://root:pw3@host/var", "ssh://root:********@host/var"},
        {"ssh:///var/log", "ssh:///var/log"},
        {"file://C:\\a@b", "file://C:\\a@b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(THierarchicalEnumeratorFactory::MaskURLPasswords(c.url), QString(c.masked));
}

} // namespace
