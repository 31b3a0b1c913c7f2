/*
 * Overloads that GoogleTest picks up to show Qt values as text in failed assertions; they must be
 * visible wherever such values are compared.
 */
#pragma once

// Readable test failure output for Qt value types.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"' << b.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[';
    // Items a and b print as ["a", "b"], an empty list as [].
    for (int i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << ']';
}
inline void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.toString().toStdString();
}
