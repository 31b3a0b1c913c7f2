/*
 * Copies text in one left-to-right pass and puts a fixed mask in place of each value that follows
 * a password key. MaskPasswords finds a key and its "=", valueEnd tells where the value stops, and
 * everything between two values is copied unchanged.
 */
#include "PasswordMask.h"

namespace PasswordMask {

namespace {

bool matchesAt(const QString& text, qsizetype pos, QLatin1StringView key)
{
    // Near the end of the text mid() yields fewer characters than the key has, so the comparison
    // fails without a bounds check.
    return QStringView(text).mid(pos, key.size()).compare(key, Qt::CaseInsensitive) == 0;
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// The end (exclusive) of the value that starts at pos.
qsizetype valueEnd(const QString& text, qsizetype pos)
{
    const qsizetype n = text.size();
    if (pos >= n)
        return pos;
    const QChar first = text[pos];
    if (first == u'"' || first == u'\'' || first == u'{') {
        const QChar closing = first == u'{' ? QChar(u'}') : first;
        for (qsizetype i = pos + 1; i < n; ++i) {
            if (text[i] == closing) {
                // A doubled closing character stands for itself inside the value.
                if (i + 1 < n && text[i + 1] == closing) {
                    ++i;
                    continue;
                }
                return i + 1;
            }
            // An unclosed quote or brace ends with its line, so the text after the line break is
            // kept.
            if (isLineEnd(text[i]))
                return i;
        }
        return n;
    }
    qsizetype i = pos;
    while (i < n && text[i] != u';' && !isLineEnd(text[i]))
        ++i;
    return i;
}

} // namespace

QString MaskPasswords(const QString& text)
{
    static const QLatin1StringView keys[] = {QLatin1StringView("password"), QLatin1StringView("pwd")};
    if (!text.contains(u"pwd", Qt::CaseInsensitive) && !text.contains(u"password", Qt::CaseInsensitive))
        return text;

    QString result;
    result.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype copied = 0;
    qsizetype i = 0;
    while (i < n) {
        qsizetype keyLen = 0;
        for (const auto& key : keys) {
            if (matchesAt(text, i, key)) {
                keyLen = key.size();
                break;
            }
        }
        if (keyLen == 0) {
            ++i;
            continue;
        }
        qsizetype p = i + keyLen;
        while (p < n && isBlank(text[p]))
            ++p;
        // A key without "=" is ordinary text; it stays uncopied until the next value or the end
        // flushes it.
        if (p >= n || text[p] != u'=') {
            i += keyLen;
            continue;
        }
        ++p;
        while (p < n && isBlank(text[p]))
            ++p;
        const qsizetype end = valueEnd(text, p);
        // In Pwd = "x;y";Db=b the copy runs through the blank after "=", the mask replaces the
        // quoted part, and scanning resumes at ";", giving Pwd = ********;Db=b. An empty value
        // gets the mask too.
        result += QStringView(text).mid(copied, p - copied);
        result += QLatin1StringView(Mask);
        copied = end;
        i = end;
    }
    result += QStringView(text).mid(copied);
    return result;
}

} // namespace PasswordMask
