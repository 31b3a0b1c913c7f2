#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>

// Class names mapped to the classes that stored files may name in their
// "Type" attributes, and a factory for each. Units register their persistent
// classes at start-up:
//
//   static const bool registered = TKovClassRegistry::RegisterClass<TMyItem>();
//
// A class registered without a factory is created through its invokable
// constructor taking the parent object (Q_INVOKABLE explicit TMyItem(QObject* parent = nullptr)).
class TKovClassRegistry {
public:
    using TFactory = std::function<QObject*(QObject* pOwner)>;

    static bool RegisterClass(const QMetaObject* pClass, TFactory pFactory = nullptr);
    template <typename T> static bool RegisterClass() { return RegisterClass(&T::staticMetaObject); }
    static void UnregisterClass(const QMetaObject* pClass);
    // The class registered under that name (exact spelling); null when none.
    static const QMetaObject* FindClass(const QString& pClassName);
    // A new object of the class, owned by pOwner; null when it cannot be made.
    static QObject* CreateObject(const QMetaObject* pClass, QObject* pOwner);
};
