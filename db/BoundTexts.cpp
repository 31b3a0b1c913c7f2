/*
 * Carries outside text through SQL that is assembled as a string and turns it into bound
 * parameters at the end. Mark wraps a text between two marker characters, and Resolve later puts
 * "?" in its place and slots the text into the parameter list. HasMarks, Resolve and ForDisplay
 * share one scanner, Walk, and differ only in the callbacks they hand it. Each first looks for the
 * opening character, so a statement without one costs a single search.
 */
#include "BoundTexts.h"

#include "DBUtils.h"

#include <algorithm>

namespace BoundTexts {

namespace {

constexpr char16_t Open = 0xE000;
constexpr char16_t Close = 0xE001;
constexpr char16_t Escape = 0xE002;

// Walks the statement: pPlain gets each character outside marks and quoted
// parts as it stands (quoted parts too, whole), pMark the text of each mark,
// pPlaceholder each "?" outside quoted parts.
template <class TPlain, class TMarkFound, class TPlaceholder>
void Walk(const QString& pSql, TDBType pDialect, TPlain pPlain, TMarkFound pMark, TPlaceholder pPlaceholder)
{
    const qsizetype size = pSql.size();
    qsizetype i = 0;
    while (i < size) {
        const QChar c = pSql.at(i);
        // For 'it''s' the scan jumps over the doubled quote and stops at the last one, so the part
        // is passed on whole. An unclosed quote runs to the end of the statement, where qMin keeps
        // the end within the text.
        if (c == u'\'' || c == u'"' || c == u'`') {
            // A quoted part up to its closing quote; a doubled quote stays inside.
            qsizetype end = i + 1;
            while (end < size) {
                const QChar d = pSql.at(end);
                if (d == u'\\' && c == u'\'' && pDialect == MY_SQL && end + 1 < size) {
                    end += 2;
                    continue;
                }
                if (d == c) {
                    if (end + 1 < size && pSql.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            end = qMin(end + 1, size);
            pPlain(QStringView(pSql).mid(i, end - i));
            i = end;
            continue;
        }
        if (c == QChar(Open)) {
            QString text;
            qsizetype end = i + 1;
            while (end < size && pSql.at(end) != QChar(Close)) {
                if (pSql.at(end) == QChar(Escape) && end + 1 < size)
                    ++end;
                text += pSql.at(end);
                ++end;
            }
            pMark(text);
            i = qMin(end + 1, size);
            continue;
        }
        // The "?" is reported and then also passed on as plain text, so a callback that only
        // counts must not write it again.
        if (c == u'?')
            pPlaceholder();
        pPlain(QStringView(pSql).mid(i, 1));
        ++i;
    }
}

} // namespace

QString Mark(const QString& pText, TDBType pDialect)
{
    QString mark(1, QChar(Open));
    mark.reserve(pText.size() + 2);
    for (const QChar c : pText) {
        if (c == QChar(Open) || c == QChar(Close) || c == QChar(Escape))
            mark += QChar(Escape);
        mark += c;
    }
    mark += QChar(Close);
    // The length is that of the text before escaping, held between 1 and 8191: an empty text asks
    // for VARCHAR(1), one of 9000 characters for VARCHAR(8191).
    if (pDialect == FIREBIRD)
        return QStringLiteral("CAST(%1 AS VARCHAR(%2))")
            .arg(mark)
            .arg(std::clamp<qsizetype>(pText.size(), 1, 8191));
    return mark;
}

bool HasMarks(const QString& pSql)
{
    if (!pSql.contains(QChar(Open)))
        return false;
    bool found = false;
    Walk(
        pSql, UNDEF, [](QStringView) {}, [&](const QString&) { found = true; }, [] {});
    return found;
}

QString Resolve(const QString& pSql, QVariantList& pParams, TDBType pDialect)
{
    if (!pSql.contains(QChar(Open)))
        return pSql;
    QString sql;
    sql.reserve(pSql.size());
    QVariantList params;
    qsizetype own = 0;
    bool marks = false;
    // With parameters 1 and 2, "a=? AND b=<mark x> AND c=?" becomes "a=? AND b=? AND c=?" with 1,
    // "x", 2. The "?" written for a mark goes straight into the result, so it is not counted in
    // own.
    Walk(
        pSql, pDialect, [&](QStringView pPart) { sql += pPart; },
        [&](const QString& pText) {
            marks = true;
            sql += u'?';
            params << pText;
        },
        [&] {
            if (own < pParams.size())
                params << pParams.at(own);
            ++own;
        });
    // The opening character stood only inside quoted parts, so the caller's parameters stay
    // untouched.
    if (!marks)
        return pSql;
    // Parameters beyond the statement's own "?" go after, as they would have.
    for (; own < pParams.size(); ++own)
        params << pParams.at(own);
    pParams = params;
    return sql;
}

QString ForDisplay(const QString& pSql)
{
    if (!pSql.contains(QChar(Open)))
        return pSql;
    QString sql;
    Walk(
        pSql, UNDEF, [&](QStringView pPart) { sql += pPart; },
        [&](const QString& pText) { sql += TDbUtils::QuoteSqlText(pText); }, [] {});
    return sql;
}

} // namespace BoundTexts
