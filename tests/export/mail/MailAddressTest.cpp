/*
 * Tests the checks for mail addresses, host names, IP addresses and ports. The mail addresses come
 * from a table, and one parameterized test runs every row through the strict and then the simple
 * pattern. Hosts and ports are checked by direct calls, mostly in pairs on both sides of a limit.
 */
#include "MailAddress.h"

namespace {

struct TAddressCase {
    const char* Name;
    QString Text;
    // Tells whether several addresses, parted by semicolons, are allowed in the text.
    bool List;
    // Strict and Simple are the expected results of the two patterns. In this table the strict one
    // takes more forms: an apostrophe or a quoted local part passes it and fails the simple one.
    bool Strict;
    bool Simple;
};

class EmailAddress : public ::testing::TestWithParam<TAddressCase> {};

const TAddressCase AddressCases[] = {
    {"Plain", "anna.berg@mail.example.com", false, true, true},
    {"TwoInAList", "anna@example.com;bo@example.org", true, true, true},
    {"BlanksAroundTheSeparator", "anna@example.com ; bo@example.org", true, true, true},
    {"TrailingSeparator", "anna@example.com;", true, false, false},
    {"EmptyPiece", "anna@example.com;;bo@example.org", true, false, false},
    {"CommaDoesNotSeparate", "anna@example.com,bo@example.org", true, false, false},
    {"ListWhereOneIsWanted", "anna@example.com;bo@example.org", false, false, false},
    {"TwoDotsInARow", "anna..berg@example.com", false, false, false},
    {"Apostrophe", "o'brien@example.com", false, true, false},
    {"DomainWithoutDot", "anna@localhost", false, false, false},
    {"QuotedLocalPart", "\"anna@home\"@example.com", false, true, false},
    {"QuotedSeparatorIsNoSeparator", "\"a;b\"@example.com;bo@example.org", true, true, false},
    // An escaped line break in quotes would end the header it is written into.
    {"EscapedLineFeed", "\"evil\\\nBcc: victim@example.com\"@example.com", false, false, false},
    {"EscapedCarriageReturn", "\"evil\\\rx\"@example.com", false, false, false},
    {"LineFeedInAList", "anna@example.com;bo@example.org\nBcc: c@example.com", true, false, false},
};

TEST_P(EmailAddress, StrictAndSimplePatterns)
{
    const TAddressCase& c = GetParam();
    EXPECT_EQ(IsValidEmailAddress(c.Text, true, c.List), c.Strict);
    EXPECT_EQ(IsValidEmailAddress(c.Text, false, c.List), c.Simple);
}

// The row's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EmailAddress, ::testing::ValuesIn(AddressCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

TEST(HostAddress, HostNamesAndIPAddresses)
{
    // The second argument admits IP addresses. "::1" passes only with it, while a dotted IPv4
    // address already passes as a name.
    EXPECT_TRUE(IsValidHostName("smtp-1.mail.example.com", false));
    EXPECT_TRUE(IsValidHostName("mailhost", false));
    EXPECT_FALSE(IsValidHostName("mx", false));
    EXPECT_TRUE(IsValidHostName("192.168.0.1", false)); // a dotted name
    EXPECT_FALSE(IsValidHostName("::1", false));
    EXPECT_TRUE(IsValidHostName("::1", true));
    // Admitting IP addresses does not admit a scheme or a path; the plain host is wanted.
    EXPECT_FALSE(IsValidHostName("smtp://mail.example.com", true));
    EXPECT_FALSE(IsValidHostName("mail.example.com/x", true));

    EXPECT_TRUE(IsValidIPv4Address("255.255.255.255"));
    EXPECT_FALSE(IsValidIPv4Address("256.1.1.1"));
    EXPECT_FALSE(IsValidIPv4Address("1.2.3"));
    // The part after '%' is the zone of a link-local IPv6 address.
    EXPECT_TRUE(IsValidIPAddress("fe80::1%eth0"));
    EXPECT_FALSE(IsValidIPAddress("mail.example.com"));
}

TEST(HostAddress, Ports)
{
    // Both ends of the 16-bit range count as valid, including 0.
    EXPECT_TRUE(IsValidPort(0));
    EXPECT_TRUE(IsValidPort(65535));
    EXPECT_FALSE(IsValidPort(-1));
    EXPECT_FALSE(IsValidPort(65536));
}
