/*
 * Runs a table of texts through TryNormalizeIPv4Address and checks both the verdict and the output
 * text, which on rejection must equal the input.
 */
#include "IPv4Address.h"

#include <gtest/gtest.h>

TEST(IPv4AddressTest, NormalizesOnlyFourPartsUpTo254)
{
    struct Case {
        const char* text;
        bool ok;
        const char* result;
    };
    const Case cases[] = {
        {"010.001.002.003", true, "10.1.2.3"},
        {"10.1.2.3", true, "10.1.2.3"},
        {"000.0.00.254", true, "0.0.0.254"},
        {"10.1.2.255", false, "10.1.2.255"},
        {"10.1.2", false, "10.1.2"},
        {"10.1.2.3.4", false, "10.1.2.3.4"},
        {"10..2.3", false, "10..2.3"},
        {"10.1.2.+3", false, "10.1.2.+3"},
        {"10.1.2. 3", false, "10.1.2. 3"},
        {"10.1.2.99999999999", false, "10.1.2.99999999999"},
        {"host.example.org", false, "host.example.org"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        // Starts from a value that no case expects, so a call that rejects its text without
        // assigning the output fails here too.
        QString normalized = "stale";
        EXPECT_EQ(TryNormalizeIPv4Address(c.text, normalized), c.ok) << c.text;
        EXPECT_EQ(normalized, c.result) << c.text;
    }
}
