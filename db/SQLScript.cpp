/*
 * Splits a script in one pass from left to right, with the current terminator, the text gathered
 * so far and a flag for being between statements as its state. Between statements, blanks,
 * comments and terminator directives are consumed without output. Inside one, comments and quoted
 * texts are copied whole, so a terminator within them is never seen.
 */
#include "SQLScript.h"

#include <QRegularExpression>

namespace {

// A terminator directive at pos (at the start of a statement); returns its
// length and sets the new terminator.
int TerminatorDirective(const QString& s, int pos, const QString& terminator, QString& newTerminator)
{
    // \G ties the match to the given position, so a directive further on in the script is not
    // picked up early.
    static const QRegularExpression setTerm(QStringLiteral("\\GSET\\s+TERM\\s+(\\S+)\\s*"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression delimiter(QStringLiteral("\\GDELIMITER[ \\t]+(\\S+)[ \\t]*(\\r?\\n|$)"),
                                              QRegularExpression::CaseInsensitiveOption);
    auto m = setTerm.match(s, pos);
    if (m.hasMatch()) {
        // "SET TERM ^ ;" ends with the current terminator.
        const int end = s.indexOf(terminator, m.capturedEnd());
        // For "SET TERM ^ ;" the new terminator is "^" and the length runs through the ";", 12
        // characters. If the old terminator is missing, the rest of the script is consumed.
        newTerminator = m.captured(1);
        if (end < 0)
            return s.size() - pos;
        return end + terminator.size() - pos;
    }
    m = delimiter.match(s, pos);
    if (m.hasMatch()) {
        newTerminator = m.captured(1);
        return m.capturedLength();
    }
    return 0;
}

} // namespace

QStringList SplitSQLScript(const QString& script)
{
    QStringList statements;
    QString terminator = QStringLiteral(";");
    QString current;
    bool atStart = true;
    const int n = script.size();
    int i = 0;

    // Also runs for empty text, so ";;" yields no statement but still returns to the state between
    // statements.
    auto flush = [&] {
        const QString t = current.trimmed();
        if (!t.isEmpty())
            statements << t;
        current.clear();
        atStart = true;
    };

    while (i < n) {
        const QChar c = script[i];
        if (atStart) {
            if (c.isSpace()) {
                ++i;
                continue;
            }
            // Directives are looked for only here, so the same words in the middle of a statement
            // remain part of it.
            QString newTerminator;
            const int len = TerminatorDirective(script, i, terminator, newTerminator);
            if (len > 0) {
                terminator = newTerminator;
                i += len;
                continue;
            }
        }
        // Comments are kept inside statements but never end one.
        if (c == '-' && i + 1 < n && script[i + 1] == '-') {
            // The newline belongs to the comment; an unclosed comment of either kind runs to the
            // end of the script.
            const int end = script.indexOf('\n', i);
            const int stop = end < 0 ? n : end + 1;
            if (!atStart)
                current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            const int end = script.indexOf(QLatin1String("*/"), i + 2);
            const int stop = end < 0 ? n : end + 2;
            if (!atStart)
                current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        atStart = false;
        if (c == '\'' || c == '"' || c == '`') {
            // Quotes are doubled inside quoted texts and names.
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    // A doubled quote is stepped over as a pair, so 'it''s' stays one text.
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Without a closing quote j ends at n, and qMin keeps stop within the script.
            const int stop = qMin(n, j + 1);
            current += script.mid(i, stop - i);
            i = stop;
            continue;
        }
        // Compares the full terminator, which a directive may have made longer than one character.
        if (script.mid(i, terminator.size()) == terminator) {
            i += terminator.size();
            flush();
            continue;
        }
        current += c;
        ++i;
    }
    // The last statement may lack a terminator.
    flush();
    return statements;
}
