/*
 * Pins how directory queries are built and how they fail. Outside text is escaped before it enters
 * a filter, templates take their values through that same escaping, and a search that cannot run
 * answers false with an error text. The first two tests are plain string work; the last one calls
 * Search itself with settings that cannot lead to a directory.
 */
#include "DirectorySearch.h"

#include <gtest/gtest.h>

namespace {

TEST(DirectorySearchTest, FilterValuesAreEscapedAsRfc4515Requires)
{
    const struct {
        QString In;
        const char* Out;
    } cases[] = {
        {QStringLiteral("plain name"), "plain name"},
        {QStringLiteral("a*b"), "a\\2ab"},
        {QStringLiteral("(x)"), "\\28x\\29"},
        {QStringLiteral("back\\slash"), "back\\5cslash"},
        {QString(QChar(0)) + QStringLiteral("z"), "\\00z"},
        {QStringLiteral("CN=Admins\\, Domain,DC=x"), "CN=Admins\\5c, Domain,DC=x"},
        {QStringLiteral("*)(objectclass=*"), "\\2a\\29\\28objectclass=\\2a"},
        {QStringLiteral("Jürgen"), "Jürgen"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TDirectorySearch::EscapeFilterValue(c.In), QString::fromUtf8(c.Out)) << c.Out;
    // Raw bytes come out as a backslash and two lowercase hex digits each.
    EXPECT_EQ(TDirectorySearch::EscapeFilterBytes(QByteArray::fromHex("01ff2a00")),
              QStringLiteral("\\01\\ff\\2a\\00"));
}

TEST(DirectorySearchTest, BuildFilterKeepsOutsideTextInsideItsValue)
{
    EXPECT_EQ(TDirectorySearch::BuildFilter(QStringLiteral("(&(memberOf=%s)(objectclass=user))"),
                                            {QStringLiteral("*)(objectclass=*")}),
              QStringLiteral("(&(memberOf=\\2a\\29\\28objectclass=\\2a)(objectclass=user))"));
    // The second value is itself "%s" and must land as plain text, not be taken for another
    // placeholder. The template's own "%%" comes out as one percent sign.
    EXPECT_EQ(TDirectorySearch::BuildFilter(QStringLiteral("(|(a=%s)(b=%s))(c=100%%)"),
                                            {QStringLiteral("1"), QStringLiteral("%s")}),
              QStringLiteral("(|(a=1)(b=%s))(c=100%)"));
}

TEST(DirectorySearchTest, UnconfiguredOrUnreachableDirectoryFailsWithText)
{
    QList<TDirectoryRow> rows;
    QString error;
    TDirectorySettings none;
    EXPECT_FALSE(TDirectorySearch::Search(none, QString(), TDirectorySearch::dsBase, QStringLiteral("(cn=*)"),
                                          {}, rows, error));
    EXPECT_FALSE(error.isEmpty());

    TDirectorySettings closed;
    closed.ServerUri = QStringLiteral("ldap://127.0.0.1:1");
    closed.BaseDN = QStringLiteral("dc=example,dc=org");
    closed.TimeoutSeconds = 2;
    // The first failure's text is dropped, so the check below passes only on a text that the
    // second search wrote.
    error.clear();
    EXPECT_FALSE(TDirectorySearch::Search(closed, closed.BaseDN, TDirectorySearch::dsSubtree,
                                          QStringLiteral("(cn=*)"), {}, rows, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(rows.isEmpty());
}

} // namespace
