/*
 * Reads Qt meta-object data to list and find properties, decide whether one is to be stored, turn
 * values into display text and look up attributes kept as class info. FindAttribute, on which the
 * header's attribute templates rest, resolves the name through FindProperty, which falls back on
 * the list from PublishedProperties. No state is kept between calls.
 */
#include "RTTIUtils.h"

#include "AttributeWord.h"
#include "DateUtils.h"

#include <QMetaClassInfo>

QList<QMetaProperty> TRTTI::PublishedProperties(const QMetaObject* pClass)
{
    QList<QMetaProperty> list;
    if (!pClass)
        return list;
    // Property indexes run through the whole ancestry, base class first, so starting at QObject's
    // count skips its own entries such as objectName.
    for (int i = QObject::staticMetaObject.propertyCount(); i < pClass->propertyCount(); ++i)
        list.append(pClass->property(i));
    return list;
}

QMetaProperty TRTTI::FindProperty(const QMetaObject* pClass, const QString& pName)
{
    if (!pClass || pName.isEmpty())
        return QMetaProperty();
    const int index = pClass->indexOfProperty(pName.toLatin1().constData());
    // Both -1 (no exact match) and an index belonging to QObject fail this test and go on to the
    // search ignoring case.
    if (index >= QObject::staticMetaObject.propertyCount())
        return pClass->property(index);
    for (const QMetaProperty& p : PublishedProperties(pClass))
        if (pName.compare(QLatin1String(p.name()), Qt::CaseInsensitive) == 0)
            return p;
    return QMetaProperty();
}

bool TRTTI::PropertyIsBoolen(const QMetaProperty& pProperty)
{
    return QString::fromLatin1(pProperty.metaType().name()).compare(u"bool", Qt::CaseInsensitive) == 0 ||
           QString::fromLatin1(pProperty.metaType().name()).compare(u"Boolean", Qt::CaseInsensitive) == 0;
}

bool TRTTI::IsPropertyStored(const QObject* pObject, const QMetaProperty& pProperty)
{
    if (!pProperty.isStored())
        return false;
    if (!pObject)
        return true;
    const QMetaObject* mo = pObject->metaObject();
    // For a property PrinterName the key is "stored:PrinterName"; its value names the predicate to
    // call.
    const int index = mo->indexOfClassInfo(QByteArray("stored:") + pProperty.name());
    if (index < 0)
        return true;
    const QByteArray method = mo->classInfo(index).value();
    bool stored = true;
    // A direct call has filled the result by the time it returns. If the predicate cannot be
    // invoked, the property counts as stored.
    if (!QMetaObject::invokeMethod(const_cast<QObject*>(pObject), method.constData(), Qt::DirectConnection,
                                   Q_RETURN_ARG(bool, stored)))
        return true;
    return stored;
}

QString TRTTI::GetStringFromValue(const QVariant& pValue)
{
    if (!pValue.isValid() || pValue.isNull())
        return QString();
    const QString typeName = QString::fromLatin1(pValue.metaType().name());
    if (typeName.compare(u"TKovFileTime", Qt::CaseInsensitive) == 0 ||
        typeName.compare(u"_FileTime", Qt::CaseInsensitive) == 0 ||
        typeName.compare(u"FILETIME", Qt::CaseInsensitive) == 0) {
        if (pValue.metaType() == QMetaType::fromType<TKovFileTime>())
            return pValue.value<TKovFileTime>().ToString(true);
        if (pValue.metaType() == QMetaType::fromType<FILETIME>())
            return TKovFileTime(pValue.value<FILETIME>()).ToString(true);
    }
    // Tested before the general conversion, so that an attribute word shows as its letters.
    if (pValue.metaType() == QMetaType::fromType<TAttributes>())
        return FileAttributesToString(pValue.value<TAttributes>());
    if (pValue.canConvert<QString>())
        return pValue.toString();
    return typeName;
}

bool TRTTI::FindAttribute(const QObject* pObject, const QString& pName,
                          const std::function<bool(QByteArrayView)>& pKindMatches, QString& pValue)
{
    if (!pObject)
        return false;
    const QMetaObject* mo = pObject->metaObject();
    const QMetaProperty prop = FindProperty(mo, pName);
    if (!prop.isValid())
        return false;
    // Keys are compared case-sensitively, so the declared name is used: a request for "password"
    // still finds "encrypt:Password".
    const QByteArrayView propName(prop.name());
    // Most derived class first, so that a descendant's declaration wins.
    for (const QMetaObject* c = mo; c; c = c->superClass()) {
        // Starting at the offset visits only this class's own entries; inherited ones follow with
        // the superclass.
        for (int i = c->classInfoOffset(); i < c->classInfoCount(); ++i) {
            const QByteArrayView key(c->classInfo(i).name());
            // "encrypt:Password" splits at index 7 into kind "encrypt" and property "Password";
            // entries without a colon are skipped.
            const qsizetype colon = key.indexOf(':');
            if (colon < 0 || key.sliced(colon + 1) != propName)
                continue;
            if (pKindMatches(key.first(colon))) {
                pValue = QString::fromLatin1(c->classInfo(i).value());
                return true;
            }
        }
    }
    return false;
}
