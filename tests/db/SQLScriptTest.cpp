/*
 * Runs scripts through the splitter and compares the statements it returns, covering quotes,
 * comments and scripts that change their terminator.
 */
#include "SQLScript.h"

#include <gtest/gtest.h>

namespace {

TEST(SQLScript, SplitsAtTerminatorsOutsideQuotesAndComments)
{
    // Statements come back trimmed and without terminators, and empty ones vanish. A leading
    // comment is dropped, but one inside a statement stays: "A -- tail; comment".
    const struct {
        QString script;
        QStringList statements;
    } cases[] = {
        {"A; B;", {"A", "B"}},
        {"A;\n\n;  ;B", {"A", "B"}},
        {"INSERT 'x;y'; SELECT \"a;b\"", {"INSERT 'x;y'", "SELECT \"a;b\""}},
        {"INSERT 'it''s;'; X", {"INSERT 'it''s;'", "X"}},
        {"-- head; comment\nA; /* b; */ B", {"A", "B"}},
        {"A -- tail; comment\n;B", {"A -- tail; comment", "B"}},
        {"SET TERM ^ ;\nCREATE P AS BEGIN X; Y; END^\nSET TERM ; ^\nZ;",
         {"CREATE P AS BEGIN X; Y; END", "Z"}},
        {"DELIMITER //\nCREATE PROCEDURE P() BEGIN X; END//\nDELIMITER ;\nZ;",
         {"CREATE PROCEDURE P() BEGIN X; END", "Z"}},
        {"SELECT `a;b` FROM T", {"SELECT `a;b` FROM T"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitSQLScript(c.script), c.statements) << c.script.toStdString();
}

} // namespace
