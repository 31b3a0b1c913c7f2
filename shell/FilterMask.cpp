#include "FilterMask.h"

namespace {

bool sameChar(QChar a, QChar b, Qt::CaseSensitivity cs)
{
    if (a == b)
        return true;
    return cs == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded();
}

// The rest of a mask matches the end of a name when it is made of "*" and ".*" only.
bool matchesEmpty(const QChar* m, const QChar* mEnd)
{
    while (m < mEnd) {
        if (*m == u'*')
            ++m;
        else if (*m == u'.' && m + 1 < mEnd && m[1] == u'*')
            m += 2;
        else
            return false;
    }
    return true;
}

// Iterative matching with one back-tracking point for the last "*": linear in
// practice, never recursive, so long names and masks cannot exhaust the stack.
bool matchOne(const QString& name, const QString& mask, Qt::CaseSensitivity cs)
{
    const QChar* n = name.constData();
    const QChar* nEnd = n + name.size();
    const QChar* m = mask.constData();
    const QChar* mEnd = m + mask.size();
    const QChar* starM = nullptr;
    const QChar* starN = nullptr;
    while (n < nEnd) {
        if (m < mEnd && *m == u'*') {
            starM = ++m;
            starN = n;
        } else if (m < mEnd && (*m == u'?' || sameChar(*m, *n, cs))) {
            ++m;
            ++n;
        } else if (starM) {
            m = starM;
            n = ++starN;
        } else {
            return false;
        }
    }
    return matchesEmpty(m, mEnd);
}

} // namespace

bool PathMatchSpec(const QString& name, const QString& spec, Qt::CaseSensitivity cs)
{
    // A single mask, the common case, needs no list.
    if (!spec.contains(u';') && !spec.isEmpty() && !spec.front().isSpace() && !spec.back().isSpace())
        return matchOne(name, spec, cs);
    const QStringList masks = spec.split(u';');
    for (const QString& raw : masks) {
        const QString mask = raw.trimmed();
        if (mask.isEmpty())
            continue;
        if (matchOne(name, mask, cs))
            return true;
    }
    return false;
}

QString ExtendAllFilesMask(const QString& mask)
{
    if (mask.size() >= 3 && mask.right(3).compare(QStringLiteral("*.*"), Qt::CaseInsensitive) == 0)
        return mask + QStringLiteral(".*");
    return mask;
}

bool MatchesFilterMask(const QString& name, const QString& mask)
{
    if (mask == QStringLiteral("*.")) {
        if (!name.contains(u'.'))
            return true;
        return PathMatchSpec(name, mask);
    }
    if (mask.contains(QStringLiteral("*.*")))
        return PathMatchSpec(name, ExtendAllFilesMask(mask));
    return PathMatchSpec(name, mask);
}
