/*
 * Runs PasswordMask::MaskPasswords over a table of connection strings and plain text, expecting
 * eight asterisks for each password value whatever its length.
 */
#include "PasswordMask.h"

#include <gtest/gtest.h>

TEST(PasswordMask, EveryPasswordValueGetsTheSameFixedMask)
{
    // A semicolon ends a value unless quotes or braces enclose it, so {x;y}}z} is masked whole,
    // doubled brace included. Empty values are masked too, and a colon after the word starts no
    // value.
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"Provider=SQLOLEDB;Password=secret;User ID=sa", "Provider=SQLOLEDB;Password=********;User ID=sa"},
        {"uid=sa;PWD=x", "uid=sa;PWD=********"},
        {"password = long secret with blanks\r\nnext line", "password = ********\r\nnext line"},
        {"Jet OLEDB:Database Password=abc;Data Source=c.mdb",
         "Jet OLEDB:Database Password=********;Data Source=c.mdb"},
        {"Password=\"a;b\"\"c\";Persist=1", "Password=********;Persist=1"},
        {"PWD={x;y}}z};DSN=d", "PWD=********;DSN=d"},
        {"pwd=;x=1", "pwd=********;x=1"},
        {"one Password=a; two pwd=b", "one Password=********; two pwd=********"},
        {"no secret here, Password: none", "no secret here, Password: none"},
        {"Password=********", "Password=********"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PasswordMask::MaskPasswords(c.in), c.out) << c.in;
}
