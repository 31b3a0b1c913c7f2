/*
 * Judges by spelling alone whether a text is an IP address, host name or mail address, checks port
 * numbers, and cuts address lists apart. Each pattern is compiled once, on first use, and kept for
 * later calls. The public checks build on one another: the host check can fall back on the IP
 * check, and the list form of the mail check cuts the text with the splitter and tests each
 * trimmed piece alone.
 */
#include "MailAddress.h"

#include "IPv6Address.h"

#include <QRegularExpression>

namespace {

// Each part is 250 to 255, 200 to 249, or up to three digits with an optional leading 0 or 1:
// "007" passes, "256" fails.
const QRegularExpression& ipv4Pattern()
{
    static const QRegularExpression re(
        QStringLiteral("^(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\."
                       "(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)\\.(25[0-5]|2[0-4][0-9]|[01]?[0-9][0-9]?)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A compiled QRegularExpression may be matched from several threads at once,
// so the patterns need no lock.
const QRegularExpression& strictAddressPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^((([a-zA-Z0-9!#$%&'*\\+/=\\?^_`{|}~-]+(\\.[a-zA-Z0-9!#$%&'*\\+/=\\?^_`{|}~-]+)*)|"
                       "(\"([\\x01-\\x08\\x0B\\x0C\\x0E-\\x1F\\x21\\x23-\\x5B\\x5D-\\x7F]|"
                       "(\\\\[\\x01-\\x0B\\x0E-\\x7F]))+\"))@([a-zA-Z0-9-]+\\.)+[a-zA-Z0-9]+)$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& simpleAddressPattern()
{
    static const QRegularExpression re(
        QStringLiteral("^[_a-zA-Z0-9-]+(\\.[_a-zA-Z0-9-]+)*@([a-zA-Z0-9-]+\\.)+[a-zA-Z0-9]+$"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isValidSingleAddress(const QString& pText, bool pStrict)
{
    // A line break, even escaped inside quotes, would end the header the
    // address is written into and let the rest start one of its own.
    if (pText.contains(u'\r') || pText.contains(u'\n'))
        return false;
    return (pStrict ? strictAddressPattern() : simpleAddressPattern()).match(pText).hasMatch();
}

} // namespace

// Quotes stay in the pieces: a";"b;c gives a";"b and c. An unclosed quote keeps the rest of the
// text in one piece.
QStringList SplitEmailAddressList(const QString& pText, QStringView pSeparators)
{
    QStringList pieces;
    QString current;
    bool quoted = false;
    for (const QChar c : pText) {
        if (c == u'"')
            quoted = !quoted;
        if (!quoted && pSeparators.contains(c)) {
            pieces << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // Added even when empty, so "a;" gives "a" and "", and an empty text gives one empty piece.
    // IsValidEmailAddress relies on this to refuse a trailing ";".
    pieces << current;
    return pieces;
}

bool IsValidIPv4Address(const QString& pText)
{
    return pText.contains(u'.') && ipv4Pattern().match(pText).hasMatch();
}

bool IsValidIPAddress(const QString& pText)
{
    return IsValidIPv4Address(pText) || IsValidIPv6Address(pText);
}

bool IsValidHostName(const QString& pText, bool pAllowIPAddress)
{
    static const QRegularExpression dotted(QStringLiteral("^([a-zA-Z0-9-]+\\.)+[a-zA-Z0-9]+$"),
                                           QRegularExpression::CaseInsensitiveOption);
    // One character, at least one more, then a last one: "ab" fails, "abc" and "db-1" pass.
    static const QRegularExpression single(QStringLiteral("^([\\w][\\w.-]+[\\w])$"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (dotted.match(pText).hasMatch() || single.match(pText).hasMatch())
        return true;
    return pAllowIPAddress && IsValidIPAddress(pText);
}

bool IsValidPort(qint64 pNumber)
{
    return pNumber >= 0 && pNumber <= 65535;
}

bool IsValidEmailAddress(const QString& pText, bool pStrict, bool pAllowList)
{
    if (pAllowList && pText.contains(u';')) {
        for (const QString& piece : SplitEmailAddressList(pText)) {
            const QString address = piece.trimmed();
            if (address.isEmpty() || !isValidSingleAddress(address, pStrict))
                return false;
        }
        return true;
    }
    return isValidSingleAddress(pText, pStrict);
}
