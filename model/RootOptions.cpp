/*
 * Hands roots their option values by calling a replaceable source, or builds defaults with the
 * locale's currency text when none is set.
 */
#include "RootOptions.h"

#include "FormatSettings.h"

#include <QCoreApplication>

#include <mutex>

namespace {

std::mutex SourceLock;
TRootOptions::TSource Source;

} // namespace

TRootOptionValues TRootOptionValues::Defaults()
{
    TRootOptionValues values;
    values.DefaultCostUnit =
        FormatSettings().CurrencyString + "/" + QCoreApplication::translate("TGlobalOptionsHM", "year");
    return values;
}

TRootOptionValues TRootOptions::Current()
{
    // Copied under the lock but called after its release, so a source that itself calls Current or
    // SetSource cannot deadlock.
    TSource source;
    {
        std::lock_guard<std::mutex> guard(SourceLock);
        source = Source;
    }
    return source ? source() : TRootOptionValues::Defaults();
}

void TRootOptions::SetSource(TSource pSource)
{
    std::lock_guard<std::mutex> guard(SourceLock);
    Source = std::move(pSource);
}
