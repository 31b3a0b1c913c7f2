/*
 * Checks IsValidIPv6Address against a table of accepted and rejected literals, with each failure
 * naming the text that caused it.
 */
#include "IPv6Address.h"

#include <gtest/gtest.h>

TEST(IPv6AddressTest, AcceptsTheWrittenFormsOnly)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"::1", true},
        {"::", true},
        {"fe80::1%eth0", true},
        {"2001:db8::8a2e:370:7334", true},
        {"2001:0db8:85a3:0000:0000:8a2e:0370:7334", true},
        {"1::", true},
        {"::ffff:192.168.1.1", true},
        {"1:2:3:4:5:6:1.2.3.4", true},
        {"64:ff9b::10.0.0.1", true},
        {"1::2::3", false},
        {"12345::1", false},
        {"1:2:3:4:5:6:7:8:9", false},
        {":::", false},
        {"::ffff:256.1.1.1", false},
        {"1.2.3.4", false},
        {"server", false},
        {"fe80--1.ipv6-literal.net", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidIPv6Address(c.text), c.valid) << c.text;
}
