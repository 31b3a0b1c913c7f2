#include "RegisteredViewSettings.h"

#include "GlobalOptions.h"

namespace RegisteredViewSettings {

namespace {

// One settings object per identifier and options object; a window made
// again on the same options finds the one made before.
template <typename T> T* Find(TKovGlobalOptions& pOptions, const QString& pIdentifier)
{
    return pOptions.findChild<T*>(pIdentifier, Qt::FindDirectChildrenOnly);
}

} // namespace

TColorSet& ColorSet(TKovGlobalOptions& pOptions, const QString& pIdentifier, const QList<qint64>& pDefaults)
{
    if (TColorSet* found = Find<TColorSet>(pOptions, pIdentifier))
        return *found;
    auto* set = new TColorSet(&pOptions);
    set->setObjectName(pIdentifier);
    set->Items = pDefaults;
    pOptions.RegisterObject(set, pIdentifier);
    return *set;
}

TNumber& Number(TKovGlobalOptions& pOptions, const QString& pIdentifier)
{
    if (TNumber* found = Find<TNumber>(pOptions, pIdentifier))
        return *found;
    auto* number = new TNumber(&pOptions);
    number->setObjectName(pIdentifier);
    pOptions.RegisterProperty(number, QStringLiteral("Value"), pIdentifier);
    return *number;
}

} // namespace RegisteredViewSettings
