#pragma once

#include <QMetaEnum>
#include <QString>

#include <type_traits>

// Names of enumeration types and values from Qt's meta-object data; enums that
// are not registered show their ordinal.
template <typename E> QString EnumTypeName()
{
    if constexpr (QtPrivate::IsQEnumHelper<E>::Value)
        return QString::fromLatin1(QMetaEnum::fromType<E>().enumName());
    else
        return QString();
}

template <typename E> QString EnumValueName(E value)
{
    if constexpr (QtPrivate::IsQEnumHelper<E>::Value) {
        const char* key = QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value));
        if (key)
            return QString::fromLatin1(key);
    }
    return QString::number(static_cast<qint64>(value));
}
