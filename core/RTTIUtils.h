#pragma once

#include <QByteArrayView>
#include <QMetaProperty>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// Attributes of published (Q_PROPERTY) properties. A class declares them
// for its own or inherited properties with Q_CLASSINFO entries "kind:Property":
//
//   Q_CLASSINFO("encrypt:Password", "4711")       // stored scrambled, key number 4711
//   Q_CLASSINFO("path:ExportFolder", "")          // placeholder form on writing, expanded on reading
//   Q_CLASSINFO("pathreadonly:TemplateFolder", "") // expanded on reading only
//   Q_CLASSINFO("deprecated:OldOption", "")        // no longer stored: writing removes it
//   Q_CLASSINFO("stored:PrinterName", "IsPrinterNameStored") // Q_INVOKABLE bool predicate
//
// A property declared STORED false is never stored.

// A generic attribute with one value.
struct TKOVValueAttribute {
    quint32 fValue = 0;
    static constexpr const char* Kind = "value";
    static bool IsKindOf(QByteArrayView pKind) { return pKind == "value" || pKind == "encrypt"; }
};
// The property's text is stored scrambled; the value is the key number.
struct TKOVEncryptAttribute : TKOVValueAttribute {
    static constexpr const char* Kind = "encrypt";
    static bool IsKindOf(QByteArrayView pKind) { return pKind == "encrypt"; }
};
// Special-folder placeholders in the stored text are expanded on reading.
struct TKOVPathReadOnlyAttribute {
    quint32 fValue = 0;
    static constexpr const char* Kind = "pathreadonly";
    static bool IsKindOf(QByteArrayView pKind) { return pKind == "pathreadonly" || pKind == "path"; }
};
// As above, and the text is turned into the placeholder form on writing.
struct TKOVPathAttribute : TKOVPathReadOnlyAttribute {
    static constexpr const char* Kind = "path";
    static bool IsKindOf(QByteArrayView pKind) { return pKind == "path"; }
};
// The property is no longer stored.
struct TKOVDeprecatedAttribute {
    quint32 fValue = 0;
    static constexpr const char* Kind = "deprecated";
    static bool IsKindOf(QByteArrayView pKind) { return pKind == "deprecated"; }
};

class TRTTI {
public:
    // The published properties of the class and its ancestors in declaration
    // order (ancestors first), without QObject's own.
    static QList<QMetaProperty> PublishedProperties(const QMetaObject* pClass);
    // The published property of that name (exact, else ignoring case);
    // invalid when there is none.
    static QMetaProperty FindProperty(const QMetaObject* pClass, const QString& pName);
    static bool PropertyIsBoolen(const QMetaProperty& pProperty);
    // STORED false, or a stored predicate that answers false.
    static bool IsPropertyStored(const QObject* pObject, const QMetaProperty& pProperty);
    // Declared STORED false.
    static bool IsStoredNever(const QMetaProperty& pProperty) { return !pProperty.isStored(); }

    // Display text of a value: empty for none; file times as local date and
    // time; an attribute word (TAttributes) as its letters; else the value's
    // own text.
    static QString GetStringFromValue(const QVariant& pValue);

    // The attribute of exactly class A (a derived attribute does not count).
    template <typename A>
    static std::optional<A> GetPropertyAttribute(const QObject* pObject, const QString& pName)
    {
        QString value;
        if (!FindAttribute(
                pObject, pName, [](QByteArrayView k) { return k == A::Kind; }, value))
            return std::nullopt;
        A a;
        a.fValue = value.toUInt();
        return a;
    }
    template <typename A> static bool HasPropertyAttribute(const QObject* pObject, const QString& pName)
    {
        return GetPropertyAttribute<A>(pObject, pName).has_value();
    }
    // The value (low 16 bits) of the first attribute that is an A or derives
    // from it; 0 when there is none.
    template <typename A>
    static quint16 GetPropertyAttributeValue(const QObject* pObject, const QString& pName)
    {
        QString value;
        if (!FindAttribute(
                pObject, pName, [](QByteArrayView k) { return A::IsKindOf(k); }, value))
            return 0;
        return static_cast<quint16>(value.toUInt() & 0xFFFF);
    }

private:
    static bool FindAttribute(const QObject* pObject, const QString& pName,
                              const std::function<bool(QByteArrayView)>& pKindMatches, QString& pValue);
};
