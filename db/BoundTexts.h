#pragma once

#include "DBSchema.h"

#include <QString>
#include <QVariantList>

// Outside text inside SQL that is built as text (criteria of a file filter
// joined into many statements): the builders put a mark that carries the
// text where a literal would stand, and the connection turns every mark
// into a bound parameter just before it runs the statement. The text never
// becomes part of the statement, whatever quotes, backslashes or wildcards
// it holds.
//
// A mark is U+E000, the text, U+E001; inside it U+E000, U+E001 and U+E002
// of the text are written with U+E002 before them. Marks count only outside
// quoted parts of the statement, so a literal that happens to hold those
// characters stays a literal.
namespace BoundTexts {

// The mark of a text in a statement of the dialect. On Firebird the
// parameter is cast to a text of its own length, so that a text longer than
// the column it is compared with finds nothing instead of failing.
QString Mark(const QString& pText, TDBType pDialect);

// Whether the statement holds a mark outside its quoted parts.
bool HasMarks(const QString& pSql);

// The statement with every mark replaced by "?"; pParams, which belong to
// the statement's own "?" in their order, become the parameters of the
// result in textual order. Unchanged without marks. The dialect tells how
// its quoted parts end (a backslash escapes the next character on MySQL).
QString Resolve(const QString& pSql, QVariantList& pParams, TDBType pDialect);

// The statement for messages and logs: every mark as a quoted literal.
QString ForDisplay(const QString& pSql);

} // namespace BoundTexts
