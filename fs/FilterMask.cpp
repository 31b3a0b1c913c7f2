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

namespace {

// A list of one mask with nothing to trim: the common case, which needs no split.
bool IsSingleMask(const QString& maskList)
{
    return !maskList.contains(u';') && !maskList.isEmpty() && !maskList.front().isSpace() &&
           !maskList.back().isSpace();
}

} // namespace

bool PathMatchSpec(const QString& name, const QString& maskList, Qt::CaseSensitivity cs)
{
    if (IsSingleMask(maskList))
        return matchOne(name, maskList, cs);
    for (const QString& mask : MaskListParts(maskList))
        if (matchOne(name, mask, cs))
            return true;
    return false;
}

QStringList MaskListParts(const QString& maskList)
{
    if (IsSingleMask(maskList))
        return {maskList};
    QStringList masks;
    for (const QString& raw : maskList.split(u';')) {
        const QString mask = raw.trimmed();
        if (!mask.isEmpty())
            masks << mask;
    }
    return masks;
}

QStringList PlainMasks(const QString& mask)
{
    // The matcher accepts a name when, with the name used up, the rest of the
    // mask is made of "*" and ".*" only: the mask cut at any such point.
    // An empty mask matches nothing, as in PathMatchSpec.
    QStringList masks;
    for (qsizetype cut = mask.size(); cut >= 0 && !mask.isEmpty(); --cut) {
        const QChar* rest = mask.constData() + cut;
        if (!matchesEmpty(rest, mask.constData() + mask.size()))
            continue;
        const QString plain = mask.left(cut);
        // A cut followed only by "*" adds nothing to a longer one.
        bool covered = false;
        for (const QString& longer : masks)
            if (longer.startsWith(plain) &&
                longer.mid(plain.size()).count(u'*') == longer.size() - plain.size())
                covered = true;
        if (!covered)
            masks << plain;
    }
    return masks;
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
