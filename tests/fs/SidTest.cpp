/*
 * Checks the text and binary forms of security identifiers, the refusal of malformed input, and
 * the mapping of Unix users and groups to identifiers. Accepted texts are parsed, written as text,
 * then turned into bytes and read back, so both directions of the binary form are covered. The
 * malformed ones lie mostly just past a limit of the format.
 */
#include "Sid.h"
#include "UserAccounts.h"

#include <gtest/gtest.h>

namespace {

// An input and the text expected back. The two differ only for the lower-case "s-1-5-18", whose
// prefix comes back in upper case.
struct RoundTrip {
    const char* Text;
    const char* Canonical;
};

TEST(SidTest, StringFormsRoundTrip)
{
    // Covers the edges: no sub-authority at all, the highest 32-bit one (4294967295), an authority
    // too large for 32 bits, which is written in hex, and 15 sub-authorities, the most that are
    // allowed.
    const RoundTrip cases[] = {
        {"S-1-22-1-65534", "S-1-22-1-65534"},
        {"S-1-5-32-544", "S-1-5-32-544"},
        // A deleted domain account: sub-authorities are unsigned.
        {"S-1-5-21-4294967295-3000000000-1-1001", "S-1-5-21-4294967295-3000000000-1-1001"},
        {"s-1-5-18", "S-1-5-18"},
        {"S-1-0", "S-1-0"},
        {"S-1-0x123456789ABC-7", "S-1-0x123456789ABC-7"},
        {"S-1-1-0-1-2-3-4-5-6-7-8-9-10-11-12-13-14", "S-1-1-0-1-2-3-4-5-6-7-8-9-10-11-12-13-14"},
    };
    for (const auto& c : cases) {
        TSid sid;
        ASSERT_TRUE(TSid::FromString(QString::fromLatin1(c.Text), sid)) << c.Text;
        EXPECT_EQ(sid.ToString(), QString::fromLatin1(c.Canonical));
        TSid back;
        ASSERT_TRUE(TSid::FromBinary(sid.ToBinary(), back)) << c.Text;
        EXPECT_EQ(back, sid) << c.Text;
    }
}

TEST(SidTest, MalformedTextIsRefused)
{
    // Among these are 4294967296, one more than 32 bits hold, 0x1000000000000, one more than the
    // 48 bits of the authority, and a list of 16 sub-authorities. Hex is accepted for the
    // authority but not for a sub-authority.
    const char* cases[] = {"",
                           "S-1",
                           "S-2-5-18",
                           "S-1-5-",
                           "S-1-5-x",
                           "S-1--5",
                           "S-1-5- 18",
                           "S-1-5-4294967296",
                           "X-1-5-18",
                           "S-1-5-0x10",
                           "S-1-0x1000000000000-1",
                           "S-1-1-0-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15"};
    for (const char* text : cases) {
        TSid sid;
        EXPECT_FALSE(TSid::FromString(QString::fromLatin1(text), sid)) << text;
        EXPECT_FALSE(sid.IsValid()) << text;
    }
    TSid sid;
    // The second byte announces two sub-authorities, which would take 16 bytes in all, but only 8
    // are there.
    EXPECT_FALSE(TSid::FromBinary(QByteArray::fromHex("0102000000000005"), sid)) << "count beyond the data";
    EXPECT_FALSE(TSid::FromBinary(QByteArray::fromHex("0200000000000005"), sid)) << "revision";
}

// In order: revision 01, count 02, six bytes for the authority 5, then 20000000 for 32 and
// 20020000 for 544, which is 0x220.
TEST(SidTest, BinaryFormMatchesTheDirectoryLayout)
{
    // Authority big-endian, sub-authorities little-endian.
    EXPECT_EQ(TSid(5, {32, 544}).ToBinary(), QByteArray::fromHex("01020000000000052000000020020000"));
}

TEST(SidTest, LocalAccountsMapToAuthority22)
{
    uid_t uid = 0;
    gid_t gid = 0;
    // A uid this large does not fit a signed 32-bit number, so it must stay unsigned all the way
    // to the text.
    EXPECT_EQ(TSid::ForUid(4000000000u).ToString(), QStringLiteral("S-1-22-1-4000000000"));
    EXPECT_TRUE(TSid::ForUid(7).IsUnixUser(&uid));
    EXPECT_EQ(uid, 7u);
    EXPECT_FALSE(TSid::ForUid(7).IsUnixGroup());
    EXPECT_TRUE(TSid::ForGid(9).IsUnixGroup(&gid));
    EXPECT_EQ(gid, 9u);
    EXPECT_TRUE(TSidEqualityComparer().Equals(TSid(5, {0}), quint64(5)));
    EXPECT_FALSE(TSidEqualityComparer().Equals(TSid(5, {18}), quint64(5)));
}

} // namespace
