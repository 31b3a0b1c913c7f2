/*
 * Turns security identifiers into text, bytes and Unix ids and back, and compares and hashes them.
 * Both parsers first empty the caller's identifier, then gather an authority and a list of
 * sub-authorities and pass them to the constructor, which enforces the limits. An identifier is
 * therefore either within those limits or equal to the empty one, and the writers return empty
 * results for the latter. The comparer and the hash work on the same three fields as the equality
 * operator.
 */
#include "Sid.h"

#include <QtEndian>

TSid::TSid(quint64 authority, const QList<quint32>& subAuthorities)
    : fValid(authority <= MaxAuthority && subAuthorities.size() <= MaxSubAuthorities), fAuthority(authority),
      fSubAuthorities(subAuthorities)
{
    // A refused identifier must equal a default one, and equality compares all three fields, so
    // the rejected numbers are dropped too.
    if (!fValid) {
        fAuthority = 0;
        fSubAuthorities.clear();
    }
}

TSid TSid::ForUid(uid_t uid)
{
    return TSid(UnixAuthority, {UnixUserClass, quint32(uid)});
}

TSid TSid::ForGid(gid_t gid)
{
    return TSid(UnixAuthority, {UnixGroupClass, quint32(gid)});
}

namespace {

// An unsigned decimal (or "0x" hexadecimal) number of at most max; digits only.
bool parseNumber(QStringView text, quint64 max, quint64& value)
{
    int base = 10;
    // A bare "0x" is too short to count as a prefix and then fails as a decimal number at the "x".
    if (text.size() > 2 && text[0] == QLatin1Char('0') &&
        (text[1] == QLatin1Char('x') || text[1] == QLatin1Char('X'))) {
        base = 16;
        text = text.mid(2);
    }
    if (text.isEmpty() || text.size() > 20)
        return false;
    quint64 v = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        if (d < 0)
            return false;
        // Tests before multiplying, so v never passes max or wraps. With max 4294967295 and v
        // 429496729, a next digit 5 gives the limit 429496729 and passes; a 6 gives 429496728 and
        // fails.
        if (v > (max - quint64(d)) / quint64(base))
            return false;
        v = v * quint64(base) + quint64(d);
    }
    value = v;
    return true;
}

} // namespace

bool TSid::FromString(const QString& text, TSid& sid)
{
    sid = TSid();
    const QStringList parts = text.split(QLatin1Char('-'));
    // "S-1-22-1-1000" splits into five parts; three parts are an authority without
    // sub-authorities, which is accepted.
    if (parts.size() < 3 || parts.size() > 3 + MaxSubAuthorities)
        return false;
    if (parts[0].compare(QLatin1String("S"), Qt::CaseInsensitive) != 0 || parts[1] != QLatin1String("1"))
        return false;
    quint64 authority = 0;
    if (!parseNumber(parts[2], MaxAuthority, authority))
        return false;
    QList<quint32> subs;
    for (qsizetype i = 3; i < parts.size(); ++i) {
        quint64 v = 0;
        // Hexadecimal is accepted for the authority only, so the prefix is refused before
        // parseNumber would take it.
        if (parts[i].startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ||
            !parseNumber(parts[i], 0xFFFFFFFFu, v))
            return false;
        subs.append(quint32(v));
    }
    sid = TSid(authority, subs);
    return sid.IsValid();
}

bool TSid::FromBinary(const QByteArray& bytes, TSid& sid)
{
    sid = TSid();
    if (bytes.size() < 8 || quint8(bytes[0]) != 1)
        return false;
    const int count = quint8(bytes[1]);
    // The length must match exactly: two sub-authorities need 16 bytes, and trailing bytes are
    // refused.
    if (count > MaxSubAuthorities || bytes.size() != 8 + 4 * count)
        return false;
    quint64 authority = 0;
    for (int i = 2; i < 8; ++i)
        authority = (authority << 8) | quint8(bytes[i]);
    QList<quint32> subs;
    for (int i = 0; i < count; ++i)
        subs.append(qFromLittleEndian<quint32>(bytes.constData() + 8 + 4 * i));
    sid = TSid(authority, subs);
    // The count was checked and six bytes cannot exceed MaxAuthority, so the identifier is valid
    // here.
    return true;
}

QString TSid::ToString() const
{
    if (!fValid)
        return QString();
    QString s = QStringLiteral("S-1-");
    // Upper-casing touches the digits but not the prefix: 4294967296 becomes "0x000100000000",
    // which FromString reads back.
    if (fAuthority <= 0xFFFFFFFFull)
        s += QString::number(fAuthority);
    else
        s += QStringLiteral("0x") + QStringLiteral("%1").arg(fAuthority, 12, 16, QLatin1Char('0')).toUpper();
    for (const quint32 v : fSubAuthorities)
        s += QLatin1Char('-') + QString::number(v);
    return s;
}

QByteArray TSid::ToBinary() const
{
    if (!fValid)
        return QByteArray();
    QByteArray b(8 + 4 * fSubAuthorities.size(), '\0');
    b[0] = 1;
    b[1] = char(fSubAuthorities.size());
    // Highest byte first: i = 0 shifts by 40 bits, i = 5 by none.
    for (int i = 0; i < 6; ++i)
        b[2 + i] = char((fAuthority >> (8 * (5 - i))) & 0xFF);
    for (qsizetype i = 0; i < fSubAuthorities.size(); ++i)
        qToLittleEndian<quint32>(fSubAuthorities[i], b.data() + 8 + 4 * i);
    return b;
}

bool TSid::IsUnixUser(uid_t* uid) const
{
    // On a mismatch the caller's uid keeps its old value.
    if (!fValid || fAuthority != UnixAuthority || fSubAuthorities.size() != 2 ||
        fSubAuthorities[0] != UnixUserClass)
        return false;
    if (uid)
        *uid = uid_t(fSubAuthorities[1]);
    return true;
}

bool TSid::IsUnixGroup(gid_t* gid) const
{
    if (!fValid || fAuthority != UnixAuthority || fSubAuthorities.size() != 2 ||
        fSubAuthorities[0] != UnixGroupClass)
        return false;
    if (gid)
        *gid = gid_t(fSubAuthorities[1]);
    return true;
}

size_t qHash(const TSid& sid, size_t seed)
{
    return qHashMulti(seed, sid.IsValid(), sid.Authority(), sid.SubAuthorities());
}

IEqualityComparerPtr<TSid> TSidEqualityComparer::GetInstance()
{
    static const IEqualityComparerPtr<TSid> instance = std::make_shared<TSidEqualityComparer>();
    return instance;
}

bool TSidEqualityComparer::Equals(const TSid& sid, quint64 authority) const
{
    // S-1-22-0 equals authority 22 here, while S-1-22 without a sub-authority does not.
    return sid == TSid(authority, {0});
}

int TSidEqualityComparer::GetHashCode(const TSid& value) const
{
    return int(qHash(value, 0));
}
