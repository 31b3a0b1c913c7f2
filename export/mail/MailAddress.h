#pragma once

#include <QString>
#include <QStringList>

// Address checks of the mail settings, the transport settings and the
// server names typed elsewhere. All of them ignore letter case. The IPv6
// check is IsValidIPv6Address (IPv6Address.h), the normalising one
// TryNormalizeIPv4Address (IPv4Address.h).

// Four dotted decimal parts of 0 to 255.
bool IsValidIPv4Address(const QString& pText);
// IPv4, failing that IPv6.
bool IsValidIPAddress(const QString& pText);
// A dotted name ("mail.example.com"), a single name of three or more word
// characters, or (with the flag) an IP address.
bool IsValidHostName(const QString& pText, bool pAllowIPAddress);
// 0 to 65535.
bool IsValidPort(qint64 pNumber);
// One address, or with pAllowList a list separated by ";" (a double-quoted
// stretch is one piece; blanks around the pieces are ignored; an empty piece
// or a trailing ";" fails). Strict: a dot-atom or quoted local part; else the
// simple form of letters, digits, "_", "-" and dots. A CR or LF anywhere, also
// escaped in a quoted local part, fails: it would start a header of its own.
bool IsValidEmailAddress(const QString& pText, bool pStrict, bool pAllowList);

// The pieces of a list separated by any of pSeparators (";" unless given);
// a separator inside double quotes does not separate. Untrimmed.
QStringList SplitEmailAddressList(const QString& pText, QStringView pSeparators = u";");
